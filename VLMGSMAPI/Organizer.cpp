// The four organizer lists: how their entries map onto dates, flags and texts.
//
// On the wire a full date group is weekday (1 Sunday), day, month, year,
// second, minute, hour; a short group weekday, day, month, year. A date that is
// not valid is written with every part -1. Read dates are built from the parts
// as they stand (the weekday is not used, years are four digits).
#include "VLMGSMAPI/Organizer.h"

#include "VLMGSMAPI/ConnectionCache.h"
#include "VLMGSMAPI/RecordFields.h"

#include <cstddef>

namespace {

// These lengths also locate what follows a leading date: after a full group the alarm flag is at 7
// and the alarm group at 8, 7 + 1 + 7 = 15 integers in all; after a short group they are at 4 and
// 5, 12 in all. The entry parser sizes its list to the same totals.
constexpr size_t kFullGroup = 7;
constexpr size_t kShortGroup = 4;

// The places of the to-do entry's 26 integers; those not named are not used
// and written 0.
enum ToDoPosition : size_t {
    kEnable = 0,
    kDone = 1,
    kLevel = 2,
    kUntilFlag = 3,
    kAlarm = 4,
    kUntilMinute = 10,
    kUntilHour = 11,
    kDoneWeekday = 12,
    kDoneDay = 13,
    kDoneMonth = 14,
    kDoneYear = 15,
    kDoneMinute = 17,
    kDoneHour = 18,
    kWrittenWeekday = 19,
    kWrittenDay = 20,
    kWrittenMonth = 21,
    kWrittenYear = 22,
    kWrittenMinute = 24,
    kWrittenHour = 25,
    kToDoValues = 26,
};
constexpr int kNoDoneYear = 2000;   // the done date of an entry not done: 2000-01-01
constexpr int kUnknownPart = -1;

// The parts of a date for a request, or all -1.
struct DateParts {
    // The defaults are the wire form of a date that is not valid, so the constructor can simply
    // return early for one.
    int weekday = kUnknownPart, day = kUnknownPart, month = kUnknownPart, year = kUnknownPart;
    int second = kUnknownPart, minute = kUnknownPart, hour = kUnknownPart;

