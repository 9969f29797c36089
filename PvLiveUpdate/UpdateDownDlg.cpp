// The update dialog: the steps on the engine's worker, their results and the
// download's progress on the GUI thread.
#include "PvLiveUpdate/UpdateDownDlg.h"

#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/Text.h"
#include "PvLib/LocaleText.h"
#include "Resources/Templates/Ids_PvLiveUpdate.h"

#include "PvMain/VersionManager.h"
#include "Resources/TextIds.h"

#include <QGuiApplication>
#include <QProgressBar>

using namespace liveupdate;

// Runs the update as a chain of states, with each engine step on a worker thread and everything
// visible on the GUI thread. A one-shot timer starts the version request, OK starts the download,
// and a confirmed question starts the check and launch. RunStep stores a step's outcome in
// m_result and posts WM_UPDATE_RECEIVE; OnReceive joins the thread and picks the handler by
// m_state. Progress crosses threads through atomics, and a password request travels as a message
// that OnPasswordWanted answers. StopWorker must come before teardown, because the worker uses the
// engine and members of this object.
CUpdateDownDlg::CUpdateDownDlg(QWidget* parent) : CPvDialog(IDD_UPDATEDOWN, IDI_UPDATEDOWN, parent)
{
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
        OnTimer(id);
        return LRESULT(0);
    });
    OnMessage(WM_UPDATE_RECEIVE, [this](WPARAM, LPARAM) {
        OnReceive();
        return LRESULT(0);
    });
    OnMessage(WM_UPDATE_PROGRESS, [this](WPARAM, LPARAM) {
        OnProgress();
        return LRESULT(0);
    });
    OnMessage(WM_UPDATE_PASSWORD, [this](WPARAM, LPARAM) {
        OnPasswordWanted();
        return LRESULT(0);
    });
}

CUpdateDownDlg::~CUpdateDownDlg()
{
    StopWorker();
    ShowWaitCursor(false);
}

BOOL CUpdateDownDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    m_strLocalVersion = m_pVersionManager ? m_pVersionManager->GetFullVersionName() : std::string();
    m_strServerVersion.clear();
    m_strServerCode.clear();
    m_hwnd = GetSafeHwnd();
    m_ctlProgress = Item<QProgressBar>(IDC_UPDATE_PROGRESS);
    if (m_ctlProgress) {
        // A range of 0 to 0 would make Qt draw a moving busy bar, so the idle bar gets 0 to 1 at
        // value 0.
        m_ctlProgress->setRange(0, 1);
        m_ctlProgress->setValue(0);
        m_ctlProgress->setEnabled(false);
    }
    const HWND window = m_hwnd;
    // The engine calls this on the worker, so it only goes through the request object; the prompt
    // window itself opens on the GUI thread in OnPasswordWanted.
    PasswordPrompt prompt = [this, window] { return m_passwordRequest.Ask(window, WM_UPDATE_PASSWORD); };
    // Static, so the reference given to the factory stays valid after this method returns when no
    // version manager was set.
    static const CVersionManager kNoVersion;
    const CVersionManager& version = m_pVersionManager ? *m_pVersionManager : kNoVersion;
    m_engine = m_engineFactory ? m_engineFactory(version, std::move(prompt)) : MakeUpdateEngine(version, std::move(prompt));
    m_state = State::Opened;
    SetTimer(m_hwnd, kUpdateStartTimer, m_startDelayMs);
    UpdateData(false);
    return TRUE;
}

void CUpdateDownDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    CPvDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_UPDATE_BYTES, m_strBytes);
    ui::DDX_Text(pDX, IDC_UPDATE_SERVER_VERSION, m_strServerVersion);
    ui::DDX_Text(pDX, IDC_UPDATE_LOCAL_VERSION, m_strLocalVersion);
}

