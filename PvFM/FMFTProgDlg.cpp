/*
 * Copies a list of files between the PC and the phone, one after another, behind a modal progress
 * dialog. A worker thread walks the list, settles name collisions and does the copying, while the
 * controls, the progress figures and the message boxes belong to the GUI thread. Reports from the
 * worker are passed over and drive the bars, the counts and the end of the run. Ending takes two
 * steps: a request sets the flags and releases a pending question, and the dialog closes once the
 * worker has finished and been joined.
 */
#include "PvFM/FMFTProgDlg.h"

#include "PvFM/FileTypes.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmNames.h"
#include "PvFM/FmText.h"
#include "PvFM/FmTransferRules.h"
#include "PvFM/ShellListCtrl.h"

#include "Platform/MediaObj/MediaControl.h"
#include "Platform/Ui/Format.h"
#include "Platform/Ui/GuiThread.h"
#include "PvLib/LocaleText.h"
#include "PvLib/TextConvert.h"
#include "Resources/TextIds.h"

#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The low digits of these codes hold the phone's error number in hexadecimal: 7D7 is 2007, 7E5 is
// 2021 and 7D0 is 2000.
constexpr GSM_ERROR kErrorRefused = static_cast<GSM_ERROR>(0x800407D7);   // +CME ERROR: 2007
constexpr GSM_ERROR kErrorMissing = static_cast<GSM_ERROR>(0x800407E5);   // +CME ERROR: 2021
constexpr GSM_ERROR kErrorQuestion = static_cast<GSM_ERROR>(0x800407D0);  // +CME ERROR: 2000
constexpr size_t kHeaderBytes = 20;
constexpr int kMaxImageWidth = 640;
constexpr int kMaxImageHeight = 480;
constexpr int kEndPollMs = 10;

// These two codes end the whole run, in the worker's loops as well as in Failure, because the
// files still to come would meet the same broken link.
bool LinkGone(GSM_ERROR code)
{
    return code == GSM_E_LINK_LOST || code == GSM_E_NOT_ONLINE;
}

// The bars count in int, so larger sizes stop at INT_MAX. A size of 3,000,000,000 would otherwise
// turn negative in the conversion.
int BarValue(uint32_t value)
{
    return int(std::min<uint32_t>(value, INT_MAX));
}

} // namespace

CFMFTProgDlg::CFMFTProgDlg(FmTransferRun run, QWidget* parent)
    : CPvDialog(fmid::IDD_PROGRESS, parent, false), m_run(std::move(run)), m_question(this)
{
    // Stop sets a flag that the worker's loops read between files, so the file under way is still
    // completed. Cancel differs by setting m_cancel, which the transfer callback also checks in
    // the middle of a file.
    OnClicked(fmid::IDC_PROGRESS_STOP, [this] {
        m_stop = true;
        EnableDlgItem(fmid::IDC_PROGRESS_STOP, false);
    });
    m_endTimer.setInterval(kEndPollMs);
    QObject::connect(&m_endTimer, &QTimer::timeout, this, [this] { CheckWorkerEnded(); });
}

CFMFTProgDlg::~CFMFTProgDlg()
{
    // Only when the dialog went without its run ending (it always ends first):
    // the worker is told to stop, and its questions are answered while it winds down.
    if (m_worker.joinable()) {
        // The flags are set before the question is released, so that a worker coming back from it
        // already sees that the run is over.
        m_cancel = true;
        m_ending = true;
        m_question.CancelQuestion();
        // Events are processed while waiting because the worker may itself be waiting for a call
        // on this thread; joining at once could block both. The join is needed, since destroying a
        // thread object that is still joinable ends the program.
        while (!m_workerDone)
            QCoreApplication::processEvents(QEventLoop::AllEvents, kEndPollMs);
        m_worker.join();
    }
}

