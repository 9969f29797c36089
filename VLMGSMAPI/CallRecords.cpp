// The call lists and call-time counters, and the cached used counts of the lists.
#include "VLMGSMAPI/CallRecords.h"

#include "VLMGSMAPI/ConnectionCache.h"
#include "VLMGSMAPI/RecordFields.h"


namespace {

// Reads and deletes entries of the phone's call lists and reads the list counts and call-time
// counters. Each read parses into locals and fills the caller's outputs only after RunCommand has
// returned, so a command that throws leaves them as they were. The counts also sit in a shared
// cache item: VLMGSM_GetCallStorageInfo fills it, and deleting a single record lowers it without
// asking the phone again.
constexpr char kCountsQuery[] = "AT+LOXR?\r\n";
constexpr char kCallTimeQuery[] = "AT+LOXT\r\n";
constexpr char kRecordPrefix[] = "LOXR: ";
constexpr char kCallTimePrefix[] = "LOXT: ";

// Two-digit years: below 70 are 2000 to 2069, 70 to 99 are 1970 to 1999.
int CallYear(int year)
{
    // For example 4 becomes 2004 and 99 becomes 1999, while a full year such as 2004 falls through
    // both tests unchanged.
    if (year < 70)
        return year + 2000;
    if (year < 100)
        return year + 1900;
    return year;
}

// The cached used count of a list goes down by one; nothing for another value.
void LowerUsedCount(GSM_CALLTYPE type)
{
    // A pointer to member picks which of the three used counts to lower, so one callback serves
    // all lists. An unknown type returns before the cache is touched.
    DWORD CALL_STORAGE_INFO::*used = nullptr;
    switch (type) {
    case GSM_CALLTYPE_1: used = &CALL_STORAGE_INFO::used1; break;
    case GSM_CALLTYPE_2: used = &CALL_STORAGE_INFO::used2; break;
    case GSM_CALLTYPE_3: used = &CALL_STORAGE_INFO::used3; break;
    default: return;
    }
    cache::CallCounts().Adjust([used](CALL_STORAGE_INFO& counts) {
        // The count is unsigned: lowering it at 0 would wrap round to 4294967295.
        if (counts.*used > 0)
            --(counts.*used);
    });
}

} // namespace

// ---- answers --------------------------------------------------------------------

bool CGSMCallRecords::ParseStorageInfo(const CCommParam& param, unsigned int (&counts)[6])
{
    // The parameter is a reference to an array of exactly six, so the compiler keeps the buffer in
    // step with the 6 passed here; ParseCallTime does the same with four.
    return RecordFields::CountLine(param, kRecordPrefix, 6, counts);
}

bool CGSMCallRecords::ParseCallTime(const CCommParam& param, unsigned int (&times)[4])
{
    return RecordFields::CountLine(param, kCallTimePrefix, 4, times);
}

// A first value (not kept), day, month, year, second, minute, hour, the number
// in quotes, the duration's seconds, minutes and hours, and a last value.
bool CGSMCallRecords::ParseCallRecord(const CCommParam& param, GSM_CALL_RECORD& record)
{
    int first = 0, day = 0, month = 0, year = 0, second = 0, minute = 0, hour = 0;
    int spanSeconds = 0, spanMinutes = 0, spanHours = 0, last = 0;
    std::string number;
    RecordFields fields(param, kRecordPrefix);
    // The clock runs from seconds up to hours. LOXR: 0,5,3,4,30,15,9,"123",20,1,0,1 is a record of
    // 5 March 2004, 09:15:30, number 123, lasting 1 minute 20 seconds, with last = 1.
    fields.Int(",", first).Int(",", day).Int(",", month).Int(",", year).Int(",", second).Int(",", minute);
    fields.Int(",\"", hour).Text("\",", number);
    fields.Int(",", spanSeconds).Int(",", spanMinutes).Int(",", spanHours).Int("\r\n", last);
    // One check covers all the chained reads above, and it comes before the first write, so a
    // malformed answer leaves record unchanged.
    if (!fields.Parsed())
        return false;
    // The constructor wants year first and hour before minute and second, the reverse of the
    // answer's order.
    record.time = COleDateTime(CallYear(year), month, day, hour, minute, second);
    record.number = std::move(number);
    // The first argument is days; the answer carries none, so it is 0.
    record.duration = COleDateTimeSpan(0, spanHours, spanMinutes, spanSeconds);
    record.last = last;
    return true;
}

