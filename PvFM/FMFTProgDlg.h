#pragma once
// A transfer run: the modal progress dialog copies the files picked in one pane
// into the folder of the other, one after another, on a worker thread of its
// own. The worker owns its phone command object, its media object and its
// collision question; every status, question and message it raises is handled
// on the GUI thread through the UI layer's bridge while the worker waits, and
// the GUI thread never waits for the worker: every end of the run cancels the
// worker and closes the dialog only once the worker has ended.
#include "PvFM/FMFileOSRDlg.h"
#include "PvFM/FMProgressBar.h"
#include "PvFM/FmAnimation.h"
#include "PvFM/MobileListCtrl.h"
#include "PvFM/PvFMApi.h"

#include "PvLib/PvDialog.h"
#include "VLMGSMAPI/FileSystem.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

enum FM_FILE_TRANSFER_MODE : int {
    FM_PC_TO_PHONE = 0,
    FM_PHONE_TO_PC = 1,
};

// The file manager's own statuses beside the phone library's.
constexpr int FM_STATUS_DOWNLOAD_SKIPPED = 4;
constexpr int FM_STATUS_UPLOAD_SKIPPED = 9;
constexpr int FM_STATUS_CANCELLED = 10;

// The run's results besides IDCANCEL.
constexpr int FM_RUN_DONE = 1;
constexpr int FM_RUN_FAILED = 2;

// What a run is given, taken from the panes before it starts.
struct FmTransferRun {
    FM_FILE_TRANSFER_MODE mode = FM_PHONE_TO_PC;
    // Download: the phone names and sizes; upload: the PC paths and sizes.
    std::vector<FmFileEntry> files;
    // Download: the PC folder the files go to.
    std::string pcFolder;
    // Upload: the phone folder and the names it held when it was listed.
    GSM_DIRINFO phoneFolder;
    std::vector<std::string> phoneNames;
    char separator = '/';
    uint32_t modelId = 0;
};

class CMediaControl;

class PVFM_API CFMFTProgDlg : public CPvDialog {
public:
    explicit CFMFTProgDlg(FmTransferRun run, QWidget* parent = nullptr);
    ~CFMFTProgDlg() override;

    int GetCompletedFiles() const { return m_completed; }
    int GetCurrentFileIndex() const { return m_current; }
    uint32_t TotalPosition() const { return m_totalDone; }
    uint32_t TotalSize() const { return m_totalSize; }
    bool WorkerRunning() const { return m_worker.joinable() && !m_workerDone; }

    // The callback of every block transfer of the run.
    bool FileTransferProc(GSM_FILETRANSFER_STATUS status, void* data);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override { OnCancel(); }
    void Offline() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // GUI thread.
    LRESULT OnTransferStatus(int status, void* data);
    void Failure(int status, GSM_ERROR code);
    void BeginFileProgress(uint32_t size);
    void AdvanceProgress(int64_t bytes);
    void EndTransfer(int result);
    void RequestEnd(int result);
    void CheckWorkerEnded();
    void SetName(const std::string& name);
    bool LastFile() const { return m_current >= int(m_run.files.size()) - 1; }

    // Worker thread.
    enum class Step { Write, Skip, Renamed, Cancel };
    // What to do with the file the question was set for.
    Step Decide(FmSide side, bool& ask, int& choice);
    void DownloadThreadProc();
    void UploadThreadProc();
    // The checks, then the write; the write's code (GSM_OK for a refused file).
    GSM_ERROR UploadOneFile(CGSMFileSystem& phone, CMediaControl& media, const std::string& pcPath,
                            const std::string& name, bool overwrite);
    void SkipFile(uint32_t size, int status);
    bool Send(int status, void* data);
    int Box(unsigned textId, UINT type, const std::string& value = {});
    bool Ending() const { return m_cancel.load() || m_ending.load(); }

    FmTransferRun m_run;
    CFMProgressBar m_fileBar;
    CFMProgressBar m_totalBar;
    CFmAnimation m_animation;
    CFMFileOSRDlg m_question;

    // Counters of the GUI thread (the worker changes them only through it).
    int m_current = -1;
    int m_completed = 0;
    uint32_t m_totalSize = 0;
    uint32_t m_totalDone = 0;
    uint32_t m_fileSize = 0;
    uint32_t m_fileDone = 0;
    int64_t m_sizeDifference = 0;
    double m_sizeRatio = 1.0;
    bool m_toldOffline = false;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_ending{false};
    std::atomic<bool> m_workerDone{false};
    int m_endResult = IDCANCEL;
    QTimer m_endTimer;
    std::thread m_worker;
};

// A run's modal dialog, for the file manager: the dialog's result.
PVFM_API int RunFileTransfer(const FmTransferRun& run, QWidget* parent, int* completed = nullptr);
