#pragma once
// What the image and the melody sender's dialogs share: the slot list read
// from the phone, the name edit with its placeholder, the status line and the
// per-mille progress, the slot an upload goes to (asked and deleted first when
// it is occupied) and the write with its result. Every phone exchange runs on
// the job runner's thread, never on the GUI thread; the write's callback
// reports to a context that lives for that one write.
// Compiled into both libraries, like SlotSender.cpp.
#include "PvImgToPhn/PvImgToPhnApi.h"
#include "PvImgToPhn/SlotSender.h"

#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "PvLib/PvExcludeEdit.h"
#include "VLMGSMAPI/Slots.h"
#include "Platform/Ui/JobRunner.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QProgressBar;

// The ids and texts that set the two senders apart.
struct SlotSenderIds {
    UINT path;            // the path edit
    UINT name;            // the name edit
    UINT slotList;          // the slot list
    UINT status;          // the status line
    UINT progress;        // the progress bar
    UINT upload;          // the Upload button
    UINT replaceQuestion; // asked before an occupied slot is replaced
    UINT deletingText;    // status while the occupied slot is deleted
    UINT sendingText;     // status while the data go
    UINT failedText;      // the write failed
    std::vector<UINT> busyControls; // disabled while an upload runs
};

class PVIMGTOPHN_API CSlotSenderDlg : public CPvDialog {
public:
    CSlotSenderDlg(UINT templateId, UINT headerIcon, SlotSenderIds ids, QWidget* parent);
    ~CSlotSenderDlg() override;

    // What the last write returned or threw (GSM_OK before any).
    GSM_ERROR GetLastWriteResult() const { return m_lastWriteResult; }
    // The slot list has been read from the phone since the dialog opened.
    bool HasSlotList() const { return m_slotListRead; }

protected:
    // The phone side, run on the job runner's thread; each throws _gsm_error.
    // The capacity is kept by the derived dialog (its own record).
    virtual slotsender::SlotRange ReadCapacity() = 0;
    virtual std::string ReadSlotName(int slot) = 0;
    virtual void DeleteSlot(int slot) = 0;
    // The block size of the capacity read last.
    virtual unsigned BlockSize() const = 0;
    // A file is open for sending.
    virtual bool HasOpenFile() const = 0;

    BOOL OnInitDialog() override;
    void Online() override;
    void Offline() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Reads the capacity and the used slots and fills the slot list; FALSE
    // (the list as it was) when the phone did not answer them.
    BOOL RequestPhoneList();
    // Upload enabled while online, with a file open and the slot list read.
    virtual void UpdateButtonStatus();
    void EnableControls(BOOL enable);
    void SetProgressText(UINT textId);

    // The slot the selected row names. An occupied one is asked about and
    // deleted first (status deletingText); the new-slot row gives the lowest
    // free slot. kNoSlot when nothing is to be written.
    int ChooseSlot();
    // The name edit's text, or empty while it shows the placeholder.
    std::string SlotName() const;
    // Proposes the name of a file (or empties the edit for an empty path).
    void ProposeName(const std::string& path);

    using Write = std::function<GSM_ERROR(unsigned blockSize, const GSM_IM2P_CALLBACK& callback)>;
    // Status sendingText, then the write on the job runner's thread with the
    // progress shown; a failure shows failedText, the phone's confirmation
    // the done text. FALSE when the write threw or could not start (the list
    // is then not read again).
    BOOL SendToSlot(const Write& write);
    // The end of every upload: the controls back, the progress reset, the
    // idle status, and the end the frame asked for meanwhile.
    void FinishUpload(BOOL written);

    // A file to open, from the file dialog with the filter; empty for none.
    std::string AskOpenPath(const char* filter);
    // The text of the id, or the fallback when the language library has none.
    static std::string TextOr(UINT textId, const char* fallback);

    // Wraps the button of `id` in `button` with the senders' look.
    void SetUpButton(CPvButtonEx& button, UINT id, UINT bitmap, QColor transparent, bool bandColours);

    QComboBox* SlotList() const;
    QProgressBar* Progress() const;

    SlotSenderIds m_ids;
    CPvExcludeEdit m_editName;
    CPvButtonEx m_btnUpload;
    CPvButtonEx m_btnClose;
    bool m_busy = false;   // a phone job runs

private:
    // Runs phone work on the job runner's thread with the wait cursor, its
    // reports shown in the progress bar; false when it threw (the code in
    // m_lastJobError).
    bool RunPhoneJob(const std::function<void(ui::CJob&)>& work);
    void ReadSlotsWhenOnline();
    void EndWhenIdle();

    std::vector<slotsender::SlotEntry> m_usedSlots;
    slotsender::SlotRange m_range;
    bool m_slotListRead = false;
    bool m_endWhenIdle = false;
    GSM_ERROR m_lastWriteResult = GSM_OK;
    GSM_ERROR m_lastJobError = GSM_OK;
};
