#pragma once
// The organizer's four kinds of entries (schedule, anniversary, reserved call,
// to-do) of the PC store and the phone memory, and their collections, which
// share one body and differ only in the kind's fields and commands.
#include "PvData/Collection.h"
#include "PvData/PvDataApi.h"
#include "PvData/Telephone.h"

#include "Platform/Win/OleDate.h"
#include "VLMGSMAPI/Basic.h"

#include <string>

// What the dated kinds share: a date, an alarm and the memo (the one text the
// phone keeps of an entry).
class PVDATA_API COrganizerItem : public CPvItem {
public:
    const COleDateTime& GetDate() const { return m_date; }
    void SetDate(const COleDateTime& date) { m_date = date; }
    bool GetAlarmFlag() const { return m_alarmFlag; }
    void SetAlarmFlag(bool flag) { m_alarmFlag = flag; }
    const COleDateTime& GetAlarmTime() const { return m_alarmTime; }
    void SetAlarmTime(const COleDateTime& time) { m_alarmTime = time; }
    const std::string& GetMemo() const { return m_memo; }
    void SetMemo(const std::string& memo) { m_memo = memo; }

protected:
    using CPvItem::CPvItem;
    void CopyFields(const COrganizerItem& from);

private:
    COleDateTime m_date;
    bool m_alarmFlag = false;
    COleDateTime m_alarmTime;
    std::string m_memo;
};

// A dated entry with a subject of its own, which only the PC store keeps.
class PVDATA_API COrganizerNoteItem : public COrganizerItem {
public:
    const std::string& GetSubject() const { return m_subject; }
    void SetSubject(const std::string& subject) { m_subject = subject; }

protected:
    using COrganizerItem::COrganizerItem;
    void CopyFields(const COrganizerNoteItem& from);

private:
    std::string m_subject;
};

class PVDATA_API CScheduleItem : public COrganizerNoteItem {
public:
    explicit CScheduleItem(STORAGE storage, long id = -1) : COrganizerNoteItem(storage, id) {}
    PVDATATYPE GetKind() const override { return PVDATA_SCHEDULE; }
    CPvCollection& GetCollection() const override;

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;
};

class PVDATA_API CAnniversaryItem : public COrganizerNoteItem {
public:
    explicit CAnniversaryItem(STORAGE storage, long id = -1) : COrganizerNoteItem(storage, id) {}
    PVDATATYPE GetKind() const override { return PVDATA_ANNIVERSARY; }
    CPvCollection& GetCollection() const override;

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;
};

class PVDATA_API CReservedCallItem : public COrganizerItem {
public:
    explicit CReservedCallItem(STORAGE storage, long id = -1) : COrganizerItem(storage, id) {}
    PVDATATYPE GetKind() const override { return PVDATA_RESERVEDCALL; }
    CPvCollection& GetCollection() const override;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const CTelephone& GetPhone() const { return m_number; }
    void SetPhone(const CTelephone& number) { m_number = number; }

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;

private:
    std::string m_name;
    CTelephone m_number;
};

class PVDATA_API CToDoListItem : public CPvItem {
public:
    explicit CToDoListItem(STORAGE storage, long id = -1) : CPvItem(storage, id) {}
    PVDATATYPE GetKind() const override { return PVDATA_TODO; }
    CPvCollection& GetCollection() const override;

    bool GetEnable() const { return m_enable; }
    void SetEnable(bool enable) { m_enable = enable; }
    bool GetState() const { return m_state; }
    void SetState(bool state) { m_state = state; }
    TODOLEVEL GetLevel() const { return m_level; }
    void SetLevel(TODOLEVEL level) { m_level = level; }
    bool GetUntilDateState() const { return m_untilDateState; }
    void SetUntilDateState(bool state) { m_untilDateState = state; }
    bool GetAlarmFlag() const { return m_alarmFlag; }
    void SetAlarmFlag(bool flag) { m_alarmFlag = flag; }
    const COleDateTime& GetUntilDate() const { return m_untilDate; }
    void SetUntilDate(const COleDateTime& date) { m_untilDate = date; }
    const COleDateTime& GetDoneDate() const { return m_doneDate; }
    void SetDoneDate(const COleDateTime& date) { m_doneDate = date; }
    const COleDateTime& GetWriteDate() const { return m_writeDate; }
    void SetWriteDate(const COleDateTime& date) { m_writeDate = date; }
    const std::string& GetSubject() const { return m_subject; }
    void SetSubject(const std::string& subject) { m_subject = subject; }
    const std::string& GetMemo() const { return m_memo; }
    void SetMemo(const std::string& memo) { m_memo = memo; }

    // The phone's flag word: level in the low two bits, enable 4, state 8,
    // until-date flag 0x10.
    unsigned long GetFlagWord() const;
    void SetFlagWord(unsigned long word);

protected:
    std::unique_ptr<CPvItem> Clone(STORAGE target) const override;

private:
    bool m_enable = false;
    bool m_state = false;
    TODOLEVEL m_level = TODOLEVEL_0;
    bool m_untilDateState = false;
    bool m_alarmFlag = false;
    COleDateTime m_untilDate;
    COleDateTime m_doneDate;
    COleDateTime m_writeDate;
    std::string m_subject;
    std::string m_memo;
};

// What sets one organizer kind apart: its class, texts, counts and commands
// (one table entry per kind, in Organizer.cpp).
struct OrganizerKind;

// The body the four organizer collections share: a PC and a phone side, the
// phone read slot by slot, adds that let the phone choose the index, rewrites
// that the command library puts back when they fail, and deletes that check the
// entry first. The kinds differ only by their table entry.
class PVDATA_API COrganizer : public CPvCollection {
public:
    PVDATATYPE GetKind() const override;
    // The phone's used count and capacity; false when the phone did not answer.
    bool GetPhoneCounts(DWORD& used, DWORD& total, bool refresh) const;

protected:
    explicit COrganizer(const OrganizerKind& kind);

    bool Accepts(const CPvItem& item) const override;
    bool LoadPhone(STORAGE storage, CLoadObserver& observer) override;
    bool AddToPhone(std::unique_ptr<CPvItem>& item) override;
    bool SaveToPhone(CPvItem& item) override;
    bool DeleteFromPhone(CPvItem& item) override;

private:
    const OrganizerKind& m_kind;
};

class PVDATA_API CSchedule : public COrganizer {
public:
    static CSchedule& Instance();

private:
    CSchedule();
};

class PVDATA_API CAnniversary : public COrganizer {
public:
    static CAnniversary& Instance();

private:
    CAnniversary();
};

class PVDATA_API CReservedCall : public COrganizer {
public:
    static CReservedCall& Instance();

private:
    CReservedCall();
};

class PVDATA_API CToDoList : public COrganizer {
public:
    static CToDoList& Instance();

private:
    CToDoList();
};
