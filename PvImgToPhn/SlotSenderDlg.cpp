/*
 * Runs the part of a sender dialog that deals with the phone: reading the slot list, choosing or
 * clearing a slot, writing to it and reporting progress. Opening the dialog online, or the phone
 * coming online later, posts a message that leads to RequestPhoneList. For an upload, the derived
 * class calls ChooseSlot, SendToSlot and FinishUpload in that order. Phone access goes through
 * RunPhoneJob, which holds m_busy while a job runs and turns its exceptions into m_lastJobError. A
 * request to end during a job is kept in m_endWhenIdle and carried out by EndWhenIdle.
 */
#include "PvImgToPhn/SlotSenderDlg.h"

#include "PvLib/LocaleText.h"
#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Text.h"
#include "Resources/Templates/Ids_PvMedia.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QProgressBar>

namespace {

// Posted to itself: read the slot list once the window shows (at opening, and
// when the phone comes online later).
constexpr UINT WM_SENDER_READSLOTS = WM_USER + 0x41;

constexpr UINT kTextSlotPrefix = 28919;
constexpr UINT kTextNewSlot = 28978;
constexpr UINT kTextSlotsNotRead = 28977;
constexpr UINT kTextIdle = 28980;
constexpr UINT kTextDone = 28984;
constexpr UINT kTextDeleteFailed = 28684;
constexpr UINT kTextNoName = 28829;
constexpr int kProgressRange = 1000;

std::string Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

// The wait cursor for the span of the object.
struct WaitCursor {
    // Qt stacks override cursors, so each one set needs its restore; the destructor gives it even
    // when an exception leaves the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

CSlotSenderDlg::CSlotSenderDlg(UINT templateId, UINT headerIcon, SlotSenderIds ids, QWidget* parent)
    : CPvDialog(templateId, headerIcon, parent), m_ids(std::move(ids))
{
    // From here on m_ids is read, since ids has been moved from.
    OnClicked(mediaid::IDC_CLOSE, [this] { OnCancel(); });
    // An empty name field shows a placeholder text while it lacks the focus, and loses it again on
    // focus. SlotName turns the placeholder back into an empty name.
    OnNotify(m_ids.name, ui::Notify::KillFocus, [this] {
        if (m_editName.GetWindowText().empty())
            m_editName.SetWindowText(Text(kTextNoName));
    });
    OnNotify(m_ids.name, ui::Notify::SetFocus, [this] {
        if (m_editName.GetWindowText() == Text(kTextNoName))
            m_editName.SetWindowText(std::string());
    });
    OnMessage(WM_SENDER_READSLOTS, [this](WPARAM, LPARAM) -> LRESULT {
        ReadSlotsWhenOnline();
        return 0;
    });
}

CSlotSenderDlg::~CSlotSenderDlg()
{
    DestroyWindow();
}

BOOL CSlotSenderDlg::OnInitDialog()
{
    CPvDialog::OnInitDialog();
    SubclassDlgItem(m_ids.name, m_editName);
    m_editName.SetExcludeString(slotsender::kNameExclude);
    m_editName.SetLimitText(slotsender::kNameLimit);
    SetUpButton(m_btnUpload, m_ids.upload, mediaid::IDB_UPLOAD, ui::kMagenta, true);
    SetUpButton(m_btnClose, mediaid::IDC_CLOSE, mediaid::IDB_CLOSE, ui::kMagenta, true);
    if (QProgressBar* bar = Progress()) {
        bar->setRange(0, kProgressRange);
        bar->setValue(0);
    }
    // Offline, the dialog previews only; the list is read when the phone comes.
    if (IsOnline())
        PostMessage(GetSafeHwnd(), WM_SENDER_READSLOTS, 0, 0);
    return TRUE;
}

void CSlotSenderDlg::Online()
{
    // Once read, the list is not requested again on reconnecting. Two requests in the queue do no
    // harm, as ReadSlotsWhenOnline tests the flag again.
    if (!m_slotListRead)
        PostMessage(GetSafeHwnd(), WM_SENDER_READSLOTS, 0, 0);
    UpdateButtonStatus();
}

void CSlotSenderDlg::Offline()
{
    // An upload under way ends first: its job is joined before the window goes.
    m_endWhenIdle = true;
    EndWhenIdle();
}

LRESULT CSlotSenderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // While a job runs, this message is held back from the base class and only noted as a wish to
    // end.
    if (message == WM_POPUPRELOADDLG && wParam && m_busy) {
        m_endWhenIdle = true;
        return 0;
    }
    return CPvDialog::WindowProc(message, wParam, lParam);
}

void CSlotSenderDlg::EndWhenIdle()
{
    if (m_endWhenIdle && !m_busy) {
        // Cleared first, so that a further call does not end the dialog twice.
        m_endWhenIdle = false;
        EndDialog(IDCANCEL);
    }
}

void CSlotSenderDlg::ReadSlotsWhenOnline()
{
    // Tested on arrival, because the connection, the window or a running job may have changed
    // since the message was posted.
    if (!IsOnline() || m_busy || m_slotListRead || !HasWindow())
        return;
    EnableControls(FALSE);
    const BOOL read = RequestPhoneList();
    EnableControls(TRUE);
    if (!read)
        MessageBox(kTextSlotsNotRead);
    else
        SetProgressText(kTextIdle);
    // Has to follow EnableControls(TRUE), which also enables the upload button when that is among
    // the busy controls, even with no file open.
    UpdateButtonStatus();
    EndWhenIdle();
}

// Runs the work as a job and returns true only if it threw nothing. The error code stays in
// m_lastJobError for the caller.
bool CSlotSenderDlg::RunPhoneJob(const std::function<void(ui::CJob&)>& work)
{
    WaitCursor wait;
    ui::CJobRunner runner;
    runner.OnProgress([this](int position, const std::string&) {
        if (QProgressBar* bar = Progress())
            bar->setValue(position);
    });
    m_busy = true;
    // Reset so that an earlier job's error is not taken for this one's.
    m_lastJobError = GSM_OK;
    try {
        runner.Run(work);
    } catch (const _gsm_error& e) {
        // Keeps the phone's own code; other standard exceptions become GSM_E_FAIL.
        m_lastJobError = e.GetErrorCode();
    } catch (const std::exception&) {
        m_lastJobError = GSM_E_FAIL;
    }
    m_busy = false;
    return m_lastJobError == GSM_OK;
}

// Collects into locals and takes them over only after a complete read, so a failed one leaves the
// old list and rows in place. The combo box is filled after the job, not from within it.
BOOL CSlotSenderDlg::RequestPhoneList()
{
    slotsender::SlotRange range;
    std::vector<slotsender::SlotEntry> used;
    const bool read = RunPhoneJob([&](ui::CJob& job) {
        range = ReadCapacity();
        // Stops as soon as all used slots are found: with slots 1 to 20 and two used, 1 and 4,
        // nothing after 4 is asked for. At slot 4 the progress is 3 of 20, or 150.
        for (int slot = range.first; slot <= range.last && static_cast<int>(used.size()) < range.used; ++slot) {
            job.Progress(slotsender::PerMille(static_cast<uint64_t>(slot - range.first), range.Count()));
            try {
                used.push_back({slot, ReadSlotName(slot)});
            } catch (const _gsm_error& e) {
                // The phone answers an empty slot with an error of its own.
                if (e.GetErrorCode() != GSM_E_EMPTY_SLOT)
                    throw;
            }
        }
    });
    if (QProgressBar* bar = Progress())
        bar->setValue(0);
    if (!read)
        return FALSE;
    m_range = range;
    m_usedSlots = std::move(used);
    m_slotListRead = true;

    QComboBox* list = SlotList();
    if (!list)
        return TRUE;
    list->clear();
    // This row carries kNoSlot as its data, by which ChooseSlot tells it from a real slot.
    if (slotsender::HasNewSlotRow(m_range))
        list->addItem(ui::ToQ("[ " + Text(kTextNewSlot) + " ]"), slotsender::kNoSlot);
    const std::string prefix = Text(kTextSlotPrefix);
    for (const slotsender::SlotEntry& entry : m_usedSlots)
        list->addItem(ui::ToQ(slotsender::SlotRowText(prefix, entry.slot, entry.name)), entry.slot);
    // Selects the new-slot row if there is one, otherwise the first used slot.
    list->setCurrentIndex(0);
    return TRUE;
}

void CSlotSenderDlg::UpdateButtonStatus()
{
    // Nothing here follows these four conditions by itself, so this is called again after one of
    // them changes.
    m_btnUpload.setEnabled(IsOnline() && HasOpenFile() && m_slotListRead && !m_busy);
}

void CSlotSenderDlg::EnableControls(BOOL enable)
{
    for (UINT id : m_ids.busyControls)
        EnableDlgItem(id, enable);
}

void CSlotSenderDlg::SetProgressText(UINT textId)
{
    SetDlgItemText(m_ids.status, Text(textId));
}

// Returns a slot ready to be written, or kNoSlot to give up. A used slot is emptied first, after
// the user agrees, so the write that follows finds it free.
int CSlotSenderDlg::ChooseSlot()
{
    QComboBox* list = SlotList();
    if (!list || list->currentIndex() < 0)
        return slotsender::kNoSlot;
    const int slot = list->currentData().toInt();
    if (slot == slotsender::kNoSlot) {
        // Relies on the list as last read, which is why FinishUpload reads it again after a write.
        const int free = slotsender::FreeSlot(m_range, m_usedSlots);
        if (free == slotsender::kNoSlot)
            MessageBox(m_ids.failedText);
        return free;
    }
    if (MessageBox(m_ids.replaceQuestion, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return slotsender::kNoSlot;
    SetProgressText(m_ids.deletingText);
    if (!RunPhoneJob([this, slot](ui::CJob&) { DeleteSlot(slot); })) {
        MessageBox(kTextDeleteFailed);
        return slotsender::kNoSlot;
    }
    return slot;
}

std::string CSlotSenderDlg::SlotName() const
{
    const std::string name = m_editName.GetWindowText();
    return name == Text(kTextNoName) ? std::string() : name;
}

void CSlotSenderDlg::ProposeName(const std::string& path)
{
    m_editName.SetWindowText(path.empty() ? std::string() : slotsender::ProposedName(path));
}

// TRUE means that the write ran to its end, not that the phone accepted it; FinishUpload then
// reads the list again. FALSE means that it did not start or that it threw.
BOOL CSlotSenderDlg::SendToSlot(const Write& write)
{
    SetProgressText(m_ids.sendingText);
    // Without a block size (no capacity read) the data would never move on.
    const unsigned blockSize = BlockSize();
    if (blockSize == 0) {
        m_lastWriteResult = GSM_E_INVALIDARG;
        MessageBox(m_ids.failedText);
        return FALSE;
    }
    // What the write's callback reports to, on the job's thread, for this write only.
    struct Transfer {
        uint64_t expected = 0;
        uint64_t done = 0;
        bool failed = false;
        bool confirmed = false;
    } transfer;
    GSM_ERROR result = GSM_E_FAIL;
    const bool ran = RunPhoneJob([&](ui::CJob& job) {
        // Capturing by reference works because transfer and job outlive the write, which ends
        // inside RunPhoneJob.
        result = write(blockSize, [&transfer, &job](GSM_IM2P_TRANSFER_STATUS status, void* data) {
            // The status decides what data points to: a start record with the total size, or a
            // block record with that block's bytes.
            switch (status) {
            case GSM_IM2P_START:
                transfer.expected = static_cast<const GSM_IM2P_STARTINFO*>(data)->size;
                transfer.done = 0;
                job.Progress(0);
                break;
            case GSM_IM2P_BLOCK:
                transfer.done += static_cast<const GSM_FS_BLOCKINFO*>(data)->byteCount;
                // After 8064 of 32256 bytes the bar stands at 250.
                job.Progress(slotsender::PerMille(transfer.done, transfer.expected));
                break;
            case GSM_IM2P_ERROR:
                transfer.failed = true;
                break;
            case GSM_IM2P_DONE:
                transfer.confirmed = true;
                break;
            }
            return true;
        });
    });
    if (!ran) {
        // Here the job threw, so result holds no answer from the phone and the job's error is kept
        // instead.
        m_lastWriteResult = m_lastJobError;
        MessageBox(m_ids.failedText);
        return FALSE;
    }
    // A refusal of the phone comes back as its own code: the failure is shown,
    // and the list is read again (an occupied slot was deleted before).
    m_lastWriteResult = result;
    // An error report counts as failure even if the write returned GSM_OK. Success is announced
    // only when the phone's final report came too.
    if (result != GSM_OK || transfer.failed)
        MessageBox(m_ids.failedText);
    else if (transfer.confirmed)
        MessageBox(kTextDone);
    return TRUE;
}

void CSlotSenderDlg::FinishUpload(BOOL written)
{
    // A dialog that is to end does not read the list again.
    if (written && !m_endWhenIdle)
        RequestPhoneList();
    // Comes after the list read, so the controls stay disabled during that job as well.
    EnableControls(TRUE);
    if (QProgressBar* bar = Progress())
        bar->setValue(0);
    SetProgressText(kTextIdle);
    UpdateButtonStatus();
    // Last, since it may end the dialog.
    EndWhenIdle();
}

void CSlotSenderDlg::SetUpButton(CPvButtonEx& button, UINT id, UINT bitmap, QColor transparent, bool bandColours)
{
    // A template without this control is accepted; the button object then stays unattached.
    if (!GetDlgItem(id) || !SubclassDlgItem(id, button))
        return;
    button.SetBitmaps(bitmap, transparent, bitmap, transparent);
    if (bandColours) {
        button.SetColor(CPvButton::BTNST_COLOR_BK_IN, kButtonHot);
        button.SetColor(CPvButton::BTNST_COLOR_BK_OUT, kButtonNormal);
        button.SetColor(CPvButton::BTNST_COLOR_BK_FOCUS, kButtonHot);
    }
}

std::string CSlotSenderDlg::AskOpenPath(const char* filter)
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QString::fromLatin1(filter));
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    // Cancelling gives an empty path, which callers take as nothing chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return ui::FromQ(dialog.selectedFiles().front());
}

std::string CSlotSenderDlg::TextOr(UINT textId, const char* fallback)
{
    std::string text = Text(textId);
    // Falls back to the built-in wording when the text resource gives nothing.
    return text.empty() ? std::string(fallback) : text;
}

QComboBox* CSlotSenderDlg::SlotList() const
{
    // May be null when the template lacks the control, so callers test it, as they do for
    // Progress.
    return Item<QComboBox>(m_ids.slotList);
}

QProgressBar* CSlotSenderDlg::Progress() const
{
    return Item<QProgressBar>(m_ids.progress);
}