// The worker is started last. The bars, the total size, the cleared cancel flag and the phone's
// names must be in place before it can send its first report or ask its first question.
BOOL CFMFTProgDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    SubclassDlgItem(fmid::IDC_PROGRESS_FILE, m_fileBar);
    SubclassDlgItem(fmid::IDC_PROGRESS_TOTAL, m_totalBar);
    SubclassDlgItem(fmid::IDC_PROGRESS_ANIMATION, m_animation);
    m_animation.setMinimumHeight(48);
    SetDlgItemText(fmid::IDC_PROGRESS_DIRECTION,
                   fm::Text(m_run.mode == FM_PHONE_TO_PC ? textid::IDS_FM_PHONE_TO_PC : textid::IDS_FM_PC_TO_PHONE));
    m_animation.Open(fmid::IDR_AVI_TRANSFER);
    m_animation.Play();
    m_cancel = false;

    m_totalSize = 0;
    for (const FmFileEntry& file : m_run.files)
        m_totalSize += file.size;
    m_totalBar.setRange(0, BarValue(m_totalSize));
    m_totalBar.setValue(0);
    // The file bar has no range until the first file reports its size through BeginFileProgress.
    m_fileBar.setRange(0, 0);
    m_question.SetPhoneNames(m_run.phoneNames);
    m_worker = std::thread([this] {
        // An exception leaving a thread's function would end the program, so it is caught here and
        // turned into a failed run.
        try {
            if (m_run.mode == FM_PHONE_TO_PC)
                DownloadThreadProc();
            else
                UploadThreadProc();
        } catch (...) {
            // Whatever went wrong ends the run as a failure, told once.
            ui::RunOnGuiThread([this] {
                // The check is made on the GUI thread, where the run is ended, so a run that is
                // already closing does not get an extra message.
                if (!m_ending) {
                    AfxMessageBox2(textid::IDS_FM_TRANSFER_FAILED, 0);
                    EndTransfer(FM_RUN_FAILED);
                }
            });
        }
        // Set last, after normal and failed runs alike. The GUI thread joins the worker only when
        // it sees this flag, so the join has next to nothing to wait for.
        m_workerDone = true;
    });
    return TRUE;
}

// ---- the GUI thread --------------------------------------------------------------

void CFMFTProgDlg::OnCancel()
{
    m_sizeDifference = 0;
    RequestEnd(IDCANCEL);
}

void CFMFTProgDlg::Offline()
{
    // The phone went away: the run ends and says so once.
    if (!m_toldOffline && !m_ending) {
        // The flag is set before the box opens, because another notice or a failed transfer may be
        // handled while the box is up, and either would tell the user a second time. Failure uses
        // the same flag.
        m_toldOffline = true;
        AfxMessageBox2(textid::IDS_FM_NOT_CONNECTED, 0);
    }
    RequestEnd(FM_RUN_FAILED);
}

LRESULT CFMFTProgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A reload notice ends the run like Cancel, waiting for the worker first.
    if (message == WM_POPUPRELOADDLG && wParam) {
        RequestEnd(IDCANCEL);
        return 0;
    }
    // A close message is consumed here without ending the run or reaching the base class; it only
    // drops the size correction for re-encoded images.
    if (message == WM_CLOSE) {
        m_sizeDifference = 0;
        return 0;
    }
    return CPvDialog::WindowProc(message, wParam, lParam);
}

// The first request wins. The exchange lets one caller through, so a failure reported after Cancel
// leaves the result at IDCANCEL.
void CFMFTProgDlg::RequestEnd(int result)
{
    if (m_ending.exchange(true))
        return;
    m_endResult = result;
    // The cancel flag goes up before the question is released, for the worker reads it as soon as
    // it continues.
    m_cancel = true;
    m_question.CancelQuestion();
    m_animation.Stop();
    EnableDlgItem(fmid::IDC_PROGRESS_STOP, false);
    EnableDlgItem(IDCANCEL, false);
    // If the worker is already done the dialog ends here. Otherwise the timer repeats the check,
    // which keeps this thread free to serve calls the worker may still be waiting on.
    CheckWorkerEnded();
    if (m_ending && HasWindow() && !m_endTimer.isActive() && m_worker.joinable())
        m_endTimer.start();
}

// Does nothing while the worker runs. When no thread was started, or it has been joined, the
// dialog can end directly.
void CFMFTProgDlg::CheckWorkerEnded()
{
    if (m_worker.joinable()) {
        if (!m_workerDone)
            return;
        m_worker.join();
    }
    m_endTimer.stop();
    m_animation.Close();
    EndDialog(m_endResult);
}

// The request is queued, so the status handler that asked for it returns first and the dialog is
// not taken down from inside it. With the dialog as the timer's context, the call is dropped if
// the dialog is gone by then.
void CFMFTProgDlg::EndTransfer(int result)
{
    QTimer::singleShot(0, this, [this, result] { RequestEnd(result); });
}

