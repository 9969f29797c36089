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
    // Leaves the time of day out: 2 May 09:00 and 2 May 17:30 count as the same day.
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

// An unchecked downcast. The item must already be of the kind's class, which is what the accepts
// entry of the table tests.
template <typename Item>
const Item& As(const CPvItem& item)
{
    return static_cast<const Item&>(item);
}

} // namespace

// ---- the items -----------------------------------------------------------------

void COrganizerItem::CopyFields(const COrganizerItem& from)
{
    // Copies the content only. The storage and the id stay those of the receiving item, because a
    // copy belongs to another place.
    m_date = from.m_date;
    m_alarmFlag = from.m_alarmFlag;
    m_alarmTime = from.m_alarmTime;
    m_memo = from.m_memo;
}

void COrganizerNoteItem::CopyFields(const COrganizerNoteItem& from)
{
    // The base has to be named: a plain CopyFields call would find this same method again and
    // never end.
    COrganizerItem::CopyFields(from);
    m_subject = from.m_subject;
}

CPvCollection& CScheduleItem::GetCollection() const
{
    return CSchedule::Instance();
}

// The copy is built for the target side with the default id of -1, and gets a real one only when a
// store takes it in. The subject is copied even for a phone target; AddToPhone drops it later
// through fit.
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
    // CopyFields covers only what the base class holds, so this class's own members are copied one
    // by one, and a new member needs a line here too.
    copy->m_name = m_name;
    copy->m_number = m_number;
    return copy;
}

CPvCollection& CToDoListItem::GetCollection() const
{
    return CToDoList::Instance();
}

// To-do items derive straight from CPvItem and have no CopyFields to lean on. A member missing
// from this list would silently fall back to its default in every copy.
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

// Packs level and flags into one word. Level 2, enabled, not done and with an until date gives 2 |
// 4 | 0 | 0x10 = 0x16. The alarm flag is not part of it and travels as an argument of its own.
unsigned long CToDoListItem::GetFlagWord() const
{
    return (static_cast<unsigned long>(m_level) & GSM_TODO_LEVEL) | (m_enable ? GSM_TODO_ENABLE : 0)
         | (m_state ? GSM_TODO_DONE : 0) | (m_untilDateState ? GSM_TODO_UNTIL : 0);
}

// The reverse of GetFlagWord: 0x0D = 1 | 4 | 8 gives level 1, enabled, done and no until date.
// Other bits are not kept, so they are gone when the word is built again.
void CToDoListItem::SetFlagWord(unsigned long word)
{
    m_level = static_cast<TODOLEVEL>(word & GSM_TODO_LEVEL);
    m_enable = (word & GSM_TODO_ENABLE) != 0;
    m_state = (word & GSM_TODO_DONE) != 0;
    m_untilDateState = (word & GSM_TODO_UNTIL) != 0;
}

// ---- each kind's fields on the phone ------------------------------------------------