    explicit DateParts(const COleDateTime& date)
    {
        if (date.GetStatus() != COleDateTime::valid)
            return;
        // COleDateTime counts weekdays from 1 for Sunday, as the wire does, so the value goes out
        // unchanged.
        weekday = date.GetDayOfWeek();
        day = date.GetDay();
        month = date.GetMonth();
        year = date.GetYear();
        second = date.GetSecond();
        minute = date.GetMinute();
        hour = date.GetHour();
    }
};

// The time of day is dropped: a short group has no place for it.
void AppendShortDate(std::vector<int>& values, const COleDateTime& date)
{
    const DateParts p(date);
    values.insert(values.end(), {p.weekday, p.day, p.month, p.year});
}

void AppendFullDate(std::vector<int>& values, const COleDateTime& date)
{
    const DateParts p(date);
    values.insert(values.end(), {p.weekday, p.day, p.month, p.year, p.second, p.minute, p.hour});
}

// A read group starting at its weekday.
COleDateTime FullDate(const int* group)
{
    // The constructor takes year, month, day, hour, minute, second, while the group holds day
    // before year and second before hour, so both halves are picked in reverse. The group 2, 5, 3,
    // 2001, 0, 30, 9 gives 2001-03-05 09:30:00.
    return COleDateTime(group[3], group[2], group[1], group[6], group[5], group[4]);
}

COleDateTime DayOf(const int* group)
{
    // Only the first four integers are read, so this takes a short group as well as the front of a
    // full one. The result is midnight of that day.
    return COleDateTime(group[3], group[2], group[1], 0, 0, 0);
}

// The entries of the four kinds, behind their index.
void ScheduleFromEntry(const GSM_ORG_ENTRY& entry, COleDateTime& start, int& alarmFlag, COleDateTime& alarm,
                       std::string& text)
{
    // The indexing below is unchecked and relies on ParseEntry having sized the entry to its kind:
    // 15 integers and at least one text. The reserved call has the same integers and uses this
    // function too, with its number as the first text.
    const int* v = entry.values.data();   // start (full), alarm flag, alarm (full)
    start = FullDate(v);
    alarmFlag = v[kFullGroup];
    // Without an alarm the phone's alarm group is ignored and the caller gets midnight of the
    // start day: a start of 2001-03-05 09:30 with flag 0 gives an alarm of 2001-03-05 00:00.
    alarm = alarmFlag != 0 ? FullDate(v + kFullGroup + 1) : DayOf(v);
    text = entry.texts[0];
}

void AnniversaryFromEntry(const GSM_ORG_ENTRY& entry, COleDateTime& date, int& alarmFlag, COleDateTime& alarm,
                          std::string& text)
{
    const int* v = entry.values.data();   // date (short), alarm flag, alarm (full)
    date = DayOf(v);
    alarmFlag = v[kShortGroup];
    // The date is already at midnight, so it serves as it is when no alarm is set.
    alarm = alarmFlag != 0 ? FullDate(v + kShortGroup + 1) : date;
    text = entry.texts[0];
}

// The done and write dates are each a full date group without its second (the
// place stays 0): weekday, day, month, year, -, minute, hour from `at` on.
static_assert(kDoneMinute == kDoneWeekday + 5 && kDoneHour == kDoneWeekday + 6);
// PlaceToDoDate reaches the minute and hour by fixed offsets from the weekday, so moving one of
// the named places without the others must stop the build.
static_assert(kWrittenMinute == kWrittenWeekday + 5 && kWrittenHour == kWrittenWeekday + 6);

// Fills six of the seven places from `at` and leaves at + 4, the second, as the caller set it. The
// list must already have its full length: the write date starts at 19 and ends at 25, the last of
// the 26. A date that is not valid puts -1 in the six places.
void PlaceToDoDate(std::vector<int>& v, size_t at, const COleDateTime& date)
{
    const DateParts p(date);
    v[at] = p.weekday;
    v[at + 1] = p.day;
    v[at + 2] = p.month;
    v[at + 3] = p.year;
    v[at + 5] = p.minute;
    v[at + 6] = p.hour;
}

// The to-do entry by its named places.
void ToDoFromEntry(const GSM_ORG_ENTRY& entry, unsigned long& flags, int& alarmFlag, COleDateTime& until,
                   COleDateTime& done, COleDateTime& written, std::string& text)
{
    const int* v = entry.values.data();
    // The level is masked to two bits so that a larger value cannot spill into the flag bits; the
    // other three count as set for anything but 0. Level 2, enabled, not done, with an until date
    // gives 2 + 4 + 0x10 = 0x16.
    flags = (static_cast<unsigned long>(v[kLevel]) & GSM_TODO_LEVEL) | (v[kEnable] != 0 ? GSM_TODO_ENABLE : 0)
          | (v[kDone] != 0 ? GSM_TODO_DONE : 0) | (v[kUntilFlag] != 0 ? GSM_TODO_UNTIL : 0);
    alarmFlag = v[kAlarm];
    // The until date has no day of its own: it takes the write date's.
    until = COleDateTime(v[kWrittenYear], v[kWrittenMonth], v[kWrittenDay], v[kUntilHour], v[kUntilMinute], 0);
    // WriteToDoList leaves the done places 0 for an entry not done, and month 0, day 0 is no
    // calendar date, so the fixed date stands in for them.
    done = (flags & GSM_TODO_DONE)
        ? COleDateTime(v[kDoneYear], v[kDoneMonth], v[kDoneDay], v[kDoneHour], v[kDoneMinute], 0)
        : COleDateTime(kNoDoneYear, 1, 1, 0, 0, 0);
    written = COleDateTime(v[kWrittenYear], v[kWrittenMonth], v[kWrittenDay], v[kWrittenHour], v[kWrittenMinute], 0);
    text = entry.texts[0];
}

} // namespace

