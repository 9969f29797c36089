#pragma once
// The reload dialog: a small modal progress window over a worker thread that
// reads the phone's and the SIM's data through the document. The worker holds
// the reload lock for its whole reload, so a second reload started while the
// first is still winding down waits with its dialog open. Progress reaches the
// window as WM_RELOADPROGRESS; Stop and the phone going offline cancel; the
// handset's password is asked on the GUI thread while the worker waits.
#include "PvMain/PvMainApi.h"

#include "Platform/Ui/Dialog.h"
#include "PvData/LoadObserver.h"
#include "PvData/Types.h"
#include "PvLib/SkinButton.h"
#include "PvLib/SkinProgress.h"

#include <functional>
#include <memory>
#include <string>

constexpr UINT IDD_RELOAD = 2992;
constexpr UINT IDC_RELOAD_ANIMATION = 2993;
constexpr UINT IDC_RELOAD_STOP = 2994;
constexpr UINT IDC_RELOAD_PICTURE = 2995;
constexpr UINT IDC_RELOAD_PROGRESS = 2996;

// The worker's word to its dialog that the reload failed: wParam the code,
// lParam the kind and store left unread (kind << 8 | storage) or 0. (IDOK by
// WM_COMMAND says it ended well.)
constexpr UINT WM_RELOADFAILED = WM_USER + 0x402;

// The reload commands of the frame and what each reads, with the view shown
// afterwards.
struct ReloadCommand {
    UINT command;
    int kinds;   // PVDATATYPE bits
    int view;    // -1: the default view
};
PVMAIN_API const ReloadCommand* FindReloadCommand(UINT command);
// The reload commands are enabled while online with a known model.
PVMAIN_API bool ReloadEnabled(bool online, int modelId);

class PVMAIN_API CReloadDlg : public ui::CDialog {
public:
    CReloadDlg(int kinds, QWidget* parent = nullptr);
    ~CReloadDlg() override;

    // The progress text and the bar (tests, screenshots).
    QString ProgressText() const { return m_picture.GetText(); }
    const CSkinProgress* ProgressBar() const { return m_progress.get(); }
    // The worker is waiting for an earlier reload to leave the reload lock.
    bool WaitingForLock() const;

    // Asks the handset's password on the GUI thread (at most 8 characters);
    // false when the user cancelled. The default shows the password dialog
    // (CPasswordDlg) over the dialog; null puts it back.
    using PasswordPrompt = std::function<bool(QWidget* owner, std::string& password)>;
    static void SetPasswordPrompt(PasswordPrompt prompt);

    // At quit: every reload still running is cancelled and its worker joined;
    // the GUI thread's events go on meanwhile, so a worker waiting for the
    // user is answered. Safe to call more than once.
    static void CancelAndJoinAll();
    // A reload worker has not finished yet (its dialog may have closed): the
    // frame holds back clearing the phone's data until none has.
    static bool AnyWorkerRunning();

    struct Job;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

public:
    int DoModal() override;

private:
    LRESULT OnReloadProgress(const ReloadProgress& record);
    void OnReloadFailed(GSM_ERROR code, LPARAM where);
    void EndWithoutQuestion(int result);

    int m_kinds;
    CStaticEx m_picture;
    CSkinButton m_stop;
    std::unique_ptr<CSkinProgress> m_progress;
    int m_lastRange = 0;
    ReloadProgress m_last{};   // the last record shown: what a failure names
    std::string m_failure;     // shown once the dialog has closed
    std::shared_ptr<Job> m_job;
};