// The timer is killed first, which makes it one-shot, and the state test keeps a late tick from
// starting a second version request.
void CUpdateDownDlg::OnTimer(uintptr_t id)
{
    KillTimer(m_hwnd, id);
    if (id != kUpdateStartTimer || m_state != State::Opened)
        return;
    if (!m_engine) {
        Fail({false, textid::IDS_UPDATE_CONNECTION_FAILED});
        return;
    }
    SetStatus(textid::IDS_UPDATE_ASKING);
    RunStep(State::AskingVersion, [this] { return m_engine->CheckVersion(&m_cancel); });
}

void CUpdateDownDlg::RunStep(State state, std::function<UpdateStep()> step)
{
    m_state = state;
    m_running = true;
    ShowWaitCursor(true);
    // The handle is copied here so that the worker never reads m_hwnd.
    const HWND window = m_hwnd;
    m_task.Run([this, window, step = std::move(step)] {
        // The result is stored before the message is posted, and OnReceive joins before reading
        // it, so m_result needs no lock.
        m_result = step();
        PostMessage(window, WM_UPDATE_RECEIVE, 0, 0);
    });
}

// The order matters: the worker may be waiting for a password, so the flag is set, the request
// abandoned and the open prompt ended before the join, which could otherwise block the GUI thread
// for good. The flag stays set, so no further step can be run usefully afterwards. Calling this
// again is harmless.
void CUpdateDownDlg::StopWorker()
{
    m_cancel = true;
    m_passwordRequest.Abandon();
    if (m_prompt)
        m_prompt->EndDialog(IDCANCEL);
    m_task.Join();
    m_running = false;
}

void CUpdateDownDlg::OnReceive()
{
    if (!m_running)
        return; // a step that was cancelled
    // Posting is the last thing the worker does, so this join is short, and the engine then
    // belongs to the GUI thread again.
    m_task.Join();
    m_running = false;
    ShowWaitCursor(false);
    switch (m_state) {
    case State::AskingVersion: OnRecvUpdateVerInfo(); break;
    case State::Downloading: OnRecvDownload(); break;
    case State::Verifying: OnStarted(); break;
    default: break;
    }
}

void CUpdateDownDlg::OnRecvUpdateVerInfo()
{
    if (!m_result.ok) {
        Fail(m_result);
        return;
    }
    m_strServerCode = m_engine->ServerVersion();
    m_strServerVersion = m_engine->ServerVersionText();
    SetStatus(m_engine->VersionStatusTextId());
    m_state = State::VersionsShown;
    UpdateData(false);
    // OK stays enabled also for the same version: the user may download it again.
}

void CUpdateDownDlg::OnOK()
{
    // OK counts only while the versions are shown, so a repeated press cannot start a second
    // download.
    if (m_state != State::VersionsShown)
        return;
    EnableDlgItem(IDOK, false);
    if (m_ctlProgress)
        m_ctlProgress->setEnabled(true);
    m_received = 0;
    m_expected = 0;
    SetStatus(textid::IDS_UPDATE_DOWNLOADING);
    const HWND window = m_hwnd;
    RunStep(State::Downloading, [this, window] {
        return m_engine->Download(
            [this, window](std::uint64_t received, std::int64_t expected) {
                m_expected = expected;
                m_received = received;
                // One report at a time in the queue; the dialog reads the latest.
                if (!m_progressPosted.exchange(true))
                    PostMessage(window, WM_UPDATE_PROGRESS, 0, 0);
            },
            m_cancel);
    });
}

void CUpdateDownDlg::OnProgress()
{
    // Cleared before the counters are read: a report arriving from now on posts a new message,
    // whereas clearing afterwards could lose it.
    m_progressPosted = false;
    if (m_state != State::Downloading)
        return;
    ShowWaitCursor(false); // connected: the bar shows the work now
    ShowProgress();
}