// ---- schedule ----------------------------------------------------------------------

bool CGSMSchedule::ParseSchedule(const CCommParam& param, COleDateTime& start, int& alarmFlag, COleDateTime& alarm,
                                 std::string& text)
{
    GSM_ORG_ENTRY entry;
    // On a false return the entry is not decoded and the caller's outputs keep their values. No
    // command is sent here; the function only decodes an answer already received.
    if (!ParseEntry(param, GSM_ORG_SCHEDULE, entry))
        return false;
    ScheduleFromEntry(entry, start, alarmFlag, alarm, text);
    return true;
}

void CGSMSchedule::GetStorageInfo(unsigned int* used, unsigned int* total, unsigned int* limit)
{
    // The position in the list decides which count a pointer receives, so the order must stay that
    // of the phone's answer. A null pointer skips its count.
    QueryCounts({used, total, limit});
}

void CGSMSchedule::ReadSchedule(int index, COleDateTime& start, int* alarmFlag, COleDateTime& alarm, std::string& text)
{
    GSM_ORG_ENTRY entry;
    // A failed read throws here, before an output is touched.
    ReadEntry(index, entry);
    // The decoder writes through a reference, while the caller hands in a pointer, so the flag
    // passes through a local.
    int flag = 0;
    ScheduleFromEntry(entry, start, flag, alarm, text);
    StoreOutput(alarmFlag, flag);
}

// An old index of 0 adds an entry; another value replaces that entry, which then gets a new index
// from the phone. newIndex can change even when this throws: it then tells where the old entry was
// put back.
void CGSMSchedule::WriteSchedule(int oldIndex, const COleDateTime& start, int alarmFlag, const COleDateTime& alarm,
                                 const std::string& text, int& newIndex)
{
    std::vector<int> values;
    AppendFullDate(values, start);
    values.push_back(alarmFlag);
    AppendFullDate(values, alarm);
    // The request is built before WriteEntry runs, so a text that cannot be quoted throws while
    // the old entry is still on the phone.
    WriteEntry(oldIndex, WriteRequest(GSM_ORG_SCHEDULE, values, {text}), newIndex);
}

void CGSMSchedule::DeleteSchedule(int index)
{
    // The cached used count goes down by one only after the phone has accepted the delete.
    DeleteEntry(index);
}

// ---- anniversary -------------------------------------------------------------------

bool CGSMAnniversary::ParseAnniversary(const CCommParam& param, COleDateTime& date, int& alarmFlag,
                                       COleDateTime& alarm, std::string& text)
{
    GSM_ORG_ENTRY entry;
    if (!ParseEntry(param, GSM_ORG_ANNIVERSARY, entry))
        return false;
    // ParseEntry has checked the answer against the anniversary's shape, 12 integers and one text,
    // which the decoder's fixed offsets need.
    AnniversaryFromEntry(entry, date, alarmFlag, alarm, text);
    return true;
}

void CGSMAnniversary::GetStorageInfo(unsigned int* used, unsigned int* total, unsigned int* limit)
{
    QueryCounts({used, total, limit});
}

void CGSMAnniversary::ReadAnniversary(int index, COleDateTime& date, int* alarmFlag, COleDateTime& alarm,
                                      std::string& text)
{
    GSM_ORG_ENTRY entry;
    ReadEntry(index, entry);
    int flag = 0;
    AnniversaryFromEntry(entry, date, flag, alarm, text);
    StoreOutput(alarmFlag, flag);
}

void CGSMAnniversary::WriteAnniversary(int oldIndex, const COleDateTime& date, int alarmFlag,
                                       const COleDateTime& alarm, const std::string& text, int& newIndex)
{
    std::vector<int> values;
    // The short group makes this list 4 + 1 + 7 = 12 integers long. A full group here would shift
    // the flag and the alarm away from where AnniversaryFromEntry reads them.
    AppendShortDate(values, date);
    values.push_back(alarmFlag);
    AppendFullDate(values, alarm);
    WriteEntry(oldIndex, WriteRequest(GSM_ORG_ANNIVERSARY, values, {text}), newIndex);
}

