#pragma once
// What the two senders' tests share: the phone library against the simulated
// handset with its image and melody slots, the phone online, the English
// language library current, message boxes recorded and answered from a
// script, and the file dialog answered as a user would.
#include "tools/handset/Slots.h"
#include "VLMGSMAPI/tests/OnlinePhone.h"

#include "PvLib/PvDialog.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QWidget>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The handset's slot state has a member of the name Qt gives a keyword to; the
// senders' tests use no Qt keyword.
#undef slots

namespace sendertest {

class SenderFixture : public test::OnlinePhone {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts of the boxes shown so far, in order.
    std::vector<std::string> Boxes() const;
    // The answers of the next boxes, in order; IDOK once they run out.
    void AnswerBoxes(std::vector<int> answers);
    // The handset's state, under its lock.
    template <class F>
    auto Slots(F&& f)
    {
        std::lock_guard lock(slots_->mutex);
        return f(*slots_);
    }
    // The requests the handset took that begin with `prefix`.
    std::vector<std::string> RequestsFrom(const std::string& prefix) const;

    std::shared_ptr<handset::SlotsState> slots_;

private:
    std::shared_ptr<const CResourceLibrary> previousLibrary_;
    MessageBoxHandler previousBoxes_;
    mutable std::mutex lock_;
    std::vector<std::string> boxes_;
    std::deque<int> answers_;
};

// The English text of an id.
std::string Text(unsigned id);

// Answers the next file dialog with the file, as a user picks it.
void WhenFileDialogOpens(const std::filesystem::path& file);
// Clicks the control of the id in the window.
void ClickControl(QWidget& window, unsigned id);
// The control of the id, of that class.
template <class T>
T* Control(QWidget& window, unsigned id)
{
    return window.findChild<T*>(QString("ctl_%1").arg(id));
}
// The rows of a combo box.
std::vector<std::string> Rows(QWidget& window, unsigned id);

} // namespace sendertest