namespace {

// Schedule and anniversary entries: date, alarm and the text, which is the memo.
// The phone has no place for the subject.
template <typename Item, typename Command>
struct NoteKind {
    // The slot's index becomes the item's id, which later rewrites and deletes use to address the
    // phone. There is no error result here: the callers wrap the call in ReadSlot or CodeOf, which
    // turn a failure into a slot state or a code.
    static std::unique_ptr<CPvItem> Read(int index)
    {
        auto item = std::make_unique<Item>(STORAGE_PHONE, index);
        COleDateTime date, alarm;
        int flag = 0;
        std::string text;
        Command::Read(index, date, &flag, alarm, text);
        item->SetDate(date);
        item->SetAlarmFlag(flag != 0);
        item->SetAlarmTime(alarm);
        item->SetMemo(text);
        return item;
    }
    static void Write(int oldIndex, const CPvItem& item, int& newIndex)
    {
        const auto& e = As<Item>(item);
        Command::Write(oldIndex, e.GetDate(), e.GetAlarmFlag() ? 1 : 0, e.GetAlarmTime(), e.GetMemo(), newIndex);
    }
    // The alarm time is not compared, so an entry whose alarm was only moved to another hour still
    // counts as the listed one.
    static bool Same(const CPvItem& listed, const CPvItem& read)
    {
        const auto& a = As<Item>(listed);
        const auto& b = As<Item>(read);
        return a.GetMemo() == b.GetMemo() && SameDay(a.GetDate(), b.GetDate()) && a.GetAlarmFlag() == b.GetAlarmFlag();
    }
    // Empties the subject so that the new list entry looks as it would after the next load, where
    // Read leaves the subject unset.
    static void Fit(CPvItem& item) { static_cast<Item&>(item).SetSubject({}); }
};

// Gives the library's schedule calls the plain names that NoteKind and NoteEntry expect. The
// signatures must match those of AnniversaryCommands, since one template is compiled against both.
struct ScheduleCommands {
    static void Read(int index, COleDateTime& date, int* flag, COleDateTime& alarm, std::string& text)
    {
        CGSMSchedule().ReadSchedule(index, date, flag, alarm, text);
    }
    static void Write(int oldIndex, const COleDateTime& date, int flag, const COleDateTime& alarm,
                      const std::string& text, int& newIndex)
    {
        CGSMSchedule().WriteSchedule(oldIndex, date, flag, alarm, text, newIndex);
    }
    static void Delete(int index) { CGSMSchedule().DeleteSchedule(index); }
    static bool Counts(DWORD& used, DWORD& total, bool refresh)
    {
        // Zeroed first, so that used and total get defined values even when the query fails and
        // fills nothing in.
        ORG_STORAGE_INFO info{0, 0, 0};
        const bool known = VLMGSM_GetSchStorageInfo(info, refresh);
        used = info.used;
        total = info.total;
        return known;
    }
};

struct AnniversaryCommands {
    static void Read(int index, COleDateTime& date, int* flag, COleDateTime& alarm, std::string& text)
    {
        CGSMAnniversary().ReadAnniversary(index, date, flag, alarm, text);
    }
    static void Write(int oldIndex, const COleDateTime& date, int flag, const COleDateTime& alarm,
                      const std::string& text, int& newIndex)
    {
        CGSMAnniversary().WriteAnniversary(oldIndex, date, flag, alarm, text, newIndex);
    }
    static void Delete(int index) { CGSMAnniversary().DeleteAnniversary(index); }
    static bool Counts(DWORD& used, DWORD& total, bool refresh)
    {
        ORG_STORAGE_INFO info{0, 0, 0};
        const bool known = VLMGSM_GetAnnStorageInfo(info, refresh);
        used = info.used;
        total = info.total;
        return known;
    }
};

// Reserved calls: date, alarm, number (through the filter), name and memo.
struct ReservedCallKind {
    static std::unique_ptr<CPvItem> Read(int index)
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
    static void Write(int oldIndex, const CPvItem& item, int& newIndex)
    {
        const auto& e = As<CReservedCallItem>(item);
        CGSMReservedCall().WriteReservedCall(oldIndex, e.GetDate(), e.GetAlarmFlag() ? 1 : 0, e.GetAlarmTime(),
                                             e.GetPhone(), e.GetName(), e.GetMemo(), newIndex);
    }
    static void Delete(int index) { CGSMReservedCall().DeleteReservedCall(index); }
    // Name and number are compared as well as memo and day. The alarm is left out, so a changed
    // alarm alone does not make it another entry.
    static bool Same(const CPvItem& listed, const CPvItem& read)
    {
        const auto& a = As<CReservedCallItem>(listed);
        const auto& b = As<CReservedCallItem>(read);
        return a.GetMemo() == b.GetMemo() && a.GetName() == b.GetName() && a.GetPhone() == b.GetPhone()
            && SameDay(a.GetDate(), b.GetDate());
    }
    static bool Counts(DWORD& used, DWORD& total, bool refresh)
    {
        // The used count and the capacity are the first two of this structure's five values; the
        // others are not read.
        RVC_STORAGE_INFO info{0, 0, 0, 0, 0};
        const bool known = VLMGSM_GetRvcStorageInfo(info, refresh);
        used = info.value1;
        total = info.value2;
        return known;
    }
    // Nothing to drop, as Write passes every field of a reserved call. The function must still
    // exist, because AddToPhone calls the table's fit without testing it for null.
    static void Fit(CPvItem&) {}
};

// To-do entries: the flag word, the alarm, the three dates and the text (the
// memo); the phone has no place for the subject.
struct ToDoKind {
    static std::unique_ptr<CPvItem> Read(int index)
    {
        auto item = std::make_unique<CToDoListItem>(STORAGE_PHONE, index);
        unsigned long flags = 0;
        int alarm = 0;
        COleDateTime until, done, written;
        std::string text;
        CGSMToDoList().ReadToDoList(static_cast<unsigned>(index), &flags, &alarm, until, done, written, text);
        // One word sets level, enable, done and until-date flag together; the alarm flag comes
        // separately from the phone and is set on its own.
        item->SetFlagWord(flags);
        item->SetAlarmFlag(alarm != 0);
        item->SetUntilDate(until);
        item->SetDoneDate(done);
        item->SetWriteDate(written);
        item->SetMemo(text);
        return item;
    }
    static void Write(int oldIndex, const CPvItem& item, int& newIndex)
    {
        const auto& e = As<CToDoListItem>(item);
        CGSMToDoList().WriteToDoList(static_cast<unsigned>(oldIndex), e.GetFlagWord(), e.GetAlarmFlag() ? 1 : 0,
                                     e.GetUntilDate(), e.GetDoneDate(), e.GetWriteDate(), e.GetMemo(), newIndex);
    }
    static void Delete(int index) { CGSMToDoList().DeleteToDoList(index); }
    // Goes by the text and the day of writing only. An entry that was ticked as done or given
    // another level on the phone since the load is still recognised as the same.
    static bool Same(const CPvItem& listed, const CPvItem& read)
    {
        const auto& a = As<CToDoListItem>(listed);
        const auto& b = As<CToDoListItem>(read);
        return a.GetMemo() == b.GetMemo() && SameDay(a.GetWriteDate(), b.GetWriteDate());
    }
    static bool Counts(DWORD& used, DWORD& total, bool refresh)
    {
        ORG_STORAGE_INFO info{0, 0, 0};
        const bool known = VLMGSM_GetTdlStorageInfo(info, refresh);
        used = info.used;
        total = info.total;
        return known;
    }
    static void Fit(CPvItem& item) { static_cast<CToDoListItem&>(item).SetSubject({}); }
};

// Its address serves as the accepts entry of the table. The cast goes by the object's real class
// and not by what GetKind answers.
template <typename Item>
bool IsA(const CPvItem& item)
{
    return dynamic_cast<const Item*>(&item) != nullptr;
}

} // namespace

