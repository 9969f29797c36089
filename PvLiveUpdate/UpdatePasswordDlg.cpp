// The update password dialog and the worker's request for it.
#include "PvLiveUpdate/UpdatePasswordDlg.h"

#include "Platform/Ui/DataExchange.h"
#include "Resources/Templates/Ids_PvLiveUpdate.h"

using namespace liveupdate;

// Collects the password in a dialog and hands it between threads. Ask posts a message and sleeps
// on m_changed until Answer or Abandon, both working under m_lock, wakes it. Abandoning is
// permanent: later calls of Ask return empty at once.
CUpdatePasswordDlg::CUpdatePasswordDlg(QWidget* parent) : CPvDialog(IDD_UPDATE_PASSWORD, IDI_UPDATEDOWN, parent) {}

void CUpdatePasswordDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    CPvDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_UPDATE_PASSWORD, m_password);
}

std::optional<std::string> CPasswordRequest::Ask(HWND window, UINT message)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_abandoned)
        return std::nullopt;
    // Set before the post, because Answer drops a password nobody waits for.
    m_waiting = true;
    m_answered = false;
    m_answer.reset();
    hold.unlock();
    if (!PostMessage(window, message, 0, 0)) {
        hold.lock();
        m_waiting = false;
        return std::nullopt;
    }
    hold.lock();
    // The predicate also catches an answer given before this wait began.
    m_changed.wait(hold, [this] { return m_answered || m_abandoned; });
    m_waiting = false;
    // Abandon wins even over an answer that has already arrived.
    return m_abandoned ? std::nullopt : std::move(m_answer);
}

void CPasswordRequest::Answer(std::optional<std::string> password)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_waiting)
            return;
        m_answer = std::move(password);
        m_answered = true;
    }
    m_changed.notify_all();
}

void CPasswordRequest::Abandon()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_abandoned = true;
    }
    m_changed.notify_all();
}