void CFMFTProgDlg::SetName(const std::string& name)
{
    SetDlgItemText(fmid::IDC_PROGRESS_NAME, name);
}

// Besides setting up the bar, this moves m_current on to the next file. Skipped files come through
// here as well, so they take their place in the count.
void CFMFTProgDlg::BeginFileProgress(uint32_t size)
{
    m_fileSize = size;
    m_fileDone = 0;
    m_fileBar.setRange(0, BarValue(size));
    m_fileBar.setValue(0);
    ++m_current;
}

// A negative count means that the current file closes, whether it was finished or not. Suppose a
// 1000-byte picture is sent as 250 bytes, a ratio of 4: a block of 100 moves the file bar by 100
// and the total by 400. If the file closes then, the remaining 150 count as 600, and the total has
// taken exactly the 1000 bytes it was planned with.
void CFMFTProgDlg::AdvanceProgress(int64_t bytes)
{
    if (bytes < 0) {
        // The current file closes: the total takes what the file bar had left.
        int64_t rest = int64_t(m_fileBar.maximum()) - m_fileBar.value();
        if (m_sizeDifference != 0)
            rest = int64_t(double(rest) * m_sizeRatio);
        m_totalDone = uint32_t(std::clamp<int64_t>(int64_t(m_totalDone) + rest, 0, UINT32_MAX));
        m_fileDone = 0;
        m_fileBar.setValue(0);
    } else {
        // A re-encoded image advances the total by the PC file's share of each block.
        const int64_t added = m_sizeDifference != 0 ? int64_t(double(bytes) * m_sizeRatio) : bytes;
        m_totalDone = uint32_t(std::clamp<int64_t>(int64_t(m_totalDone) + added, 0, UINT32_MAX));
        m_fileDone += uint32_t(bytes);
        m_fileBar.setValue(BarValue(std::min(m_fileDone, m_fileSize)));
        // Once the file is complete the correction is switched off, so that the next file's blocks
        // count one to one unless it sets its own.
        if (m_fileDone >= m_fileSize)
            m_sizeDifference = 0;
    }
    // The total stays within the planned size even if more bytes were reported than the listing
    // announced.
    m_totalBar.setValue(BarValue(std::min(m_totalDone, m_totalSize)));
    m_fileBar.update();
    m_totalBar.update();
}

// The status decides what data points to, so each case casts it to its own type; the done and
// skipped cases do not read it. Reports that arrive after the end was requested are ignored, which
// keeps them from changing counts or raising boxes.
LRESULT CFMFTProgDlg::OnTransferStatus(int status, void* data)
{
    if (m_ending)
        return 0;
    switch (status) {
    case GSM_FT_DOWNLOAD_HEADER:
        BeginFileProgress(uint32_t(static_cast<const GSM_FS_FILEHEADER*>(data)->size));
        break;
    case GSM_FT_UPLOAD_START:
        BeginFileProgress(static_cast<const GSM_FS_UPLOADINFO*>(data)->length);
        break;
    case GSM_FT_DOWNLOAD_BLOCK:
    case GSM_FT_UPLOAD_BLOCK:
        AdvanceProgress(static_cast<const GSM_FS_BLOCKINFO*>(data)->byteCount);
        break;
    case GSM_FT_DOWNLOAD_DONE:
    case GSM_FT_UPLOAD_DONE:
        ++m_completed;
        if (LastFile())
            EndTransfer(FM_RUN_DONE);
        break;
    case FM_STATUS_DOWNLOAD_SKIPPED:
    case FM_STATUS_UPLOAD_SKIPPED:
        // A skipped file in the middle needs nothing more, but after the last one no transfer
        // follows that could end the run. A done report is queued in its place, with null data
        // because that case does not use it.
        if (LastFile()) {
            const int done = status == FM_STATUS_DOWNLOAD_SKIPPED ? GSM_FT_DOWNLOAD_DONE : GSM_FT_UPLOAD_DONE;
            QTimer::singleShot(0, this, [this, done] { OnTransferStatus(done, nullptr); });
        }
        break;
    case FM_STATUS_CANCELLED:
        RequestEnd(IDCANCEL);
        break;
    case GSM_FT_DOWNLOAD_FAILED:
    case GSM_FT_UPLOAD_FAILED:
        Failure(status, GSMErrorFromStatusData(data));
        return 0;
    default:
        break;
    }
    return 1;
}