// The functions and texts of one kind, which COrganizer's shared methods call in place of virtual
// methods. NoteEntry fills it by position, so a member added or moved here must be added or moved
// there as well.
struct OrganizerKind {
    PVDATATYPE kind;
    UINT addedText;
    UINT savedText;
    bool (*accepts)(const CPvItem&);
    bool (*counts)(DWORD& used, DWORD& total, bool refresh);
    std::unique_ptr<CPvItem> (*read)(int index);
    // A new entry with oldIndex 0; a rewrite otherwise (Organizer.h of the phone library).
    void (*write)(int oldIndex, const CPvItem& item, int& newIndex);
    void (*remove)(int index);
    // Whether the entry read is still the listed one, by what the phone keeps of it.
    bool (*same)(const CPvItem& listed, const CPvItem& read);
    // Drops from a new phone entry what the phone cannot hold.
    void (*fit)(CPvItem& item);
};

namespace {

// Kind brings the field functions, Commands the counts and the delete. The compiler catches most
// members put in the wrong place, but added and saved are both UINT and could be swapped
// unnoticed.
template <typename Kind, typename Commands>
constexpr OrganizerKind NoteEntry(PVDATATYPE kind, UINT added, UINT saved, bool (*accepts)(const CPvItem&))
{
    return {kind, added, saved, accepts, Commands::Counts, Kind::Read, Kind::Write, Commands::Delete, Kind::Same,
            Kind::Fit};
}

// The collections keep a reference to these entries and not a copy, so the entries have to live as
// long as the program does.
const OrganizerKind kSchedule = NoteEntry<NoteKind<CScheduleItem, ScheduleCommands>, ScheduleCommands>(
    PVDATA_SCHEDULE, textid::IDS_SCHEDULE_ADDED, textid::IDS_SCHEDULE_SAVED, IsA<CScheduleItem>);
const OrganizerKind kAnniversary = NoteEntry<NoteKind<CAnniversaryItem, AnniversaryCommands>, AnniversaryCommands>(
    PVDATA_ANNIVERSARY, textid::IDS_ANNIVERSARY_ADDED, textid::IDS_ANNIVERSARY_SAVED, IsA<CAnniversaryItem>);
const OrganizerKind kReservedCall = NoteEntry<ReservedCallKind, ReservedCallKind>(
    PVDATA_RESERVEDCALL, textid::IDS_RESERVED_CALL_ADDED, textid::IDS_RESERVED_CALL_SAVED, IsA<CReservedCallItem>);
const OrganizerKind kToDo = NoteEntry<ToDoKind, ToDoKind>(PVDATA_TODO, textid::IDS_TODO_ADDED, textid::IDS_TODO_SAVED,
                                                          IsA<CToDoListItem>);

} // namespace