// With 1250000 of 5000000 bytes the bar stands at a quarter; with no positive size it stays at 0
// of 1 and only the text changes.
void CUpdateDownDlg::ShowProgress()
{
    // Read from what the worker reported: the engine is its while the step runs.
    const std::int64_t expected = m_expected.load();
    const std::uint64_t received = m_received.load();
    if (m_ctlProgress) {
        // The size is bounded far below the bar's range.
        m_ctlProgress->setRange(0, static_cast<int>(expected > 0 ? expected : 1));
        m_ctlProgress->setValue(static_cast<int>(expected > 0 ? received : 0));
    }
    m_strBytes = ProgressText(received, expected);
    UpdateData(false);
}

void CUpdateDownDlg::OnRecvDownload()
{
    if (!m_result.ok) {
        Fail(m_result);
        return;
    }
    ShowProgress();
    // Set before the question opens, because its message loop can still deliver a cancel, which
    // OnCancel ignores in this state.
    m_state = State::Confirming;
    if (MessageBox(textid::IDS_UPDATE_START_INSTALLER, MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
        m_state = State::Done;
        EndDialog(IDCANCEL);
        return;
    }
    // The check is local work, over in a moment; it is not cancelled half-way,
    // so that a cancel never leaves an installer started behind the user's back.
    EnableDlgItem(IDCANCEL, false);
    SetStatus(textid::IDS_UPDATE_VERIFYING);
    RunStep(State::Verifying, [this] { return m_engine->VerifyAndStart(); });
}

void CUpdateDownDlg::OnStarted()
{
    if (!m_result.ok) {
        EnableDlgItem(IDCANCEL, true);
        Fail(m_result, MB_ICONERROR);
        return;
    }
    m_installerStarted = true;
    m_state = State::Done;
    EndDialog(IDOK);
}

// The state becomes Done before the message box runs its own loop. A messageId of 0 closes the
// dialog silently, as when the user gives no password.
void CUpdateDownDlg::Fail(const UpdateStep& step, UINT icon)
{
    m_state = State::Done;
    if (step.messageId)
        MessageBox(step.messageId, MB_OK | icon);
    EndDialog(IDCANCEL);
}

void CUpdateDownDlg::OnCancel()
{
    if (m_state == State::Verifying || m_state == State::Confirming)
        return;
    // Taken before StopWorker, which clears m_running; read later, it would always be false and
    // the cancelled text would never show.
    const bool downloading = m_state == State::Downloading && m_running;
    StopWorker();
    ShowWaitCursor(false);
    m_state = State::Done;
    if (downloading)
        MessageBox(textid::IDS_UPDATE_CANCELLED, MB_OK);
    CPvDialog::OnCancel();
}

void CUpdateDownDlg::OnDestroy()
{
    StopWorker();
    ShowWaitCursor(false);
    CPvDialog::OnDestroy();
}

void CUpdateDownDlg::OnPasswordWanted()
{
    if (m_cancel.load() || m_prompt)
        return;
    const bool cursor = m_waitCursor;
    ShowWaitCursor(false);
    CUpdatePasswordDlg prompt(this);
    // Points to a local object, so it is cleared as soon as DoModal returns; until then StopWorker
    // can end the prompt through it.
    m_prompt = &prompt;
    const int answer = prompt.DoModal();
    m_prompt = nullptr;
    if (m_cancel.load())
        return;
    m_passwordRequest.Answer(answer == IDOK ? std::optional<std::string>(prompt.Password()) : std::nullopt);
    ShowWaitCursor(cursor);
}

void CUpdateDownDlg::SetStatus(unsigned textId)
{
    std::string text;
    LoadLocaleString(text, textId);
    SetDlgItemText(IDC_UPDATE_STATUS, text);
}

// Qt keeps override cursors on a stack, so m_waitCursor makes sure that one set is matched by
// exactly one restore, however often this is called.
void CUpdateDownDlg::ShowWaitCursor(bool show)
{
    if (show == m_waitCursor)
        return;
    m_waitCursor = show;
    if (show)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