// Sorts failures into those that end the run and those that cost one file. A lost link or a
// refused upload ends it at once. The other errors show a message, and the run goes on unless this
// was the last file.
void CFMFTProgDlg::Failure(int status, GSM_ERROR code)
{
    const bool read = status == GSM_FT_DOWNLOAD_FAILED;
    if (LinkGone(code)) {
        if (!m_toldOffline) {
            m_toldOffline = true;
            AfxMessageBox2(textid::IDS_FM_NOT_CONNECTED, 0);
        }
        AdvanceProgress(-1);
        EndTransfer(FM_RUN_FAILED);
        return;
    }
    if (!read && code == kErrorRefused) {
        AfxMessageBox2(textid::IDS_FM_UPLOAD_REFUSED, 0);
        // Stopping the loop matters as well as ending the run, since the worker could otherwise
        // begin the next file before the queued end is handled.
        m_stop = true;
        AdvanceProgress(-1);
        EndTransfer(FM_RUN_FAILED);
        return;
    }
    if (code == GSM_E_NO_TEMP_FILE || code == GSM_E_NO_LOCAL_FILE) {
        AfxMessageBox2(textid::IDS_FM_PC_FILE_FAILED, 0);
    } else if (read && code == kErrorMissing) {
        AfxMessageBox2(textid::IDS_FM_DOWNLOAD_REFUSED, 0);
    } else {
        // This error moves the list position by hand, as BeginFileProgress does for a file whose
        // header arrives.
        if (read && code == kErrorQuestion)
            ++m_current;
        AfxMessageBox2(textid::IDS_FM_TRANSFER_FAILED, 0);
    }
    // The failed file's remaining bytes are added to the total, so the total bar can still reach
    // its end with the files that follow.
    AdvanceProgress(-1);
    if (LastFile())
        EndTransfer(FM_RUN_FAILED);
}

// ---- the worker ------------------------------------------------------------------

bool CFMFTProgDlg::FileTransferProc(GSM_FILETRANSFER_STATUS status, void* data)
{
    // Looked at before the cancel flag, so the file's place is counted even when the run is being
    // cancelled.
    if (status == GSM_FT_DOWNLOAD_REFUSED) {
        // No header comes for this file: its place in the list is taken now.
        ui::RunOnGuiThread([this] { ++m_current; });
        return false;
    }
    if (m_cancel)
        return false;
    // The flag is read again after the report, because the user may have cancelled while the GUI
    // thread was handling it.
    return Send(status, data) && !m_cancel;
}

// The result tells whether the call was carried out on the GUI thread. What OnTransferStatus
// returned is not passed on.
bool CFMFTProgDlg::Send(int status, void* data)
{
    return ui::RunOnGuiThread([this, status, data] { OnTransferStatus(status, data); });
}

// The worker's way to show a message and wait for the answer. Without a dialog window the box
// opens with no owner, and if the call yields no answer it counts as Cancel. The value is filled
// into the text only when one is given.
int CFMFTProgDlg::Box(unsigned textId, UINT type, const std::string& value)
{
    std::string text = fm::Text(textId);
    if (!value.empty())
        text = ui::FormatText(text, {value});
    const auto answer = ui::CallOnGuiThread([&] { return HasWindow() ? MessageBox(text, type) : ::MessageBox(NULL_HWND, text, {}, type); });
    return answer ? *answer : IDCANCEL;
}

// A skipped file is opened, closed and reported in a single call on the GUI thread, so no other
// report can fall in between. With no size correction in force, a skipped file of 500 bytes adds
// 500 to the total.
void CFMFTProgDlg::SkipFile(uint32_t size, int status)
{
    ui::RunOnGuiThread([this, size, status] {
        if (m_ending)
            return;
        BeginFileProgress(size);
        AdvanceProgress(-1);
        OnTransferStatus(status, nullptr);
    });
}