// ---- the shared body -------------------------------------------------------------

COrganizer::COrganizer(const OrganizerKind& kind)
    : CPvCollection({STORAGE_PC, STORAGE_PHONE}, kind.addedText, kind.savedText)
    , m_kind(kind)
{
}

PVDATATYPE COrganizer::GetKind() const
{
    return m_kind.kind;
}

bool COrganizer::GetPhoneCounts(DWORD& used, DWORD& total, bool refresh) const
{
    return m_kind.counts(used, total, refresh);
}

bool COrganizer::Accepts(const CPvItem& item) const
{
    return m_kind.accepts(item);
}

// Walks the phone's slots and appends an item for each filled one. A stop from NextSlot still
// reaches Finish and counts as success; a refusal by Begin or Counted, or a slot that cannot be
// read, returns false without Finish, and the items appended so far stay.
bool COrganizer::LoadPhone(STORAGE storage, CLoadObserver& observer)
{
    CPhoneLoad load(*this, storage, observer);
    DWORD used = 0, total = 0;
    // Asks with refresh on, since a load should go by the phone's present state and not by counts
    // remembered from before.
    const bool known = GetPhoneCounts(used, total, true);
    if (!load.Begin(known, static_cast<int>(used)))
        return false;
    // Slots count from 1, as 0 means a new entry in a write. The loop is bounded by the capacity
    // and not by the used count because entries can have gaps between them: with three entries in
    // slots 1, 2 and 7, stopping at 3 would miss the last.
    for (int index = 1; index <= static_cast<int>(total); ++index) {
        if (!load.NextSlot())
            break;
        std::unique_ptr<CPvItem> item;
        // The lambda fills item only when the read succeeds, so item may be used only after both
        // Empty and Failed are ruled out.
        const phoneside::Slot slot = phoneside::ReadSlot([&] { item = m_kind.read(index); });
        if (slot == phoneside::Slot::Empty)
            continue;
        if (slot == phoneside::Slot::Failed)
            return false;
        Append(std::move(item));
        if (!load.Counted())
            return false;
    }
    load.Finish();
    return true;
}

