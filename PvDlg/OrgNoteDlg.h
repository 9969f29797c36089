#pragma once
// The schedule, anniversary and reserved-call entries: a date (with or
// without its time), its alarm, the store (PC or phone) and the texts. OK
// checks first and then saves: a new entry passes to the collection, an edit
// changes the listed entry only when the store took it. They differ in what
// their table row says; the reserved call adds its number through the hooks.
#include "PvDlg/PvDlgApi.h"

#include "PvData/Types.h"
#include "PvLib/PvDialog.h"
#include "PvLib/UTF8Edit.h"
#include "Platform/Win/OleDate.h"
#include "Resources/ControlIds.h"
#include "VLMGSMAPI/Basic.h"

#include <memory>
#include <string>

class COrganizerItem;

// What sets one kind of note dialog apart.
struct OrgNoteKind {
    UINT templateId, headerIcon;
    UINT date, alarmTime, alarmOn, alarmOff, phone, pc;
    UINT subject;             // 0: the kind keeps no subject
    UINT memo, capacity;
    bool dateOnly;            // the main picker shows the date alone
    bool checkOnlyOnline;     // the start-up memory check runs only while online
    LOADSTATE (*storageInfo)(STORAGE, ORG_STORAGE_INFO&, bool);
    std::unique_ptr<COrganizerItem> (*make)(STORAGE);
};

class PVDLG_API COrgNoteDlg : public CPvDialog {
public:
    enum OPEN_MODE { OPEN_ADD = 1, OPEN_EDIT = 2 };
    static constexpr int kSubjectLength = 50;

    void SetOpenMode(OPEN_MODE mode) { m_openMode = mode; }
    void SetStorageType(STORAGE storage) { m_storage = storage; }
    STORAGE GetStorageType();
    const COleDateTime& GetDateTime() const { return m_date; }
    const COleDateTime& GetAlarmTime() const { return m_alarmTime; }
    const COleDateTime& GetWriteTime() const { return m_writeTime; }
    bool IsAlarmOn() const { return m_alarmIndex == 0; }
    const std::string& GetMemo() const { return m_memo; }
    const std::string& GetSubject() const { return m_subject; }

    // The alarm's moment: the event's day at the alarm's hour and minute;
    // invalid when either is.
    static COleDateTime AlarmMoment(const COleDateTime& day, const COleDateTime& time);
    // Whether the phone's store has no room for a new entry (or was not
    // loaded); either is told to the user.
    static bool TellFullStore(CPvDialog& dialog, const ORG_STORAGE_INFO& info);

protected:
    COrgNoteDlg(const OrgNoteKind& kind, QWidget* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void Online() override;
    void Offline() override;

    // What a kind adds: its own controls, their values from the edited
    // entry, their limits, their check before anything is saved, and their
    // values into an entry.
    virtual void SubclassOwnControls() {}
    virtual void InitOwnFields(const COrganizerItem&) {}
    virtual void SetOwnFieldLength() {}
    virtual bool CheckOwnFields() { return true; }
    virtual void FillOwnFields(COrganizerItem&) const {}

    // The values an entry shows, copied from another of its kind.
    static void CopyValues(COrganizerItem& to, const COrganizerItem& from);

    COrganizerItem* m_pItem = nullptr;

private:
    bool IsMemoryFull();
    void OnAt();
    void SetFieldLength();
    void DisplayMaxCount();
    void ToStrings();
    void ToControls();
    void FillItem(COrganizerItem& item) const;

    const OrgNoteKind& m_kind;
    COleDateTime m_date;
    int m_alarmIndex = 0;
    COleDateTime m_alarmTime;
    COleDateTime m_writeTime;
    std::string m_memo, m_subject;
    STORAGE m_storage = STORAGE_PC;
    OPEN_MODE m_openMode = OPEN_ADD;
    CUTF8Edit m_editMemo{CALC_UTF8, 255};
    CUTF8Edit m_editSubject{CALC_UTF8, 255};
};