// Both ask and choice belong to the calling loop and carry over from file to file. Only the two
// "all" answers clear ask, so choice is one of those whenever the question is left out.
CFMFTProgDlg::Step CFMFTProgDlg::Decide(FmSide side, bool& ask, int& choice)
{
    // While asking, each answer decides its file; after "all" the last answer
    // stands: every file is written, or those whose name is taken are skipped.
    if (!ask)
        return choice == FM_OSR_SKIP_ALL && m_question.TargetNameExists(side) ? Step::Skip : Step::Write;
    choice = m_question.AskOverwrite(side);
    switch (choice) {
    case FM_OSR_CANCEL:
        return Step::Cancel;
    case FM_OSR_OVERWRITE_ALL:
        ask = false;
        return Step::Write;
    case FM_OSR_SKIP_ALL:
        ask = false;
        return Step::Skip;
    case FM_OSR_SKIP:
        return Step::Skip;
    case FM_OSR_RENAME:
        return Step::Renamed;
    // The remaining answers, such as a plain overwrite, write the file under the name it already
    // has.
    default:
        return Step::Write;
    }
}

void CFMFTProgDlg::DownloadThreadProc()
{
    CGSMFileSystem phone;
    const auto callback = [this](GSM_FILETRANSFER_STATUS status, void* data) { return FileTransferProc(status, data); };
    std::error_code error;
    // With an error code this call returns an empty path on failure instead of throwing. The test
    // for an empty folder in the loop then turns the files away.
    const fs::path folder = fs::weakly_canonical(fs::path(m_run.pcFolder), error);
    const char sep = m_run.separator;
    std::string phoneFolder = m_run.phoneFolder.path;
    if (phoneFolder.empty() || phoneFolder.back() != sep)
        phoneFolder += sep;
    bool ask = true;
    int choice = FM_OSR_NO_COLLISION;
    for (size_t i = 0; i < m_run.files.size() && !m_stop && !Ending(); ++i) {
        const FmFileEntry& file = m_run.files[i];
        // The listed name may carry its folder, so what follows the last separator is used. With a
        // slash as separator, "a/b/tune.mid" gives "tune.mid"; a name without one is taken whole.
        const size_t cut = file.name.find_last_of(sep);
        const std::string name = cut == std::string::npos ? file.name : file.name.substr(cut + 1);
        // A phone name never leads out of the chosen folder.
        const fs::path target = folder / name;
        if (!IsSafeLocalName(name) || folder.empty() || target.parent_path() != folder) {
            Box(textid::IDS_FM_UNSAFE_PHONE_NAME, MB_ICONWARNING, name);
            SkipFile(file.size, FM_STATUS_DOWNLOAD_SKIPPED);
            continue;
        }
        fs::path local = target;
        ui::RunOnGuiThread([this, name] { SetName(name); });
        // Decide asks about the file described here, so this has to be set first and again for the
        // next file.
        m_question.SetTransferInfo(folder.string(), name, CFMFileOSRDlg::kPcBudget);
        const Step step = Decide(FmSide::Pc, ask, choice);
        if (step == Step::Cancel) {
            Send(FM_STATUS_CANCELLED, nullptr);
            return;
        }
        bool read = step != Step::Skip;
        if (step == Step::Renamed) {
            const std::string renamed = m_question.GetCandidateName();
            // A name typed by the user passes the same check as the phone's own. If it fails, the
            // file is skipped instead of being written.
            read = IsSafeLocalName(renamed);
            local = folder / renamed;
            ui::RunOnGuiThread([this, renamed] { SetName(renamed); });
        }
        if (!read) {
            SkipFile(file.size, FM_STATUS_DOWNLOAD_SKIPPED);
            continue;
        }
        // The listing named its folder; the phone's current folder may be another.
        const GSM_ERROR result = phone.ReadFile(0, phoneFolder + name, local.string(), callback);
        // Other errors do not stop the loop.
        if (LinkGone(result))
            break;
    }
}