// ---- commands -------------------------------------------------------------------

void CGSMCallRecords::GetStorageInfo(unsigned int* used1, unsigned int* total1, unsigned int* used2,
                                     unsigned int* total2, unsigned int* used3, unsigned int* total3)
{
    unsigned int counts[6] = {};
    GSM_COMMAND command;
    command.request = kCountsQuery;
    command.parse = [&](const CCommParam& param) { return ParseStorageInfo(param, counts); };
    RunCommand(command);
    // Has to follow the answer's order, a used and a total count for each list: 3,20,5,20,1,20
    // gives used1 3, total1 20, used2 5 and so on.
    unsigned int* outputs[6] = {used1, total1, used2, total2, used3, total3};
    for (int i = 0; i < 6; ++i)
        StoreOutput(outputs[i], counts[i]);
}

void CGSMCallRecords::ReadCallRecords(GSM_CALLTYPE type, int index, COleDateTime& time, std::string& number,
                                      COleDateTimeSpan& duration, double* last)
{
    GSM_CALL_RECORD record;
    GSM_COMMAND command;
    command.request = FormatRequest("AT+LOXR=%d,%d\r\n", static_cast<int>(type), index);
    command.parse = [&](const CCommParam& param) { return ParseCallRecord(param, record); };
    RunCommand(command);
    // Reached only when the command succeeded, so the caller never sees a half-read record.
    time = record.time;
    number = record.number;
    duration = record.duration;
    StoreOutput(last, record.last);
}

void CGSMCallRecords::DeleteCallRecords(GSM_CALLTYPE type, int index)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+LOXD=%d,%d\r\n", static_cast<int>(type), index);
    RunCommand(command);
    // Comes after RunCommand, which throws on failure, so the cached count drops only for a
    // deletion that went through.
    LowerUsedCount(type);
}

void CGSMCallRecords::DeleteCallType(GSM_CALLTYPE type)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+LOXE=%d\r\n", static_cast<int>(type));
    RunCommand(command);
}

void CGSMCallRecords::ReadCallTime(unsigned int* time1, unsigned int* time2, unsigned int* time3,
                                   unsigned int* time4)
{
    unsigned int times[4] = {};
    GSM_COMMAND command;
    command.request = kCallTimeQuery;
    command.parse = [&](const CCommParam& param) { return ParseCallTime(param, times); };
    RunCommand(command);
    StoreOutput(time1, times[0]);
    StoreOutput(time2, times[1]);
    StoreOutput(time3, times[2]);
    StoreOutput(time4, times[3]);
}

// Opens the count correction to other code; it changes the cached number only and sends nothing to
// the phone.
void __DecCallItemCount(GSM_CALLTYPE type)
{
    LowerUsedCount(type);
}

// A failed query gives zeros, which look the same as empty lists; only the return value tells the
// two apart. With refresh set the cached counts are not simply reused.
bool VLMGSM_GetCallStorageInfo(CALL_STORAGE_INFO& info, bool refresh)
{
    return cache::CallCounts().Get(
        info, refresh,
        [](CALL_STORAGE_INFO& v) {
            // The pointers go straight into the cache's value and have to stay in used, total
            // order for lists 1 to 3, since all six have the same type and a swap would compile.
            CGSMCallRecords().GetStorageInfo(&v.used1, &v.total1, &v.used2, &v.total2, &v.used3, &v.total3);
            return true;
        },
        [](CALL_STORAGE_INFO& out) { out = CALL_STORAGE_INFO{0, 0, 0, 0, 0, 0}; });
}

// Works like VLMGSM_GetCallStorageInfo: four zeros and false after a failed query, so zeros alone
// do not prove that no time was counted.
bool VLMGSM_GetCallTime(CALL_TIME& time, bool refresh)
{
    return cache::CallTime().Get(
        time, refresh,
        [](CALL_TIME& v) {
            CGSMCallRecords().ReadCallTime(&v.time1, &v.time2, &v.time3, &v.time4);
            return true;
        },
        [](CALL_TIME& out) { out = CALL_TIME{0, 0, 0, 0}; });
}
