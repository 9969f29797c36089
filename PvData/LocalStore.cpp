// The collections' items as rows of the local store and back: one pair of
// field copies per kind, and the platform store's answers in the collections'
// terms.
#include "PvData/LocalStore.h"

#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/PresetMsg.h"
#include "PvData/Sms.h"

#include <tuple>
#include <vector>

namespace {

// ---- field copies, one pair per kind -------------------------------------------

PimPhonebookRecord ToRecord(const CPhonebookItem& e)
{
    PimPhonebookRecord r;
    // One variable takes the type of every number in turn, so each type has to be copied into the
    // record before the next getter overwrites it.
    long type = 0;
    r.mobile = e.GetPhone(&type);
    r.mobileType = static_cast<int32_t>(type);
    r.name = e.GetName();
    r.home = e.GetHome(&type);
    r.homeType = static_cast<int32_t>(type);
    r.office = e.GetOffice(&type);
    r.officeType = static_cast<int32_t>(type);
    r.fax = e.GetFax(&type);
    r.faxType = static_cast<int32_t>(type);
    r.other = e.GetOther(&type);
    r.otherType = static_cast<int32_t>(type);
    r.email = e.GetEmail();
    r.url = e.GetURL();
    r.memo = e.GetMemo();
    r.groupIndex = static_cast<int32_t>(e.GetGroupIndex());
    r.iconIndex = static_cast<int32_t>(e.GetIconIndex());
    r.alert = static_cast<int32_t>(e.GetAlert());
    r.callerGroupIndex = static_cast<int32_t>(e.GetCallerGroupIndex());
    r.melodyAppId = static_cast<int32_t>(e.GetMelodyAppId());
    r.melodyIndex = static_cast<int32_t>(e.GetMelodyIndex());
    r.graphicIndex = static_cast<int32_t>(e.GetGraphicIndex());
    r.graphicAppId = static_cast<int32_t>(e.GetGraphicAppId());
    r.melodyFile = e.GetMelodyFile();
    r.graphicFile = e.GetGraphicFile();
    return r;
}

// The overloads of FromRecord are picked by the record's type and all answer the base pointer, so
// Load can hand on any kind with the same line. The row's id becomes the id of an item on the PC
// side.
std::unique_ptr<CPvItem> FromRecord(const PimPhonebookRecord& r)
{
    auto e = std::make_unique<CPhonebookItem>(STORAGE_PC, r.id);
    // Numbers come back through the filter, each with the type it was stored with.
    e->SetPhone(CTelephone(r.mobile), r.mobileType);
    e->SetName(r.name);
    e->SetHome(CTelephone(r.home), r.homeType);
    e->SetOffice(CTelephone(r.office), r.officeType);
    e->SetFax(CTelephone(r.fax), r.faxType);
    e->SetOther(CTelephone(r.other), r.otherType);
    e->SetEmail(r.email);
    e->SetURL(r.url);
    e->SetMemo(r.memo);
    e->SetGroupIndex(r.groupIndex);
    e->SetIconIndex(r.iconIndex);
    e->SetAlert(r.alert);
    e->SetCallerGroupIndex(r.callerGroupIndex);
    e->SetMelodyAppId(r.melodyAppId);
    e->SetMelodyIndex(r.melodyIndex);
    e->SetGraphicIndex(r.graphicIndex);
    e->SetGraphicAppId(r.graphicAppId);
    e->SetMelodyFile(r.melodyFile);
    e->SetGraphicFile(r.graphicFile);
    return e;
}

PimSmsRecord ToRecord(const CSMSItem& m)
{
    PimSmsRecord r;
    long type = 0;
    r.type = m.GetType();
    r.number = m.GetPhone(&type);
    // The type is written to the row although the way back works it out again from the number.
    r.numberType = static_cast<int32_t>(type);
    r.time = m.GetTime();
    r.message = m.GetMessage();
    return r;
}

std::unique_ptr<CPvItem> FromRecord(const PimSmsRecord& r)
{
    auto m = std::make_unique<CSMSItem>(STORAGE_PC, r.id);
    m->SetType(static_cast<SMSTYPE>(r.type));
    // The stored number type is not read: it follows from the number.
    m->SetPhone(CTelephone(r.number), -1);
    m->SetTime(r.time);
    m->SetMessage(r.message);
    return m;
}

// Serves both note kinds: the parameter is their common base class, and both records use the same
// field names. Record appears only in the return type, so a caller has to name it.
template <typename Record>
Record NoteRecord(const COrganizerNoteItem& e)
{
    Record r;
    r.date = e.GetDate();
    r.alarm = e.GetAlarmFlag();
    r.alarmTime = e.GetAlarmTime();
    r.subject = e.GetSubject();
    r.memo = e.GetMemo();
    return r;
}

// One body for schedule and anniversary rows; an anniversary record gets here by converting to
// PimScheduleRecord. Item cannot be deduced from the argument and decides which class is built.
template <typename Item>
std::unique_ptr<CPvItem> NoteFromRecord(const PimScheduleRecord& r)
{
    auto e = std::make_unique<Item>(STORAGE_PC, r.id);
    e->SetDate(r.date);
    e->SetAlarmFlag(r.alarm);
    e->SetAlarmTime(r.alarmTime);
    e->SetSubject(r.subject);
    e->SetMemo(r.memo);
    return e;
}

PimScheduleRecord ToRecord(const CScheduleItem& e)
{
    return NoteRecord<PimScheduleRecord>(e);
}

PimAnniversaryRecord ToRecord(const CAnniversaryItem& e)
{
    return NoteRecord<PimAnniversaryRecord>(e);
}

std::unique_ptr<CPvItem> FromRecord(const PimScheduleRecord& r)
{
    return NoteFromRecord<CScheduleItem>(r);
}

// This overload has to exist beside the schedule one: without it an anniversary record would
// convert to PimScheduleRecord and come back as a CScheduleItem.
std::unique_ptr<CPvItem> FromRecord(const PimAnniversaryRecord& r)
{
    return NoteFromRecord<CAnniversaryItem>(r);
}

PimReservedCallRecord ToRecord(const CReservedCallItem& e)
{
    PimReservedCallRecord r;
    r.date = e.GetDate();
    r.alarm = e.GetAlarmFlag();
    r.alarmTime = e.GetAlarmTime();
    // A reserved call has no number type, so unlike the phonebook and SMS rows this one stores the
    // number alone.
    r.number = e.GetPhone();
    r.name = e.GetName();
    r.memo = e.GetMemo();
    return r;
}

std::unique_ptr<CPvItem> FromRecord(const PimReservedCallRecord& r)
{
    auto e = std::make_unique<CReservedCallItem>(STORAGE_PC, r.id);
    e->SetDate(r.date);
    e->SetAlarmFlag(r.alarm);
    e->SetAlarmTime(r.alarmTime);
    e->SetPhone(CTelephone(r.number));
    e->SetName(r.name);
    e->SetMemo(r.memo);
    return e;
}

PimToDoRecord ToRecord(const CToDoListItem& e)
{
    PimToDoRecord r;
    r.enable = e.GetEnable();
    r.state = e.GetState();
    r.level = e.GetLevel();
    r.untilFlag = e.GetUntilDateState();
    r.alarm = e.GetAlarmFlag();
    r.until = e.GetUntilDate();
    r.done = e.GetDoneDate();
    r.written = e.GetWriteDate();
    // The row is the only lasting place of the subject, since an entry written to the phone
    // carries just the memo.
    r.subject = e.GetSubject();
    r.memo = e.GetMemo();
    return r;
}

// Sets every field that ToRecord copies, so a field added to one must be added to the other. The
// level is cut to two bits: a stored 6 comes back as 6 & 3 = 2, which fits the level bits of the
// phone's flag word.
std::unique_ptr<CPvItem> FromRecord(const PimToDoRecord& r)
{
    auto e = std::make_unique<CToDoListItem>(STORAGE_PC, r.id);
    e->SetEnable(r.enable);
    e->SetState(r.state);
    // A level the to-do list does not know keeps its two bits, as the phone's flag word does.
    e->SetLevel(static_cast<TODOLEVEL>(r.level & 3));
    e->SetUntilDateState(r.untilFlag);
    e->SetAlarmFlag(r.alarm);
    e->SetUntilDate(r.until);
    e->SetDoneDate(r.done);
    e->SetWriteDate(r.written);
    e->SetSubject(r.subject);
    e->SetMemo(r.memo);
    return e;
}

// The kinds and their tables: which item class is a row of which table.
template <typename Item, typename Record, PVDATATYPE Kind, PimTable Table>
struct KindRow {
    using ItemType = Item;
    using RecordType = Record;
    // Both values are compile-time constants, so a KindRow object carries no data. It is passed by
    // value as a tag, from which the lambdas take the item class, the record class and the table.
    static constexpr PVDATATYPE kind = Kind;
    static constexpr PimTable table = Table;
};

using KindRows = std::tuple<KindRow<CPhonebookItem, PimPhonebookRecord, PVDATA_PHONEBOOK, PimTable::Phonebook>,
                            KindRow<CSMSItem, PimSmsRecord, PVDATA_SMS, PimTable::SMS>,
                            KindRow<CScheduleItem, PimScheduleRecord, PVDATA_SCHEDULE, PimTable::Schedule>,
                            KindRow<CAnniversaryItem, PimAnniversaryRecord, PVDATA_ANNIVERSARY, PimTable::Anniversary>,
                            KindRow<CReservedCallItem, PimReservedCallRecord, PVDATA_RESERVEDCALL,
                                    PimTable::ReservedCall>,
                            KindRow<CToDoListItem, PimToDoRecord, PVDATA_TODO, PimTable::ToDoList>>;

// Runs fn for the row of the kind (or of the item's class); false when none is.
template <typename Fn>
bool ForKind(PVDATATYPE kind, Fn&& fn)
{
    // The fold tries the rows in order and stops at the first match, so fn runs at most once. For
    // PVDATA_SCHEDULE the first two rows give false, the third calls fn and the last three are not
    // looked at. fn is still compiled for every row, so its body must be valid for all the record
    // types.
    return std::apply([&](auto... rows) { return ((rows.kind == kind ? (fn(rows), true) : false) || ...); },
                      KindRows{});
}

// Turns the item into its kind's record and hands that to fn. The answer tells only whether the
// kind has a row; fn also needs the item to be of the row's class. Callers therefore start from
// Failed and let fn replace it.
template <typename Fn>
bool ForItem(const CPvItem& item, Fn&& fn)
{
    return ForKind(item.GetKind(), [&](auto row) {
        if (const auto* typed = dynamic_cast<const typename decltype(row)::ItemType*>(&item)) {
            auto record = ToRecord(*typed);
            // The ToRecord copies leave the id out, so it is set here, once for all kinds and
            // before fn sees the record.
            record.id = item.PeekID();
            fn(record);
        }
    });
}

} // namespace