// Works like the download loop, but has to fit the PC's names to the phone first: the name is
// checked, shortened or given a new extension, and only then compared with what the phone holds.
void CFMFTProgDlg::UploadThreadProc()
{
    CGSMFileSystem phone;
    CMediaControl media; // the worker's own: the preview's belongs to the GUI thread
    const GSM_DIRINFO& folder = m_run.phoneFolder;
    // A folder that reports no name length sets no limit.
    const int budget = folder.maxNameLength > 0 ? folder.maxNameLength : CFMFileOSRDlg::kPcBudget;
    if (phone.SetCurrentDir(folder.path) != GSM_OK) {
        // The files would land in whatever folder the phone holds as current.
        ui::RunOnGuiThread([this] {
            if (m_ending)
                return;
            AfxMessageBox2(textid::IDS_FM_TRANSFER_FAILED, 0);
            EndTransfer(FM_RUN_FAILED);
        });
        return;
    }
    bool ask = true;
    int choice = FM_OSR_NO_COLLISION;
    for (size_t i = 0; i < m_run.files.size() && !m_stop && !Ending(); ++i) {
        const std::string& pcPath = m_run.files[i].name;
        std::string name = GetFileNameFromPath(pcPath);
        // The name goes between quotes in the phone's request.
        if (!IsSafeRequestName(name)) {
            Box(textid::IDS_FM_UNSAFE_PC_NAME, MB_ICONWARNING, name);
            SkipFile(PcFileSize(pcPath), FM_STATUS_UPLOAD_SKIPPED);
            continue;
        }
        // The split is at the last dot, so "my.song.mid" becomes "my.song" and ".mid". A name
        // without a dot is all base and has an empty extension.
        const size_t dot = name.find_last_of('.');
        std::string base = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        // Bitmaps are sent as JPEG by UploadOneFile, so the name must change here, before the
        // collision question, or the question would be about a name that is not written.
        if (QString::fromStdString(extension).compare(".bmp", Qt::CaseInsensitive) == 0) {
            Box(textid::IDS_FM_BMP_AS_JPEG, MB_ICONINFORMATION);
            TruncateAnsiToUtf8Length(base, budget);
            name = base + ".jpg";
        } else if (int(base.size()) > budget) {
            Box(textid::IDS_FM_NAME_SHORTENED, MB_OK, std::to_string(budget));
            PVLIB_TruncUTF8(base, budget);
            name = base + extension;
        }
        ui::RunOnGuiThread([this, name] { SetName(name); });
        m_question.SetTransferInfo(folder.path, name, budget);
        const Step step = Decide(FmSide::Phone, ask, choice);
        if (step == Step::Cancel) {
            Send(FM_STATUS_CANCELLED, nullptr);
            return;
        }
        const bool write = step != Step::Skip;
        if (step == Step::Renamed) {
            name = m_question.GetCandidateName();
            ui::RunOnGuiThread([this, name] { SetName(name); });
        }
        if (!write) {
            SkipFile(PcFileSize(pcPath), FM_STATUS_UPLOAD_SKIPPED);
            continue;
        }
        // Asked after a possible rename, with the final name. A file renamed to a free name
        // therefore causes no deletion on the phone.
        const bool overwrite = m_question.TargetExists(name, FmSide::Phone);
        const GSM_ERROR result = UploadOneFile(phone, media, pcPath, name, overwrite);
        // A lost link ends the run, as for downloads.
        if (LinkGone(result))
            break;
    }
}

