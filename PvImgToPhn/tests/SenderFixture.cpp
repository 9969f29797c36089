/*
 * Makes the language library and a recording message box handler current for a test, then adds the
 * simulated phone with its slots, and takes them back in the reverse order. The handler answers
 * boxes from a script and shares its lock with the methods that read the record or load the
 * script. The free functions find controls by id and work them as a user would; the file dialog is
 * answered from a timer, since it blocks its caller.
 */
#include "PvImgToPhn/tests/SenderFixture.h"

#include "Platform/Win/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace sendertest {

void SenderFixture::SetUp()
{
    std::string error;
    auto library = CResourceLibrary::Load(PVRES_PATH, &error);
    ASSERT_TRUE(library) << error;
    previousLibrary_ = SetCurrentResourceLibrary(library);
    previousBoxes_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
        std::lock_guard lock(lock_);
        boxes_.push_back(text);
        if (answers_.empty())
            return IDOK;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
    OnlinePhone::SetUp();
    slots_ = handset::SlotsState::sample();
    handset().addFamily(handset::makeSlotsFamily(slots_));
    CPvDialog::SetOnlineFlag(true);
}

void SenderFixture::TearDown()
{
    CPvDialog::SetOnlineFlag(false);
    OnlinePhone::TearDown();
    SetMessageBoxHandler(previousBoxes_);
    SetCurrentResourceLibrary(previousLibrary_);
}

std::vector<std::string> SenderFixture::Boxes() const
{
    std::lock_guard lock(lock_);
    return boxes_;
}

void SenderFixture::AnswerBoxes(std::vector<int> answers)
{
    std::lock_guard lock(lock_);
    // Replaces whatever is left of an earlier script.
    answers_.assign(answers.begin(), answers.end());
}

std::vector<std::string> SenderFixture::RequestsFrom(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& request : handset_->requests())
        if (request.rfind(prefix, 0) == 0)
            out.push_back(request);
    return out;
}

std::string Text(unsigned id)
{
    std::string text;
    LoadResourceText(id, text);
    return text;
}

void WhenFileDialogOpens(const std::filesystem::path& file)
{
    // The function holds itself through poll so that it can queue its next try. Each timer gets a
    // copy, so clearing *poll at the end breaks that cycle while the running copy stays alive.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [file, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(5, *poll);
            return;
        }
        dialog->selectFile(QString::fromStdString(file.string()));
        // Called through QDialog, where accept() is public; QFileDialog declares it protected. The
        // virtual call still reaches QFileDialog's version.
        static_cast<QDialog*>(dialog)->accept();
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

void ClickControl(QWidget& window, unsigned id)
{
    QWidget* control = Control<QWidget>(window, id);
    if (!control)
        throw std::runtime_error("no control " + std::to_string(id));
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

std::vector<std::string> Rows(QWidget& window, unsigned id)
{
    std::vector<std::string> rows;
    if (auto* list = Control<QComboBox>(window, id))
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->itemText(i).toStdString());
    return rows;
}

} // namespace sendertest
