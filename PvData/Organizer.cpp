// The organizer's entries and their collections: the body the four kinds share
// (the phone load slot by slot, the add with the phone's own index, the
// rewrite that the command library puts back when it fails, the delete that
// checks the entry first) and each kind's fields and commands.
#include "PvData/Organizer.h"

#include "PvData/PhoneLoad.h"
#include "PvData/PhoneSide.h"
#include "PvData/StatusText.h"

#include "Resources/TextIds.h"

#include "VLMGSMAPI/Organizer.h"

#include <mutex>

using phoneside::CodeOf;
using phoneside::IsEmptySlot;
using phoneside::PhoneChanged;

namespace {

// The phone keeps a date's day in every kind; a comparison goes by it.
bool SameDay(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

template <typename Item>
const Item& As(const CPvItem& item)
{
    return static_cast<const Item&>(item);
}

} // namespace

// ---- the items -----------------------------------------------------------------

void COrganizerItem::CopyFields(const COrganizerItem& from)
{
    m_date = from.m_date;
    m_alarmFlag = from.m_alarmFlag;
    m_alarmTime = from.m_alarmTime;
    m_memo = from.m_memo;
}

void COrganizerNoteItem::CopyFields(const COrganizerNoteItem& from)
{
    COrganizerItem::CopyFields(from);
    m_subject = from.m_subject;
}

CPvCollection& CScheduleItem::GetCollection() const
{
    return CSchedule::Instance();
}

std::unique_ptr<CPvItem> CScheduleItem::Clone(STORAGE target) const
{
    auto copy = std::make_unique<CScheduleItem>(target);
    copy->CopyFields(*this);
    return copy;
}

CPvCollection& CAnniversaryItem::GetCollection() const
{
    return CAnniversary::Instance();
}

std::unique_ptr<CPvItem> CAnniversaryItem::Clone(STORAGE target) const
{
    auto copy = std::make_unique<CAnniversaryItem>(target);
    copy->CopyFields(*this);
    return copy;
}

CPvCollection& CReservedCallItem::GetCollection() const
{
    return CReservedCall::Instance();
}

std::unique_ptr<CPvItem> CReservedCallItem::Clone(STORAGE target) const
{
    auto copy = std::make_unique<CReservedCallItem>(target);
    copy->CopyFields(*this);
    copy->m_name = m_name;
    copy->m_number = m_number;
    return copy;
}

CPvCollection& CToDoListItem::GetCollection() const
{
    return CToDoList::Instance();
}

std::unique_ptr<CPvItem> CToDoListItem::Clone(STORAGE target) const
{
    auto copy = std::make_unique<CToDoListItem>(target);
    copy->m_enable = m_enable;
    copy->m_state = m_state;
    copy->m_level = m_level;
    copy->m_untilDateState = m_untilDateState;
    copy->m_alarmFlag = m_alarmFlag;
    copy->m_untilDate = m_untilDate;
    copy->m_doneDate = m_doneDate;
    copy->m_writeDate = m_writeDate;
    copy->m_subject = m_subject;
    copy->m_memo = m_memo;
    return copy;
}

unsigned long CToDoListItem::GetFlagWord() const
{
    return (static_cast<unsigned long>(m_level) & GSM_TODO_LEVEL) | (m_enable ? GSM_TODO_ENABLE : 0)
         | (m_state ? GSM_TODO_DONE : 0) | (m_untilDateState ? GSM_TODO_UNTIL : 0);
}

void CToDoListItem::SetFlagWord(unsigned long word)
{
    m_level = static_cast<TODOLEVEL>(word & GSM_TODO_LEVEL);
    m_enable = (word & GSM_TODO_ENABLE) != 0;
    m_state = (word & GSM_TODO_DONE) != 0;
    m_untilDateState = (word & GSM_TODO_UNTIL) != 0;
}

// ---- the shared body -------------------------------------------------------------

COrganizer::COrganizer(UINT addedText, UINT savedText)
    : CPvCollection({STORAGE_PC, STORAGE_PHONE}, addedText, savedText)
{
}

bool COrganizer::LoadPhone(STORAGE storage, CLoadObserver& observer)
{
    CPhoneLoad load(*this, storage, observer);
    DWORD used = 0, total = 0;
    const bool known = GetPhoneCounts(used, total, true);
    if (!load.Begin(known, static_cast<int>(used)))
        return false;
    for (int index = 1; index <= static_cast<int>(total); ++index) {
        if (!load.NextSlot())
            break;
        std::unique_ptr<CPvItem> item;
        const GSM_ERROR code = CodeOf([&] { item = ReadEntry(index); });
        if (code == GSM_E_LINK_LOST)
            throw _gsm_error(code, "");
        if (IsEmptySlot(code))
            continue;
        if (code != GSM_OK)
            return false;
        Append(std::move(item));
        if (!load.Counted())
            return false;
    }
    load.Finish();
    return true;
}

bool COrganizer::AddToPhone(std::unique_ptr<CPvItem>& item)
{
    DWORD used = 0, total = 0;
    if (GetPhoneCounts(used, total, false) && total > 0 && used >= total)
        throw _gsm_error(PVDATA_E_ORG_FULL, "");
    FitForPhone(*item);
    // The phone chooses the index of a new entry and answers it.
    int index = 0;
    const GSM_ERROR code = CodeOf([&] { WriteEntry(0, *item, index); });
    // A full list reaches the caller as full, whether the cached count knew it or not.
    if (code == GSM_E_LINK_LOST || code == PVDATA_E_PB_FULL || code == PVDATA_E_ORG_FULL)
        throw _gsm_error(code, "");
    if (code == GSM_E_INVALIDARG)
        PvDataMessageBox(textid::IDS_PHONE_TEXT_REFUSED, MB_OK);
    if (code != GSM_OK)
        return false;
    TakeStoreID(*item, index);
    Append(std::move(item));
    SetStatusText(AddedText());
    return true;
}

bool COrganizer::SaveToPhone(CPvItem& item)
{
    const int id = static_cast<int>(item.PeekID());
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    GSM_ERROR code = CodeOf([&] { ReadEntry(id); });
    if (IsEmptySlot(code))
        PhoneChanged();
    if (code != GSM_OK)
        return false;

    // The command deletes the old entry and writes the new one; when the write
    // fails it puts the old entry back and says where.
    int index = id;
    code = CodeOf([&] { WriteEntry(id, item, index); });
    if (code == GSM_E_ORG_ENTRY_LOST) {
        PvDataMessageBox(textid::IDS_PB_ENTRY_LOST, MB_OK | MB_ICONERROR);
        throw _gsm_error(PVDATA_E_ENTRY_LOST, "");
    }
    if (index != id)
        TakeStoreID(item, index);
    if (code == GSM_E_INVALIDARG)
        PvDataMessageBox(textid::IDS_PHONE_TEXT_REFUSED, MB_OK);
    if (code != GSM_OK)
        return false;
    SetStatusText(SavedText());
    return true;
}

bool COrganizer::DeleteFromPhone(CPvItem& item)
{
    const int id = static_cast<int>(item.PeekID());
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    std::unique_ptr<CPvItem> read;
    const GSM_ERROR code = CodeOf([&] { read = ReadEntry(id); });
    // Only the entry the list shows is deleted, never one that took its place.
    if (IsEmptySlot(code) || (code == GSM_OK && !SameEntry(item, *read)))
        PhoneChanged();
    if (code != GSM_OK)
        return false;
    if (CodeOf([&] { DeleteEntry(id); }) != GSM_OK)
        return false;
    Unlink(&item);
    return true;
}

// ---- schedule --------------------------------------------------------------------

CSchedule::CSchedule()
    : COrganizer(textid::IDS_SCHEDULE_ADDED, textid::IDS_SCHEDULE_SAVED)
{
}

CSchedule& CSchedule::Instance()
{
    static CSchedule instance;
    return instance;
}

bool CSchedule::GetPhoneCounts(DWORD& used, DWORD& total, bool refresh) const
{
    ORG_STORAGE_INFO info{0, 0, 0};
    const bool known = VLMGSM_GetSchStorageInfo(info, refresh);
    used = info.used;
    total = info.total;
    return known;
}

bool CSchedule::Accepts(const CPvItem& item) const
{
    return dynamic_cast<const CScheduleItem*>(&item) != nullptr;
}

std::unique_ptr<CPvItem> CSchedule::ReadEntry(int index)
{
    auto item = std::make_unique<CScheduleItem>(STORAGE_PHONE, index);
    COleDateTime date, alarm;
    int flag = 0;
    std::string text;
    CGSMSchedule().ReadSchedule(index, date, &flag, alarm, text);
    item->SetDate(date);
    item->SetAlarmFlag(flag != 0);
    item->SetAlarmTime(alarm);
    item->SetMemo(text);
    return item;
}

void CSchedule::WriteEntry(int oldIndex, const CPvItem& item, int& newIndex)
{
    const auto& e = As<CScheduleItem>(item);
    CGSMSchedule().WriteSchedule(oldIndex, e.GetDate(), e.GetAlarmFlag() ? 1 : 0, e.GetAlarmTime(), e.GetMemo(),
                                 newIndex);
}

void CSchedule::DeleteEntry(int index)
{
    CGSMSchedule().DeleteSchedule(index);
}

bool CSchedule::SameEntry(const CPvItem& listed, const CPvItem& read) const
{
    const auto& a = As<CScheduleItem>(listed);
    const auto& b = As<CScheduleItem>(read);
    return a.GetMemo() == b.GetMemo() && SameDay(a.GetDate(), b.GetDate()) && a.GetAlarmFlag() == b.GetAlarmFlag();
}

void CSchedule::FitForPhone(CPvItem& item) const
{
    static_cast<CScheduleItem&>(item).SetSubject({});
}

// ---- anniversary -------------------------------------------------------------------

CAnniversary::CAnniversary()
    : COrganizer(textid::IDS_ANNIVERSARY_ADDED, textid::IDS_ANNIVERSARY_SAVED)
{
}

CAnniversary& CAnniversary::Instance()
{
    static CAnniversary instance;
    return instance;
}

bool CAnniversary::GetPhoneCounts(DWORD& used, DWORD& total, bool refresh) const
{
    ORG_STORAGE_INFO info{0, 0, 0};
    const bool known = VLMGSM_GetAnnStorageInfo(info, refresh);
    used = info.used;
    total = info.total;
    return known;
}

bool CAnniversary::Accepts(const CPvItem& item) const
{
    return dynamic_cast<const CAnniversaryItem*>(&item) != nullptr;
}

std::unique_ptr<CPvItem> CAnniversary::ReadEntry(int index)
{
    auto item = std::make_unique<CAnniversaryItem>(STORAGE_PHONE, index);
    COleDateTime date, alarm;
    int flag = 0;
    std::string text;
    CGSMAnniversary().ReadAnniversary(index, date, &flag, alarm, text);
    item->SetDate(date);
    item->SetAlarmFlag(flag != 0);
    item->SetAlarmTime(alarm);
    item->SetMemo(text);
    return item;
}

void CAnniversary::WriteEntry(int oldIndex, const CPvItem& item, int& newIndex)
{
    const auto& e = As<CAnniversaryItem>(item);
    CGSMAnniversary().WriteAnniversary(oldIndex, e.GetDate(), e.GetAlarmFlag() ? 1 : 0, e.GetAlarmTime(),
                                       e.GetMemo(), newIndex);
}

void CAnniversary::DeleteEntry(int index)
{
    CGSMAnniversary().DeleteAnniversary(index);
}

bool CAnniversary::SameEntry(const CPvItem& listed, const CPvItem& read) const
{
    const auto& a = As<CAnniversaryItem>(listed);
    const auto& b = As<CAnniversaryItem>(read);
    return a.GetMemo() == b.GetMemo() && SameDay(a.GetDate(), b.GetDate()) && a.GetAlarmFlag() == b.GetAlarmFlag();
}

void CAnniversary::FitForPhone(CPvItem& item) const
{
    static_cast<CAnniversaryItem&>(item).SetSubject({});
}

// ---- reserved call -----------------------------------------------------------------

CReservedCall::CReservedCall()
    : COrganizer(textid::IDS_RESERVED_CALL_ADDED, textid::IDS_RESERVED_CALL_SAVED)
{
}

CReservedCall& CReservedCall::Instance()
{
    static CReservedCall instance;
    return instance;
}

bool CReservedCall::GetPhoneCounts(DWORD& used, DWORD& total, bool refresh) const
{
    RVC_STORAGE_INFO info{0, 0, 0, 0, 0};
    const bool known = VLMGSM_GetRvcStorageInfo(info, refresh);
    used = info.value1;
    total = info.value2;
    return known;
}

bool CReservedCall::Accepts(const CPvItem& item) const
{
    return dynamic_cast<const CReservedCallItem*>(&item) != nullptr;
}

std::unique_ptr<CPvItem> CReservedCall::ReadEntry(int index)
{
    auto item = std::make_unique<CReservedCallItem>(STORAGE_PHONE, index);
    COleDateTime date, alarm;
    int flag = 0;
    std::string number, name, memo;
    CGSMReservedCall().ReadReservedCall(index, date, &flag, alarm, number, name, memo);
    item->SetDate(date);
    item->SetAlarmFlag(flag != 0);
    item->SetAlarmTime(alarm);
    item->SetPhone(CTelephone(number));
    item->SetName(name);
    item->SetMemo(memo);
    return item;
}

void CReservedCall::WriteEntry(int oldIndex, const CPvItem& item, int& newIndex)
{
    const auto& e = As<CReservedCallItem>(item);
    CGSMReservedCall().WriteReservedCall(oldIndex, e.GetDate(), e.GetAlarmFlag() ? 1 : 0, e.GetAlarmTime(),
                                         e.GetPhone(), e.GetName(), e.GetMemo(), newIndex);
}

void CReservedCall::DeleteEntry(int index)
{
    CGSMReservedCall().DeleteReservedCall(index);
}

bool CReservedCall::SameEntry(const CPvItem& listed, const CPvItem& read) const
{
    const auto& a = As<CReservedCallItem>(listed);
    const auto& b = As<CReservedCallItem>(read);
    return a.GetMemo() == b.GetMemo() && a.GetName() == b.GetName() && a.GetPhone() == b.GetPhone()
        && SameDay(a.GetDate(), b.GetDate());
}

// ---- to-do ---------------------------------------------------------------------------

CToDoList::CToDoList()
    : COrganizer(textid::IDS_TODO_ADDED, textid::IDS_TODO_SAVED)
{
}

CToDoList& CToDoList::Instance()
{
    static CToDoList instance;
    return instance;
}

bool CToDoList::GetPhoneCounts(DWORD& used, DWORD& total, bool refresh) const
{
    ORG_STORAGE_INFO info{0, 0, 0};
    const bool known = VLMGSM_GetTdlStorageInfo(info, refresh);
    used = info.used;
    total = info.total;
    return known;
}

bool CToDoList::Accepts(const CPvItem& item) const
{
    return dynamic_cast<const CToDoListItem*>(&item) != nullptr;
}

std::unique_ptr<CPvItem> CToDoList::ReadEntry(int index)
{
    auto item = std::make_unique<CToDoListItem>(STORAGE_PHONE, index);
    unsigned long flags = 0;
    int alarm = 0;
    COleDateTime until, done, written;
    std::string text;
    CGSMToDoList().ReadToDoList(static_cast<unsigned>(index), &flags, &alarm, until, done, written, text);
    item->SetFlagWord(flags);
    item->SetAlarmFlag(alarm != 0);
    item->SetUntilDate(until);
    item->SetDoneDate(done);
    item->SetWriteDate(written);
    item->SetMemo(text);
    return item;
}

void CToDoList::WriteEntry(int oldIndex, const CPvItem& item, int& newIndex)
{
    const auto& e = As<CToDoListItem>(item);
    CGSMToDoList().WriteToDoList(static_cast<unsigned>(oldIndex), e.GetFlagWord(), e.GetAlarmFlag() ? 1 : 0,
                                 e.GetUntilDate(), e.GetDoneDate(), e.GetWriteDate(), e.GetMemo(), newIndex);
}

void CToDoList::DeleteEntry(int index)
{
    CGSMToDoList().DeleteToDoList(index);
}

bool CToDoList::SameEntry(const CPvItem& listed, const CPvItem& read) const
{
    const auto& a = As<CToDoListItem>(listed);
    const auto& b = As<CToDoListItem>(read);
    return a.GetMemo() == b.GetMemo() && SameDay(a.GetWriteDate(), b.GetWriteDate());
}

void CToDoList::FitForPhone(CPvItem& item) const
{
    static_cast<CToDoListItem&>(item).SetSubject({});
}