// Checks one PC file against the folder's rules and sends it, either as it is or as a re-encoded
// JPEG. A file refused here returns GSM_OK: it has been reported and counted as skipped, and the
// caller's loop should go on with the next.
GSM_ERROR CFMFTProgDlg::UploadOneFile(CGSMFileSystem& phone, CMediaControl& media, const std::string& pcPath,
                                      const std::string& name, bool overwrite)
{
    const GSM_DIRINFO& folder = m_run.phoneFolder;
    const uint32_t pcSize = PcFileSize(pcPath);
    const auto refuse = [&](unsigned textId, bool progressBox) {
        Box(textId, progressBox ? MB_ICONWARNING : MB_OK);
        SkipFile(pcSize, FM_STATUS_UPLOAD_SKIPPED);
        return GSM_OK;
    };
    if (!IsFileTypeAllowed(folder.fileTypes, GetFileExtension(GetFileNameFromPath(pcPath))))
        return refuse(textid::IDS_FM_TYPE_NOT_ALLOWED, true);
    // Only regular files are opened: a FIFO or a device never is.
    if (!PassesUploadRule(pcPath))
        return refuse(textid::IDS_FM_PC_FILE_FAILED, true);
    std::ifstream in(pcPath, std::ios::binary);
    if (!in)
        return refuse(textid::IDS_FM_PC_FILE_FAILED, true);
    // The buffer starts zeroed and the length actually read is kept, so a 12-byte file is
    // validated with a length of 12.
    BYTE header[kHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(header), kHeaderBytes);
    const size_t headerLength = size_t(in.gcount());
    in.close();
    const uint32_t length = pcSize;
    const MO_MEDIA_FORMAT format = CMediaControl::GetFileFormat(pcPath);
    // A folder that reports no size limit gives 0 here, which the size checks below take as no
    // limit.
    const uint32_t maxSize = folder.maxFileSize > 0 ? uint32_t(folder.maxFileSize) : 0;
    // Bitmaps are left out because their size on the PC is not what is sent; the encoded picture
    // is measured further down.
    if (format != MO_FORMAT_BMP && maxSize != 0 && length > maxSize)
        return refuse(textid::IDS_FM_FILE_TOO_BIG, false);
    // A file shorter than its format's header fails here instead of being read past its end.
    if (!CMediaControl::FileValidation(format, header, headerLength))
        return refuse(textid::IDS_FM_TYPE_NOT_ALLOWED, false);
    const bool image = format >= MO_FORMAT_BMP && format <= 5;
    std::vector<BYTE> encoded;
    if (image) {
        if (!media.OpenMediaFile(pcPath))
            return refuse(textid::IDS_FM_TYPE_NOT_ALLOWED, true);
        const QSize size = media.GetImageSize();
        // Width and height have separate limits, so a picture of 640 by 480 passes while the same
        // one turned upright is refused for its height.
        if (size.width() > kMaxImageWidth || size.height() > kMaxImageHeight) {
            media.CloseMediaFile();
            return refuse(textid::IDS_FM_IMAGE_TOO_LARGE, false);
        }
        if (format == MO_FORMAT_BMP || format == MO_FORMAT_JPEG) {
            // JPEG files are encoded again as well, not just bitmaps. A length of 0 means that the
            // encoding failed.
            const DWORD encodedLength = media.DumpEncodedImageBuffer(encoded, MO_FORMAT_JPEG);
            media.CloseMediaFile();
            if (encodedLength == 0)
                return refuse(textid::IDS_FM_TYPE_NOT_ALLOWED, true);
            // The buffer is cut to the encoded length, because its size is later used as the
            // number of bytes to send and for the progress ratio.
            encoded.resize(encodedLength);
            // The encoded image is what the phone stores: its size is what counts.
            if (maxSize != 0 && encodedLength > maxSize)
                return refuse(textid::IDS_FM_FILE_TOO_BIG, false);
        } else {
            media.CloseMediaFile();
        }
    }
    if (format == MO_FORMAT_MMF && ModelRefusesMmfClass3(m_run.modelId) && IsMmfContentsClass3(pcPath))
        return refuse(textid::IDS_FM_MMF_REFUSED, true);

    const auto callback = [this](GSM_FILETRANSFER_STATUS status, void* data) { return FileTransferProc(status, data); };
    if (overwrite)
        phone.DeleteFileA(-1, name);
    GSM_ERROR result;
    if (!encoded.empty()) {
        const int64_t difference = int64_t(length) - int64_t(encoded.size());
        const double ratio = double(length) / double(encoded.size());
        // Set before the write starts, so the first block already counts correctly. A bitmap of
        // 300,000 bytes encoded to 60,000 gives a difference of 240,000 and a ratio of 5. With
        // equal sizes the difference is 0 and blocks count one to one.
        ui::RunOnGuiThread([this, difference, ratio] {
            m_sizeDifference = difference;
            m_sizeRatio = ratio;
        });
        result = phone.WriteFile(encoded.data(), DWORD(encoded.size()), GSM_FILE_ALL, 0, name, std::string(), callback);
    } else {
        result = phone.WriteFile(pcPath, GSM_FILE_ALL, 0, name, std::string(), callback);
    }
    // Only a successful write adds its name, so a file that failed does not count as present when
    // later files are compared.
    if (result == GSM_OK)
        m_question.AddWrittenName(name);
    return result;
}

// Blocks until the dialog has ended and the worker is joined, so the count read afterwards is
// final. Callers that do not need the count may pass null.
int RunFileTransfer(const FmTransferRun& run, QWidget* parent, int* completed)
{
    CFMFTProgDlg dialog(run, parent);
    const int result = dialog.DoModal();
    if (completed)
        *completed = dialog.GetCompletedFiles();
    return result;
}