// The platform's result goes back as it is and not through Outcome, so opening neither sets nor
// clears m_lastFailure.
PimResult CPvLocalStore::Open(const std::string& path)
{
    return m_store.Open(path);
}

void CPvLocalStore::Close()
{
    m_store.Close();
}

// Narrows the platform's answer to the four the collections know and keeps its detail for
// LastFailure. Done leaves the old text alone, so a caller that wants it empty after a success has
// to clear it first.
PimRowResult CPvLocalStore::Outcome(const PimResult& result)
{
    switch (result.status) {
    case PimStatus::Ok: return PimRowResult::Done;
    case PimStatus::NotFound: m_lastFailure = result.detail; return PimRowResult::NoRow;
    case PimStatus::TextTooLong: m_lastFailure = result.detail; return PimRowResult::TextTooLong;
    // Every other status ends here, a busy store included; the caller can tell them apart only by
    // the text.
    default:
        m_lastFailure = result.detail;
        return PimRowResult::Failed;
    }
}

PimRowResult CPvLocalStore::Load(PVDATATYPE kind, const std::function<void(std::unique_ptr<CPvItem>)>& row)
{
    // Stays Failed, with an empty failure text, when the kind has no entry in KindRows and the
    // lambda never runs.
    PimRowResult outcome = PimRowResult::Failed;
    m_lastFailure.clear();
    ForKind(kind, [&](auto r) {
        std::vector<typename decltype(r)::RecordType> rows;
        // The whole table is read into the vector before the first callback, so a read that fails
        // hands over no items at all. The vector's element type selects which table's Load is
        // meant.
        const PimResult result = m_store.Load(rows);
        if (result) {
            for (const auto& record : rows)
                row(FromRecord(record));
        }
        outcome = Outcome(result);
    });
    return outcome;
}

