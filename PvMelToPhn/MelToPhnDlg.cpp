/*
 * Lets the user open a melody in m_media, listen to it and send the file's own bytes to a phone
 * slot. A melody counts as open when m_strPath and the media type agree, and the buttons follow
 * from that and from the player's status. While one plays, a timer polls for its end and takes the
 * same way out as the Stop button. An upload reads the file again from m_strPath, checks it, then
 * hands a write function to the base class, which supplies block size and callback.
 */
#include "PvMelToPhn/MelToPhnDlg.h"

#include "PvMelToPhn/MmfClass.h"
#include "Platform/Ui/Draw.h"
#include "Resources/Templates/Ids_PvMedia.h"

#include <QApplication>

#include <fstream>
#include <iterator>

using namespace mediaid;

namespace {

constexpr UINT kTextReplace = 28986;
constexpr UINT kTextDeleting = 28767;
constexpr UINT kTextPreparing = 28982;
constexpr UINT kTextSending = 28987;
constexpr UINT kTextFailed = 28988;
constexpr UINT kTextFileFailed = 28943;
constexpr UINT kTextTooBig = 28991;
constexpr UINT kTextRefused = 29953;
constexpr UINT kTextNotSound = 29027;
constexpr UINT kTextNotOpened = 29029;
constexpr uintptr_t kPlayTimer = 0;
constexpr UINT kPlayTimerMs = 100;

SlotSenderIds MelodyIds()
{
    SlotSenderIds ids;
    ids.path = IDC_MEL_PATH;
    ids.name = IDC_MEL_NAME;
    ids.slotList = IDC_MEL_SLOTS;
    ids.status = IDC_MEL_STATUS;
    ids.progress = IDC_MEL_PROGRESS;
    ids.upload = IDC_MEL_UPLOAD;
    ids.replaceQuestion = kTextReplace;
    ids.deletingText = kTextDeleting;
    ids.sendingText = kTextSending;
    ids.failedText = kTextFailed;
    ids.busyControls = {IDC_CLOSE, IDC_MEL_SELECT, IDC_MEL_UPLOAD, IDC_MEL_STOP,
                        IDC_MEL_PLAY, IDC_MEL_SLOTS, IDC_MEL_PATH, IDC_MEL_NAME};
    return ids;
}

} // namespace

CMelToPhnDlg::CMelToPhnDlg(QWidget* parent) : CSlotSenderDlg(IDD_MELTOPHN, IDI_MELTOPHN, MelodyIds(), parent)
{
    OnClicked(IDC_MEL_SELECT, [this] { OnBtnSelect(); });
    OnClicked(IDC_MEL_UPLOAD, [this] { OnBtnUpload(); });
    OnClicked(IDC_MEL_PLAY, [this] { OnBtnPlay(); });
    OnClicked(IDC_MEL_STOP, [this] { OnBtnStop(); });
    OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) -> LRESULT {
        OnTimer(id);
        return 0;
    });
}

CMelToPhnDlg::~CMelToPhnDlg()
{
    // The window goes while this class's members and overrides still exist; from a base
    // destructor, a virtual OnDestroy would no longer reach the one that stops the melody.
    DestroyWindow();
}

BOOL CMelToPhnDlg::OnInitDialog()
{
    CSlotSenderDlg::OnInitDialog();
    SetUpButton(m_btnSelect, IDC_MEL_SELECT, IDB_MEL_SELECT, ui::kMagenta, true);
    SetUpButton(m_btnPlay, IDC_MEL_PLAY, IDB_MEL_PLAY, Qt::white, false);
    SetUpButton(m_btnStop, IDC_MEL_STOP, IDB_MEL_STOP, Qt::white, false);
    SubclassDlgItem(IDC_MEL_ANIMATION, m_animation);
    UpdateButtonStatus();
    return TRUE;
}

void CMelToPhnDlg::OnDestroy()
{
    // The melody stops with its window.
    KillTimer(GetSafeHwnd(), kPlayTimer);
    m_media.Stop();
    CSlotSenderDlg::OnDestroy();
}

bool CMelToPhnDlg::HasOpenFile() const
{
    // Both are needed: the path is set only after an open that gave a melody, and the type tells
    // what the player holds now.
    return !m_strPath.empty() && m_media.GetMediaType() == MO_TYPE_MELODY;
}

void CMelToPhnDlg::UpdateButtonStatus()
{
    CSlotSenderDlg::UpdateButtonStatus();
    const bool open = HasOpenFile();
    const bool playing = open && m_media.GetMediaStatus() == MO_STATUS_PLAYING;
    const UINT play = open && !playing ? IDB_MEL_PLAY : IDB_MEL_PLAY_OFF;
    const UINT stop = playing ? IDB_MEL_STOP : IDB_MEL_STOP_OFF;
    m_btnPlay.SetBitmaps(play, Qt::white, play, Qt::white);
    m_btnStop.SetBitmaps(stop, Qt::white, stop, Qt::white);
    // Play and Stop are among the busy controls, so during a transfer only their pictures follow
    // the player and their enabled state is left alone.
    if (!m_busy) {
        m_btnPlay.setEnabled(open && !playing);
        m_btnStop.setEnabled(playing);
    }
}