void CGSMAnniversary::DeleteAnniversary(int index)
{
    DeleteEntry(index);
}

// ---- reserved call: date (full), alarm flag, alarm (full), number, name, memo ---------

bool CGSMReservedCall::ParseReservedCall(const CCommParam& param, COleDateTime& date, int& alarmFlag,
                                         COleDateTime& alarm, std::string& number, std::string& name,
                                         std::string& memo)
{
    GSM_ORG_ENTRY entry;
    if (!ParseEntry(param, GSM_ORG_RESERVEDCALL, entry))
        return false;
    // The integers are laid out as in a schedule entry, so its decoder is shared; the text it
    // returns, the first of three, is the number.
    ScheduleFromEntry(entry, date, alarmFlag, alarm, number);
    name = entry.texts[1];
    memo = entry.texts[2];
    return true;
}

void CGSMReservedCall::GetStorageInfo(unsigned int* value1, unsigned int* value2, unsigned int* value3,
                                      unsigned int* value4, unsigned int* value5)
{
    // This list answers with five counts, the most QueryCounts has room for.
    QueryCounts({value1, value2, value3, value4, value5});
}

void CGSMReservedCall::ReadReservedCall(int index, COleDateTime& date, int* alarmFlag, COleDateTime& alarm,
                                        std::string& number, std::string& name, std::string& memo)
{
    GSM_ORG_ENTRY entry;
    ReadEntry(index, entry);
    int flag = 0;
    ScheduleFromEntry(entry, date, flag, alarm, number);
    StoreOutput(alarmFlag, flag);
    // The two remaining texts exist because a parsed reserved call always carries three, empty
    // ones included.
    name = entry.texts[1];
    memo = entry.texts[2];
}

void CGSMReservedCall::WriteReservedCall(int oldIndex, const COleDateTime& date, int alarmFlag,
                                         const COleDateTime& alarm, const std::string& number,
                                         const std::string& name, const std::string& memo, int& newIndex)
{
    std::vector<int> values;
    AppendFullDate(values, date);
    values.push_back(alarmFlag);
    AppendFullDate(values, alarm);
    // The texts go out in the order the readers expect them: number, name, memo.
    WriteEntry(oldIndex, WriteRequest(GSM_ORG_RESERVEDCALL, values, {number, name, memo}), newIndex);
}

void CGSMReservedCall::DeleteReservedCall(int index)
{
    DeleteEntry(index);
}

// ---- to-do ---------------------------------------------------------------------------

bool CGSMToDoList::ParseToDoList(const CCommParam& param, unsigned long& flags, int& alarmFlag, COleDateTime& until,
                                 COleDateTime& done, COleDateTime& written, std::string& text)
{
    GSM_ORG_ENTRY entry;
    if (!ParseEntry(param, GSM_ORG_TODO, entry))
        return false;
    // The flag word is put together from four separate integers of the answer, while the alarm
    // flag is handed over as the phone sent it.
    ToDoFromEntry(entry, flags, alarmFlag, until, done, written, text);
    return true;
}

void CGSMToDoList::GetStorageInfo(unsigned int* used, unsigned int* total, unsigned int* limit)
{
    QueryCounts({used, total, limit});
}

void CGSMToDoList::ReadToDoList(unsigned int index, unsigned long* flags, int* alarmFlag, COleDateTime& until,
                                COleDateTime& done, COleDateTime& written, std::string& text)
{
    GSM_ORG_ENTRY entry;
    ReadEntry(static_cast<int>(index), entry);
    // The decoder fills locals here as well, since flags and alarmFlag are both pointers.
    unsigned long word = 0;
    int flag = 0;
    ToDoFromEntry(entry, word, flag, until, done, written, text);
    StoreOutput(flags, word);
    StoreOutput(alarmFlag, flag);
}

