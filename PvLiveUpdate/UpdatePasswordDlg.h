#pragma once
// The update password, asked for when the keyring has none: a small dialog on
// the GUI thread, and the bridge by which the update's worker asks for it.
#include "PvLiveUpdate/LiveUpdateApi.h"
#include "PvLiveUpdate/UpdatePassword.h"
#include "PvLib/PvDialog.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

class PVLIVEUPDATE_API CUpdatePasswordDlg : public CPvDialog {
public:
    explicit CUpdatePasswordDlg(QWidget* parent = nullptr);
    // What the user typed; kept only in this object and the update's engine.
    const std::string& Password() const { return m_password; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;

private:
    std::string m_password;
};

// The worker's side asks and waits; the dialog's side, on the GUI thread, is
// told by a posted message, shows the dialog and answers. A cancel of the update
// ends the wait at once, so the GUI thread can join the worker at any time.
class PVLIVEUPDATE_API CPasswordRequest {
public:
    // Worker: posts `message` to `window` and waits for Answer or Abandon.
    std::optional<std::string> Ask(HWND window, UINT message);
    // GUI thread: the user's answer, empty when they cancelled.
    void Answer(std::optional<std::string> password);
    // Any thread: no answer will come (the update is cancelled or its window gone).
    void Abandon();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_waiting = false;
    bool m_answered = false;
    bool m_abandoned = false;
    std::optional<std::string> m_answer;
};