void CMelToPhnDlg::OnBtnSelect()
{
    const std::string path = AskOpenPath("Melody file (*.mmf);;All file (*)");
    if (path.empty())
        return;
    // Comes after the cancel check, so closing the file dialog without a choice lets the melody
    // play on. It comes before the open, so timer and animation don't run on for a replaced file.
    OnBtnStop();
    if (!m_media.OpenMediaFile(path)) {
        // The melody open before stays, and so does the path it came from.
        MessageBox(TextOr(kTextNotOpened, "Can't open the sound file."));
        return;
    }
    if (m_media.GetMediaType() == MO_TYPE_MELODY) {
        m_strPath = path;
        SetDlgItemText(IDC_MEL_PATH, path);
        ProposeName(path);
        UpdateButtonStatus();
        return;
    }
    // The player already holds the new file here, so the former melody can't be kept; media, path
    // and name are cleared together before the buttons are updated.
    m_media.CloseMediaFile();
    m_strPath.clear();
    SetDlgItemText(IDC_MEL_PATH, std::string());
    ProposeName(std::string());
    UpdateButtonStatus();
    MessageBox(TextOr(kTextNotSound, "Opened file is not a sound file type."));
}

void CMelToPhnDlg::OnBtnPlay()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BOOL playing = m_media.Play();
    QApplication::restoreOverrideCursor();
    if (playing) {
        m_animation.Play();
        UpdateButtonStatus();
        SetTimer(GetSafeHwnd(), kPlayTimer, kPlayTimerMs);
    }
    UpdateButtonStatus();
}

void CMelToPhnDlg::OnBtnStop()
{
    // Also reached from the end-of-melody poll and from selecting a file, so it may run with
    // nothing playing. The timer is killed whatever Stop returns.
    if (m_media.Stop())
        m_animation.Stop();
    KillTimer(GetSafeHwnd(), kPlayTimer);
    UpdateButtonStatus();
}

void CMelToPhnDlg::OnTimer(uintptr_t id)
{
    // The end is noticed only by this poll, so the buttons can lag behind it by about one 100 ms
    // tick.
    if (id == kPlayTimer && m_media.GetMediaStatus() == MO_STATUS_ENDED)
        OnBtnStop();
}

void CMelToPhnDlg::OnBtnUpload()
{
    if (!HasOpenFile() || m_busy)
        return;
    EnableControls(FALSE);
    FinishUpload(UploadMelody());
}

BOOL CMelToPhnDlg::UploadMelody()
{
    // Read afresh rather than taken from the player, so a file changed or removed since it was
    // selected is judged as it is now.
    std::ifstream file(m_strPath, std::ios::binary);
    if (!file) {
        MessageBox(kTextFileFailed);
        return FALSE;
    }
    // Shared with the write function below, which keeps the bytes alive for as long as a copy of
    // it exists.
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad() || bytes->empty()) {
        MessageBox(kTextFileFailed);
        return FALSE;
    }
    // A melody of exactly maxSize bytes still passes.
    if (bytes->size() > m_capacity.maxSize) {
        MessageBox(kTextTooBig);
        return FALSE;
    }
    // Checked before a slot is chosen, so a refused file never gets as far as replacing a melody.
    const GSM_M2P_FILE_T type = GetMMFPoly(bytes->data(), bytes->size());
    if (type == kMmfRefused) {
        MessageBox(kTextRefused);
        return FALSE;
    }
    const int slot = ChooseSlot();
    if (slot == slotsender::kNoSlot)
        return FALSE;
    SetProgressText(kTextPreparing);
    GSM_M2P_READINFO info;
    info.slot = slot;
    info.name = SlotName();
    info.size = static_cast<DWORD>(bytes->size());
    info.type = type;
    return SendToSlot([info, bytes](unsigned blockSize, const GSM_IM2P_CALLBACK& callback) {
        CGSMM2P melodies;
        return melodies.WriteMelody(&info, blockSize, bytes->data(), bytes->size(), callback);
    });
}

slotsender::SlotRange CMelToPhnDlg::ReadCapacity()
{
    CGSMM2P melodies;
    GSM_M2P_CAPACITY capacity{};
    melodies.GetCapacity(capacity);
    // Kept for later: the size check in UploadMelody and BlockSize use this copy and don't ask the
    // phone again.
    m_capacity = capacity;
    return slotsender::RangeOf(capacity);
}

std::string CMelToPhnDlg::ReadSlotName(int slot)
{
    CGSMM2P melodies;
    GSM_M2P_READINFO info;
    melodies.ReadMelodyInfo(slot, &info);
    return info.name;
}

void CMelToPhnDlg::DeleteSlot(int slot)
{
    CGSMM2P melodies;
    melodies.DeleteMelody(slot);
}

int RunMelodySender()
{
    CMelToPhnDlg dialog(nullptr);
    return dialog.DoModal();
}