// The unused integers, the until time without an alarm and the done date of an
// entry not done are 0.
void CGSMToDoList::WriteToDoList(unsigned int oldIndex, unsigned long flags, int alarmFlag, const COleDateTime& until,
                                 const COleDateTime& done, const COleDateTime& written, const std::string& text,
                                 int& newIndex)
{
    // Starting from 26 zeros gives the places that are not set below their value, the second
    // places 16 and 23 among them.
    std::vector<int> v(kToDoValues, 0);
    v[kEnable] = (flags & GSM_TODO_ENABLE) ? 1 : 0;
    v[kDone] = (flags & GSM_TODO_DONE) ? 1 : 0;
    // The mask keeps the level within 0 to 3; the flag bits above it travel in places of their
    // own.
    v[kLevel] = static_cast<int>(flags & GSM_TODO_LEVEL);
    v[kUntilFlag] = (flags & GSM_TODO_UNTIL) ? 1 : 0;
    v[kAlarm] = alarmFlag;
    // Only the time of day of the until date is sent: 18:45 puts 45 in place 10 and 18 in place
    // 11. On reading, its day comes from the write date.
    if (alarmFlag != 0) {
        const DateParts u(until);
        v[kUntilMinute] = u.minute;
        v[kUntilHour] = u.hour;
    }
    if (flags & GSM_TODO_DONE)
        PlaceToDoDate(v, kDoneWeekday, done);
    // The write date is placed whatever the flags say, because reading takes the day of the until
    // date from it.
    PlaceToDoDate(v, kWrittenWeekday, written);
    WriteEntry(static_cast<int>(oldIndex), WriteRequest(GSM_ORG_TODO, v, {text}), newIndex);
}

void CGSMToDoList::DeleteToDoList(int index)
{
    DeleteEntry(index);
}

// ---- cached counts -------------------------------------------------------------------

namespace {

// Serves the three lists whose counts fit ORG_STORAGE_INFO. The cache item gets one function that
// asks the phone through a temporary List and one that zeroes the record.
template <typename List>
bool CachedOrgCounts(cache::Item<ORG_STORAGE_INFO>& item, ORG_STORAGE_INFO& info, bool refresh)
{
    return item.Get(
        info, refresh,
        [](ORG_STORAGE_INFO& value) {
            // A failed query leaves by exception, so the return below is reached only with all
            // three counts filled.
            List().GetStorageInfo(&value.used, &value.total, &value.limit);
            return true;
        },
        [](ORG_STORAGE_INFO& out) { out = ORG_STORAGE_INFO{0, 0, 0}; });
}

} // namespace

bool VLMGSM_GetSchStorageInfo(ORG_STORAGE_INFO& info, bool refresh)
{
    // The list class and the cache item must belong together: the schedule's writes and deletes
    // adjust this same item.
    return CachedOrgCounts<CGSMSchedule>(cache::ScheduleCounts(), info, refresh);
}

bool VLMGSM_GetAnnStorageInfo(ORG_STORAGE_INFO& info, bool refresh)
{
    return CachedOrgCounts<CGSMAnniversary>(cache::AnniversaryCounts(), info, refresh);
}

bool VLMGSM_GetTdlStorageInfo(ORG_STORAGE_INFO& info, bool refresh)
{
    return CachedOrgCounts<CGSMToDoList>(cache::ToDoCounts(), info, refresh);
}

// The reserved call has a record of five counts, so it cannot use the template above and passes
// its own two functions to the cache.
bool VLMGSM_GetRvcStorageInfo(RVC_STORAGE_INFO& info, bool refresh)
{
    return cache::ReservedCallCounts().Get(
        info, refresh,
        [](RVC_STORAGE_INFO& value) {
            CGSMReservedCall().GetStorageInfo(&value.value1, &value.value2, &value.value3, &value.value4,
                                              &value.value5);
            return true;
        },
        [](RVC_STORAGE_INFO& out) { out = RVC_STORAGE_INFO{0, 0, 0, 0, 0}; });
}