// Identifiers start at 1. The -1 that item constructors take by default is refused here, before
// the store is touched.
PimRowResult CPvLocalStore::Add(const CPvItem& item)
{
    // The collection gives the id; the store never chooses one for an item.
    if (item.PeekID() < 1) {
        m_lastFailure = "an item without an identifier cannot be stored";
        return PimRowResult::Failed;
    }
    PimRowResult outcome = PimRowResult::Failed;
    m_lastFailure.clear();
    ForItem(item, [&](const auto& record) { outcome = Outcome(m_store.Add(record)); });
    return outcome;
}

// Unlike Add, this does not check the id first; when the store answers NotFound, the caller gets
// NoRow.
PimRowResult CPvLocalStore::Rewrite(const CPvItem& item)
{
    PimRowResult outcome = PimRowResult::Failed;
    m_lastFailure.clear();
    ForItem(item, [&](const auto& record) { outcome = Outcome(m_store.Rewrite(record)); });
    return outcome;
}

PimRowResult CPvLocalStore::Delete(PVDATATYPE kind, long id)
{
    PimRowResult outcome = PimRowResult::Failed;
    m_lastFailure.clear();
    // A delete needs only the table and the id, so it goes through ForKind and builds no record.
    ForKind(kind, [&](auto r) { outcome = Outcome(m_store.Delete(r.table, id)); });
    return outcome;
}

