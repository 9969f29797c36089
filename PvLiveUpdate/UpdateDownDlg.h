#pragma once
// The update: asks the update server for its version, shows both versions, and
// on the user's OK downloads the installer with its progress, asks before it
// starts it, checks its signature and starts it. Every exchange runs on the
// engine's worker (CUpdateTask); its result reaches the dialog as a posted
// message, so the GUI thread never waits on the network. Cancel cancels the
// step under way and joins its thread.
#include "PvLiveUpdate/LiveUpdateApi.h"
#include "PvLiveUpdate/UpdateEngine.h"
#include "PvLiveUpdate/UpdatePasswordDlg.h"
#include "PvLib/PvDialog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QProgressBar;

constexpr UINT WM_UPDATE_RECEIVE = WM_USER + 200;  // a step of the worker has ended
constexpr UINT WM_UPDATE_PROGRESS = WM_USER + 201; // more of the installer has arrived
constexpr UINT WM_UPDATE_PASSWORD = WM_USER + 202; // the worker needs the password

constexpr uintptr_t kUpdateStartTimer = 0;
constexpr UINT kUpdateStartDelayMs = 500;

class PVLIVEUPDATE_API CUpdateDownDlg : public CPvDialog {
public:
    enum class State {
        Opened,        // the timer runs
        AskingVersion, // 1001 sent, waiting for 2001
        VersionsShown, // waiting for the user's OK
        Downloading,   // 1011, 1012 and the installer's bytes
        Confirming,    // the question before the start
        Verifying,     // the signature check and the start
        Done,
    };

    explicit CUpdateDownDlg(QWidget* parent = nullptr);
    ~CUpdateDownDlg() override;

    void SetVersionManager(const CVersionManager* version) { m_pVersionManager = version; }
    // Where the engine comes from; MakeUpdateEngine unless set.
    void SetEngineFactory(UpdateEngineFactory factory) { m_engineFactory = std::move(factory); }
    // The wait before the version request (tests shorten it).
    void SetStartDelay(UINT ms) { m_startDelayMs = ms; }

    State GetState() const { return m_state; }
    // True once the verified installer runs: the program should now quit.
    bool InstallerStarted() const { return m_installerStarted; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void OnTimer(uintptr_t id);
    void OnReceive();
    void OnProgress();
    void OnPasswordWanted();
    void OnRecvUpdateVerInfo();
    void OnRecvDownload();
    void OnStarted();

    // Runs `step` on the worker in state `state`, with the wait cursor until it
    // reports (or, for the download, until its first bytes).
    void RunStep(State state, std::function<UpdateStep()> step);
    // Cancels the step under way and joins its thread.
    void StopWorker();
    void SetStatus(unsigned textId);
    void ShowProgress();
    void Fail(const UpdateStep& step, UINT icon = 0);
    void ShowWaitCursor(bool show);

    QProgressBar* m_ctlProgress = nullptr;
    std::string m_strBytes;
    std::string m_strServerVersion;
    std::string m_strLocalVersion;
    std::string m_strServerCode;
    const CVersionManager* m_pVersionManager = nullptr;

    UpdateEngineFactory m_engineFactory;
    std::unique_ptr<CUpdateEngine> m_engine;
    CUpdateTask m_task;
    CPasswordRequest m_passwordRequest;
    CUpdatePasswordDlg* m_prompt = nullptr; // while the password is asked for
    HWND m_hwnd = NULL_HWND;
    UINT m_startDelayMs = kUpdateStartDelayMs;
    State m_state = State::Opened;
    bool m_running = false; // a step is on the worker
    UpdateStep m_result;    // written by the worker before it posts, read after the join
    std::atomic<bool> m_cancel{false};
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::int64_t> m_expected{0};
    std::atomic<bool> m_progressPosted{false};
    bool m_waitCursor = false;
    bool m_installerStarted = false;
};
