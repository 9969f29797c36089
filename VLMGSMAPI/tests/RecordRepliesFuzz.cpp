// Phone replies of any shape through the organizer and call-record parsers: no
// crash, no read past the reply.
#include "VLMGSMAPI/CallRecords.h"
#include "VLMGSMAPI/Organizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reply is the bytes as received, behind the echo of a request the
    // first byte chooses; with its high bit set, the echo and the request's answer
    // prefix come first, so that the fields behind it are reached.
    static const char* const requests[][2] = {
        {"AT+SCXR=1\r\n", "SCXR: "}, {"AT+ANXR=1\r\n", "ANXR: "}, {"AT+RCXR=1\r\n", "RCXR: "},
        {"AT+TOXR=1\r\n", "TOXR: "}, {"AT+SCXR?\r\n", "SCXR: "},   {"AT+RCXR?\r\n", "RCXR: "},
        {"AT+TOXW=1\r\n", "TOXW: "}, {"AT+LOXR=1,1\r\n", "LOXR: "}, {"AT+LOXR?\r\n", "LOXR: "},
        {"AT+LOXT\r\n", "LOXT: "},
    };
    constexpr size_t kRequests = sizeof(requests) / sizeof(requests[0]);
    const uint8_t choice = size ? data[0] : 0;
    const char* const* request = requests[(choice & 0x7F) % kRequests];
    CCommParam param(request[0]);
    if (choice & 0x80) {
        const std::string head = std::string(request[0]) + "\r\n+" + request[1];
        param.AppendResponse(head.data(), static_cast<DWORD>(head.size()));
    }
    if (size > 1)
        param.AppendResponse(reinterpret_cast<const char*>(data + 1), static_cast<DWORD>(size - 1));

    COleDateTime date, alarm, done;
    int flag = 0, index = 0;
    unsigned long flags = 0;
    std::string a, b, c;
    CGSMSchedule::ParseSchedule(param, date, flag, alarm, a);
    CGSMAnniversary::ParseAnniversary(param, date, flag, alarm, a);
    CGSMReservedCall::ParseReservedCall(param, date, flag, alarm, a, b, c);
    CGSMToDoList::ParseToDoList(param, flags, flag, date, done, alarm, a);

    for (GSM_ORG_KIND kind : {GSM_ORG_SCHEDULE, GSM_ORG_ANNIVERSARY, GSM_ORG_RESERVEDCALL, GSM_ORG_TODO}) {
        unsigned int counts[5] = {};
        _CGSMOrganizer::ParseCounts(param, kind, counts);
        _CGSMOrganizer::ParseNewIndex(param, kind, index);
    }

    GSM_CALL_RECORD record;
    unsigned int callCounts[6] = {};
    unsigned int times[4] = {};
    CGSMCallRecords::ParseCallRecord(param, record);
    CGSMCallRecords::ParseStorageInfo(param, callCounts);
    CGSMCallRecords::ParseCallTime(param, times);
    return 0;
}