// Preset messages have no entry in KindRows, so their rows are turned into items here by hand.
// Each item is moved into the callback, which owns it from then on.
PimRowResult CPvLocalStore::LoadPresetMsgs(const std::function<void(std::unique_ptr<CPresetMsgItem>)>& row)
{
    std::vector<PimPresetMsgRecord> rows;
    const PimResult result = m_store.Load(rows);
    if (result) {
        for (const PimPresetMsgRecord& r : rows) {
            auto item = std::make_unique<CPresetMsgItem>(r.id);
            item->SetSubject(r.subject);
            item->SetMessage(r.message);
            row(std::move(item));
        }
    }
    return Outcome(result);
}

// Unlike the ToRecord copies this one sets the id too, because no ForItem step follows to do it.
static PimPresetMsgRecord PresetRecord(const CPresetMsgItem& item)
{
    PimPresetMsgRecord r;
    r.id = item.GetID();
    r.subject = item.GetSubject();
    r.message = item.GetMessage();
    return r;
}

PimRowResult CPvLocalStore::AddPresetMsg(const CPresetMsgItem& item)
{
    // The same lower bound as in Add: the id must already have been given, and 0 or less never
    // reaches the store.
    if (item.GetID() < 1) {
        m_lastFailure = "an item without an identifier cannot be stored";
        return PimRowResult::Failed;
    }
    return Outcome(m_store.Add(PresetRecord(item)));
}

PimRowResult CPvLocalStore::RewritePresetMsg(const CPresetMsgItem& item)
{
    return Outcome(m_store.Rewrite(PresetRecord(item)));
}

PimRowResult CPvLocalStore::DeletePresetMsg(long id)
{
    // The table is named directly, as there is no kind to look it up by.
    return Outcome(m_store.Delete(PimTable::PresetMsg, id));
}