// The pointer comes by reference, and ownership moves only at Append. After a false or an
// exception the caller still holds the item, though fit may already have emptied its subject.
bool COrganizer::AddToPhone(std::unique_ptr<CPvItem>& item)
{
    // A check on the remembered counts, which spares a write that is bound to fail. The test for
    // total > 0 matters: with both counts at 0, used >= total would hold and the phone would
    // wrongly be taken as full.
    DWORD used = 0, total = 0;
    if (GetPhoneCounts(used, total, false) && total > 0 && used >= total)
        throw _gsm_error(PVDATA_E_ORG_FULL, "");
    m_kind.fit(*item);
    // The phone chooses the index of a new entry and answers it.
    int index = 0;
    const GSM_ERROR code = CodeOf([&] { m_kind.write(0, *item, index); });
    // A full list reaches the caller as full, whether the cached count knew it or not.
    if (code == GSM_E_LINK_LOST || code == PVDATA_E_PB_FULL || code == PVDATA_E_ORG_FULL)
        throw _gsm_error(code, "");
    // Refused text gets its own message and then ends in the same false as the other failures.
    if (code == GSM_E_INVALIDARG)
        PvDataMessageBox(textid::IDS_PHONE_TEXT_REFUSED, MB_OK);
    if (code != GSM_OK)
        return false;
    // The id is set before Append, so the item enters the list already under the phone's index.
    TakeStoreID(*item, index);
    Append(std::move(item));
    SetStatusText(AddedText());
    return true;
}

// Only checks that the slot is still filled. Unlike the delete it cannot compare the entry with
// same, because the item already holds the new values that are about to be written.
bool COrganizer::SaveToPhone(CPvItem& item)
{
    const int id = static_cast<int>(item.PeekID());
    // Held over both the read and the write, so that no other thread taking this lock can change
    // the slot in between. The mutex is recursive, so calls made under it on this thread may take
    // it again.
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    GSM_ERROR code = CodeOf([&] { m_kind.read(id); });
    if (IsEmptySlot(code))
        PhoneChanged();
    if (code != GSM_OK)
        return false;

    // The command deletes the old entry and writes the new one; when the write
    // fails it puts the old entry back and says where.
    int index = id;
    // index starts out equal to id, so a write that fails without reporting a place leaves the
    // item's id as it was.
    code = CodeOf([&] { m_kind.write(id, item, index); });
    // Here neither the new entry nor the old one is on the phone any more. That is thrown and not
    // answered with false, so the caller can tell it from a rewrite that left the old entry in
    // place.
    if (code == GSM_E_ORG_ENTRY_LOST) {
        PvDataMessageBox(textid::IDS_PB_ENTRY_LOST, MB_OK | MB_ICONERROR);
        throw _gsm_error(PVDATA_E_ENTRY_LOST, "");
    }
    // Has to come before the checks for failure. If entry 5 could not be rewritten and was put
    // back in slot 8, the method returns false, yet the item must take 8, or the next save or
    // delete would aim at slot 5.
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
    // The lock spans the comparison and the removal; released in between, the slot could get
    // another entry after it was checked.
    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    std::unique_ptr<CPvItem> read;
    const GSM_ERROR code = CodeOf([&] { read = m_kind.read(id); });
    // Only the entry the list shows is deleted, never one that took its place.
    if (IsEmptySlot(code) || (code == GSM_OK && !m_kind.same(item, *read)))
        PhoneChanged();
    // PhoneChanged must not return to this point: after a mismatch code is GSM_OK, and the lines
    // below would go on to remove the wrong entry.
    if (code != GSM_OK)
        return false;
    if (CodeOf([&] { m_kind.remove(id); }) != GSM_OK)
        return false;
    // The item leaves the list only once the phone has confirmed the removal, so a failed delete
    // keeps it listed.
    Unlink(&item);
    return true;
}

// ---- the four collections ---------------------------------------------------------

CSchedule::CSchedule() : COrganizer(kSchedule) {}

// The collection is built on the first call, and the language makes that first call safe between
// threads. The private constructor keeps this the only instance, which the items' GetCollection
// also returns.
CSchedule& CSchedule::Instance()
{
    static CSchedule instance;
    return instance;
}

CAnniversary::CAnniversary() : COrganizer(kAnniversary) {}

CAnniversary& CAnniversary::Instance()
{
    static CAnniversary instance;
    return instance;
}

CReservedCall::CReservedCall() : COrganizer(kReservedCall) {}

CReservedCall& CReservedCall::Instance()
{
    static CReservedCall instance;
    return instance;
}

CToDoList::CToDoList() : COrganizer(kToDo) {}

// To-do items reach their collection through this call, so it has to stay the same object for the
// whole run.
CToDoList& CToDoList::Instance()
{
    static CToDoList instance;
    return instance;
}
