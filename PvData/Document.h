#pragma once
// The data library's document: it hands out the collections, reloads data
// kinds store by store and switches the phone's data off. There is one; the
// program's document template makes it.
#include "PvData/CallRecords.h"
#include "PvData/LoadObserver.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/PresetMsg.h"
#include "PvData/PvDataApi.h"
#include "PvData/Sms.h"
#include "PvData/Types.h"

#include <vector>

class PVDATA_API CPvDoc {
public:
    // Where the document keeps the date-format setting.
    static constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings\\COMM";
    static constexpr const char* kDateFmtName = "DateFmt";
    static constexpr int kDefaultDateFmt = 1;

    // Reads "DateFmt" and becomes the one document; the destructor writes it back.
    CPvDoc();
    ~CPvDoc();
    CPvDoc(const CPvDoc&) = delete;
    CPvDoc& operator=(const CPvDoc&) = delete;

    // The document, or null while there is none.
    static CPvDoc* GetInstance() { return _pUniqueDoc; }

    CPhonebook& Phonebook() const { return CPhonebook::Instance(); }
    CSMS& SMS() const { return CSMS::Instance(); }
    CSchedule& Schedule() const { return CSchedule::Instance(); }
    CAnniversary& Anniversary() const { return CAnniversary::Instance(); }
    CReservedCall& ReservedCall() const { return CReservedCall::Instance(); }
    CToDoList& ToDoList() const { return CToDoList::Instance(); }
    CCallRecords& CallRecords() const { return CCallRecords::Instance(); }
    CPresetMsg& PresetMsg() const { return CPresetMsg::Instance(); }

    // The PC store of each kind in the mask first (phonebook, SMS, schedule,
    // anniversary, reserved call, to-do), then the phone and SIM stores of the
    // mask (phonebook, SMS, schedule, to-do, reserved call, anniversary, call
    // records), each load reporting to the observer. The phone loads run even
    // when the mask has neither, so the call records are emptied then. Errors of
    // a load (link loss, E_ABORT) end the reload and reach the caller.
    void Reload(PVDATATYPE kinds, STORAGE stores, CLoadObserver& observer);

    // The phone's and SIM's items removed, every call record too (load states
    // stay).
    void ClearPhoneData();
    // The phone came back: nothing to read yet, but pointers handed out before
    // are no longer to be trusted.
    void Online();
    // The phone went away: its load states go to 0, the items stay.
    void Offline();

    // The listed items whose store shares a bit with the mask, in list order;
    // the collections keep ownership. Messages: plain messages and the first
    // parts of the others. Organizer: schedule, to-do, reserved call, then
    // anniversary. Call records: those of the call lists in the mask.
    void GetPhonebookData(STORAGE mask, std::vector<CPvItem*>& out) const;
    void GetMsgServiceData(STORAGE mask, std::vector<CPvItem*>& out) const;
    void GetOrganizerData(STORAGE mask, std::vector<CPvItem*>& out) const;
    void GetCallRecordsData(int callTypes, std::vector<CPvItem*>& out) const;

private:
    static CPvDoc* _pUniqueDoc;
    int m_dateFmt = kDefaultDateFmt;
};
