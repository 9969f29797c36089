// The organizer and call-record answers as the phone frames them, and the
// answers that must not give a record: cut short, too long, malformed.
#include "VLMGSMAPI/CallRecords.h"
#include "VLMGSMAPI/Organizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The request and its reply as they arrive: echo first.
CCommParam Reply(const char* request, const std::string& reply)
{
    // The parameter starts with the request alone. The echo is not added here, so a test that
    // wants one must put it into the reply, as Line does. The length is passed explicitly, which
    // lets the cut tests hand over a reply that stops at any byte.
    CCommParam param(request);
    param.AppendResponse(reply.data(), static_cast<DWORD>(reply.size()));
    return param;
}

// Frames an answer as a complete, successful reply. The echo brings its own CR LF, so the one
// added here makes the blank line before the answer. The answer's own CR LF comes next, and the
// parsers need it to accept the last field; then a blank line and OK.
std::string Line(const char* echo, const std::string& answer)
{
    return std::string(echo) + "\r\n" + answer + "\r\n\r\nOK\r\n";
}

// Arguments run from year down to second, while the answers give day, month, year and then second,
// minute, hour. Expected values below are therefore turned round against the answer text:
// 24,12,2024,30,15,9 is Date(2024, 12, 24, 9, 15, 30). Left-out time parts mean midnight.
COleDateTime Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, mo, d, h, mi, s);
}

// ---- organizer --------------------------------------------------------------------

TEST(OrganizerReplies, CountsInAnswerOrder)
{
    struct Case {
        const char* request;
        std::string answer;
        GSM_ORG_KIND kind;
        std::vector<unsigned> counts;   // empty: not parsed
    } cases[] = {
        {"AT+SCXR?\r\n", "+SCXR: 3,100,100", GSM_ORG_SCHEDULE, {3, 100, 100}},
        {"AT+ANXR?\r\n", "+ANXR: 0,50,100", GSM_ORG_ANNIVERSARY, {0, 50, 100}},
        {"AT+TOXR?\r\n", "+TOXR: 7,50,100", GSM_ORG_TODO, {7, 50, 100}},
        {"AT+RCXR?\r\n", "+RCXR: 2,20,40,20,100", GSM_ORG_RESERVEDCALL, {2, 20, 40, 20, 100}},
        {"AT+SCXR?\r\n", "+SCXR: 3,100", GSM_ORG_SCHEDULE, {}},              // a count short
        {"AT+RCXR?\r\n", "+RCXR: 2,20,40", GSM_ORG_RESERVEDCALL, {}},
        // Numbers by the command base's rule: no digits give 0, a blank behind
        // them is none of theirs, unsigned to 4294967295, the low 32 bits kept.
        {"AT+SCXR?\r\n", "+SCXR: 3,x,100", GSM_ORG_SCHEDULE, {3, 0, 100}},
        {"AT+SCXR?\r\n", "+SCXR: ,100 ,100", GSM_ORG_SCHEDULE, {0, 100, 100}},
        {"AT+SCXR?\r\n", "+SCXR: 4294967295,100,100", GSM_ORG_SCHEDULE, {4294967295u, 100, 100}},
        {"AT+SCXR?\r\n", "+SCXR: 99999999999,100,100", GSM_ORG_SCHEDULE, {1215752191u, 100, 100}},
        {"AT+SCXR?\r\n", "+SCXR: 3,100,100,7", GSM_ORG_SCHEDULE, {}},        // a count too many
        {"AT+SCXR?\r\n", "+SCXR: 3,\"100\",100", GSM_ORG_SCHEDULE, {}},      // a text in its place
        {"AT+SCXR?\r\n", "+ANXR: 3,100,100", GSM_ORG_SCHEDULE, {}},          // another list's answer
    };
    for (const Case& c : cases) {
        // Five slots, because a reserved-call answer fills five counts while the other kinds fill
        // three. The 9 is a marker that shows whether a rejected answer such as "3,100" has still
        // written its first count.
        unsigned counts[5] = {9, 9, 9, 9, 9};
        const bool parsed = _CGSMOrganizer::ParseCounts(Reply(c.request, Line(c.request, c.answer)), c.kind, counts);
        // An empty list of expected counts stands for an answer that must be rejected. The
        // assertion ends the test on a mismatch, so the counts below are compared only after a
        // parse that went as expected.
        ASSERT_EQ(parsed, !c.counts.empty()) << c.answer;
        // For the overflowing case, 99999999999 less 23 times 4294967296 leaves 1215752191, the
        // low 32 bits. Overflow is thus no parse failure, unlike a wrong number of counts.
        for (size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(counts[i], c.counts[i]) << c.answer << " #" << i;
        if (!parsed) {
            EXPECT_EQ(counts[0], 9u) << "a reply that does not parse leaves the output: " << c.answer;
        }
    }
    // The answer itself missing: only the echo, or an error.
    unsigned counts[3] = {};
    // The echo contains SCXR too, but followed by a question mark instead of a colon and a blank,
    // so it must not pass for the answer.
    EXPECT_FALSE(_CGSMOrganizer::ParseCounts(Reply("AT+SCXR?\r\n", "AT+SCXR?\r\n"), GSM_ORG_SCHEDULE, counts));
    EXPECT_FALSE(_CGSMOrganizer::ParseCounts(Reply("AT+SCXR?\r\n", "AT+SCXR?\r\n\r\nERROR\r\n"), GSM_ORG_SCHEDULE, counts));
}

TEST(OrganizerReplies, ScheduleDateGroupsAndAlarmFallback)
{
    const char* request = "AT+SCXR=1\r\n";
    COleDateTime start, alarm;
    // A value that no answer here contains, so the check for 1 below proves that the parser wrote
    // the flag.
    int flag = -5;
    std::string text;

    // Sixteen integers and one text. The start is day, month, year, second, minute, hour from the
    // third integer on; the ninth is the alarm flag, and the alarm's own group follows in the same
    // order. The comma after Zahnarzt lies inside the quotes and must not split the text.
    ASSERT_TRUE(CGSMSchedule::ParseSchedule(
        Reply(request, Line(request, "+SCXR: 1,3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,8,\"Zahnarzt, Dr. Müller\"")),
        start, flag, alarm, text));
    EXPECT_EQ(start, Date(2024, 12, 24, 9, 15, 30));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(alarm, Date(2024, 12, 24, 8, 45, 0));
    EXPECT_EQ(text, "Zahnarzt, Dr. Müller");

    // Without an alarm the alarm is the start day at midnight, whatever the group holds.
    ASSERT_TRUE(CGSMSchedule::ParseSchedule(
        Reply(request, Line(request, "+SCXR: 1,3,24,12,2024,30,15,9,0,-1,-1,-1,-1,-1,-1,-1,\"\"")),
        start, flag, alarm, text));
    EXPECT_EQ(flag, 0);
    // Had the -1 parts been used, this date would be invalid. The start's time of 09:15:30 is
    // dropped as well, leaving only its day.
    EXPECT_EQ(alarm, Date(2024, 12, 24));
    EXPECT_EQ(text, "");

    // Parts as they stand: no two-digit year rule, -1 parts give an invalid date.
    ASSERT_TRUE(CGSMSchedule::ParseSchedule(
        Reply(request, Line(request, "+SCXR: 1,-1,-1,-1,-1,-1,-1,-1,1,1,1,1,99,0,0,0,\"x\"")), start, flag, alarm,
        text));
    // The parse succeeds although both dates are unusable: it checks the shape of the answer, not
    // the calendar. A caller has to look at GetStatus before using a date. COleDateTime begins at
    // year 100, so a year of 99 taken literally is out of range.
    EXPECT_EQ(start.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(alarm.GetStatus(), COleDateTime::invalid);   // year 99, not 1999
}

TEST(OrganizerReplies, AnniversaryIsAtMidnightAndFallsBackToItsDate)
{
    const char* request = "AT+ANXR=2\r\n";
    COleDateTime date, alarm;
    int flag = 0;
    std::string text;
    // Thirteen integers and one text: an anniversary has no time of day, so the alarm flag follows
    // directly after the year. It is 0 here, yet the group behind it holds a valid 1 January 2000,
    // which would show up in the alarm if the flag were ignored.
    ASSERT_TRUE(CGSMAnniversary::ParseAnniversary(
        Reply(request, Line(request, "+ANXR: 2,6,14,3,1980,0,1,1,1,2000,0,0,0,\"Годовщина свадьбы\"")), date,
        flag, alarm, text));
    EXPECT_EQ(date, Date(1980, 3, 14));
    EXPECT_EQ(alarm, Date(1980, 3, 14));
    EXPECT_EQ(text, "Годовщина свадьбы");

    ASSERT_TRUE(CGSMAnniversary::ParseAnniversary(
        Reply(request, Line(request, "+ANXR: 2,6,14,3,1980,1,6,13,3,1980,0,0,20,\"生日\"")), date, flag, alarm,
        text));
    EXPECT_EQ(flag, 1);
    // With the flag set, the alarm has its own day and time: 13,3,1980,0,0,20 is 20:00 on the day
    // before the anniversary.
    EXPECT_EQ(alarm, Date(1980, 3, 13, 20, 0, 0));
    EXPECT_EQ(text, "生日");
}

TEST(OrganizerReplies, ReservedCallTextsEndOnlyAtTheirQuoteSequences)
{
    const char* request = "AT+RCXR=4\r\n";
    COleDateTime date, alarm;
    int flag = 0;
    std::string number, name, memo;
    // Sixteen integers laid out as in a schedule, then three texts in the order number, name,
    // memo. The alarm flag is 0, so the alarm falls back to the call's day at midnight and the
    // zeros behind the flag are not read as a date. The comma in the memo does not end it.
    ASSERT_TRUE(CGSMReservedCall::ParseReservedCall(
        Reply(request, Line(request, "+RCXR: 4,2,1,7,2025,0,30,14,0,0,0,0,0,0,0,0,"
                                     "\"+4930123456\",\"Jürgen\",\"call back, then mail\"")),
        date, flag, alarm, number, name, memo));
    EXPECT_EQ(date, Date(2025, 7, 1, 14, 30, 0));
    EXPECT_EQ(alarm, Date(2025, 7, 1));
    EXPECT_EQ(number, "+4930123456");
    EXPECT_EQ(name, "Jürgen");
    EXPECT_EQ(memo, "call back, then mail");
}

TEST(OrganizerReplies, ToDoFlagWordAndDates)
{
    const char* request = "AT+TOXR=1\r\n";
    unsigned long flags = 0;
    int alarm = 0;
    COleDateTime until, done, written;
    std::string text;

    // enable, done, level 1, until; until time 18:05 on the write date's day.
    ASSERT_TRUE(CGSMToDoList::ParseToDoList(
        Reply(request, Line(request, "+TOXR: 1,1,1,1,1,1,0,0,0,0,0,5,18,4,2,1,2025,0,10,9,2,31,12,2024,0,20,7,"
                                     "\"Steuererklärung\"")),
        flags, alarm, until, done, written, text));
    // The level sits in the low two bits, here 1; the three switches that are on add 0x04, 0x08
    // and 0x10, together 0x1D. The alarm flag is not part of this word and comes back separately.
    EXPECT_EQ(flags, 0x1Du);
    EXPECT_EQ(alarm, 1);
    // The until group has zeros for its date and only 0,5,18 as second, minute and hour. The day
    // is borrowed from the write date at the end of the answer, 31 December 2024.
    EXPECT_EQ(until, Date(2024, 12, 31, 18, 5, 0));
    EXPECT_EQ(done, Date(2025, 1, 2, 9, 10, 0));
    EXPECT_EQ(written, Date(2024, 12, 31, 7, 20, 0));
    EXPECT_EQ(text, "Steuererklärung");

    // Not done: the done date is 2000-01-01 whatever the answer holds; level 3 alone.
    ASSERT_TRUE(CGSMToDoList::ParseToDoList(
        Reply(request, Line(request, "+TOXR: 1,0,0,7,0,0,0,0,0,0,0,0,0,4,2,1,2025,0,10,9,2,31,12,2024,0,20,7,\"\"")),
        flags, alarm, until, done, written, text));
    // The answer's level is 7, but only 3 arrives, so an oversized level does not spill into the
    // switch bits above it.
    EXPECT_EQ(flags, 0x03u);
    EXPECT_EQ(done, Date(2000, 1, 1));
}

TEST(OrganizerReplies, NewIndexIsTakenFromTheAnswerNotFromTheEcho)
{
    int index = 0;
    // The entry's text deliberately contains the answer prefix with a 9. The echo repeats the
    // request, so a search that began at the start of the reply would find this 9 before the real
    // index.
    const char* request = "AT+SCXW=1,1,1,2025,0,0,0,0,1,1,1,2025,0,0,0,\"SCXW: 9\"\r\n";
    EXPECT_TRUE(_CGSMOrganizer::ParseNewIndex(Reply(request, Line(request, "+SCXW: 4")), GSM_ORG_SCHEDULE, index));
    EXPECT_EQ(index, 4);
    // Cleared so that the 4 from the call above cannot hide a write by the failing calls that
    // follow; it must still be 0 after them.
    index = 0;
    EXPECT_FALSE(_CGSMOrganizer::ParseNewIndex(Reply(request, std::string(request) + "\r\nOK\r\n"),
                                               GSM_ORG_SCHEDULE, index));
    // No index, or 0, which no entry has (a later rewrite of index 0 would add).
    EXPECT_FALSE(_CGSMOrganizer::ParseNewIndex(Reply(request, Line(request, "+SCXW: ")), GSM_ORG_SCHEDULE, index));
    EXPECT_FALSE(_CGSMOrganizer::ParseNewIndex(Reply(request, Line(request, "+SCXW: 0")), GSM_ORG_SCHEDULE, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(_CGSMOrganizer::ParseNewIndex(Reply(request, Line(request, "+SCXW: 4 ")), GSM_ORG_SCHEDULE, index));
    EXPECT_EQ(index, 4);
}

// Every entry answer cut anywhere before its end, a field too many or too few,
// a text without its quotes: not parsed, and nothing read past the reply.
TEST(OrganizerReplies, EntryAnswersThatDoNotFitAreNotParsed)
{
    struct Case {
        const char* request;
        GSM_ORG_KIND kind;
        std::string answer;
    };
    // One well-formed answer per kind, with 16, 13, 16 and 27 integers; the reserved call has
    // three texts, the others one. Each is parsed whole first, so that the failures afterwards can
    // only come from the cut.
    const Case good[] = {
        {"AT+SCXR=1\r\n", GSM_ORG_SCHEDULE, "+SCXR: 1,3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,8,\"Termin\""},
        {"AT+ANXR=1\r\n", GSM_ORG_ANNIVERSARY, "+ANXR: 1,6,14,3,1980,0,1,1,1,2000,0,0,0,\"a\""},
        {"AT+RCXR=1\r\n", GSM_ORG_RESERVEDCALL, "+RCXR: 1,2,1,7,2025,0,30,14,0,0,0,0,0,0,0,0,\"1\",\"b\",\"c\""},
        {"AT+TOXR=1\r\n", GSM_ORG_TODO,
         "+TOXR: 1,1,1,1,1,1,0,0,0,0,0,5,18,4,2,1,2025,0,10,9,2,31,12,2024,0,20,7,\"t\""},
    };
    for (const Case& c : good) {
        const std::string full = Line(c.request, c.answer);
        GSM_ORG_ENTRY entry;
        ASSERT_TRUE(_CGSMOrganizer::ParseEntry(Reply(c.request, full), c.kind, entry)) << c.answer;
        // Cut anywhere up to the CR LF behind the last text.
        const size_t end = full.find("\"\r\n", std::string(c.request).size()) + 3;
        // The longest cut, end - 1, lacks just the LF behind the closing quote, and even that is
        // rejected. The shortest ones end inside the echo or are empty.
        for (size_t cut = 0; cut < end; ++cut)
            EXPECT_FALSE(_CGSMOrganizer::ParseEntry(Reply(c.request, full.substr(0, cut)), c.kind, entry))
                << c.answer << " cut at " << cut;
    }

    const Case bad[] = {
        {"AT+SCXR=1\r\n", GSM_ORG_SCHEDULE, "+SCXR: 1,3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,\"one integer short\""},
        {"AT+SCXR=1\r\n", GSM_ORG_SCHEDULE, "+SCXR: 1,3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,8,8,\"one too many\""},
        {"AT+SCXR=1\r\n", GSM_ORG_SCHEDULE, "+SCXR: 1,3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,8,unquoted"},
        {"AT+SCXR=1\r\n", GSM_ORG_SCHEDULE, "+SCXR: 1,3,24,12,20\"24,30,15,9,1,3,24,12,2024,0,45,8,\"a quote\""},
        {"AT+SCXR=1\r\n", GSM_ORG_SCHEDULE, "+SCXR 1,3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,8,\"no colon\""},
        {"AT+RCXR=1\r\n", GSM_ORG_RESERVEDCALL, "+RCXR: 1,2,1,7,2025,0,30,14,0,0,0,0,0,0,0,0,\"1\",\"two texts\""},
        {"AT+TOXR=1\r\n", GSM_ORG_TODO, "+TOXR: 1,1,1,1,1,1,0,0,0,0,0,5,18,4,2,1,2025,0,10,9,2,31,12,2024,0,20,\"25\""},
        {"AT+TOXR=1\r\n", GSM_ORG_TODO, "+TOXR: 1,\"no integers\""},
    };
    // Line gives these answers a proper echo, line end and OK, so the reply is complete and only
    // the shape of the answer can be the reason for rejecting it.
    for (const Case& c : bad) {
        GSM_ORG_ENTRY entry;
        EXPECT_FALSE(_CGSMOrganizer::ParseEntry(Reply(c.request, Line(c.request, c.answer)), c.kind, entry))
            << c.answer;
    }

    // A text longer than the reply buffer: the reply is cut, and a cut reply has no record.
    const std::string longText(2000, 'x');
    GSM_ORG_ENTRY entry;
    EXPECT_FALSE(_CGSMOrganizer::ParseEntry(
        Reply("AT+SCXR=1\r\n", Line("AT+SCXR=1\r\n", "+SCXR: 1,3,24,12,2024,30,15,9,0,0,0,0,0,0,0,0,\"" + longText + "\"")),
        GSM_ORG_SCHEDULE, entry));
}

// ---- call records -------------------------------------------------------------------

TEST(CallRecordReplies, RecordsWithTheirYearRule)
{
    // Years below 70 belong to 2000 and those from 70 to 99 to 1900: 69 gives 2069, 70 gives 1970.
    // A four-digit year stays as it is. The duration behind the number also starts with the
    // seconds, so 12,3,0 is 3 minutes 12 seconds.
    struct Case {
        std::string answer;
        COleDateTime time;
        std::string number;
        int hours, minutes, seconds;
        double last;
    } cases[] = {
        {"+LOXR: 1,24,12,05,30,15,9,\"+4930123456\",12,3,0,1", Date(2005, 12, 24, 9, 15, 30), "+4930123456", 0, 3, 12, 1},
        {"+LOXR: 1,31,12,99,59,59,23,\"0301234567\",5,0,1,2", Date(1999, 12, 31, 23, 59, 59), "0301234567", 1, 0, 5, 2},
        {"+LOXR: 2,2,3,2005,10,20,8,\"112\",40,10,0,0", Date(2005, 3, 2, 8, 20, 10), "112", 0, 10, 40, 0},
        {"+LOXR: 2,15,6,69,0,30,12,\"\",0,1,0,0", Date(2069, 6, 15, 12, 30, 0), "", 0, 1, 0, 0},
        {"+LOXR: 3,5,7,70,1,2,3,\"x\",0,0,0,7", Date(1970, 7, 5, 3, 2, 1), "x", 0, 0, 0, 7},
    };
    const char* request = "AT+LOXR=1,1\r\n";
    for (const Case& c : cases) {
        GSM_CALL_RECORD record;
        ASSERT_TRUE(CGSMCallRecords::ParseCallRecord(Reply(request, Line(request, c.answer)), record)) << c.answer;
        EXPECT_EQ(record.time, c.time) << c.answer;
        EXPECT_EQ(record.number, c.number) << c.answer;
        EXPECT_EQ(record.duration.GetHours(), c.hours) << c.answer;
        EXPECT_EQ(record.duration.GetMinutes(), c.minutes) << c.answer;
        EXPECT_EQ(record.duration.GetSeconds(), c.seconds) << c.answer;
        EXPECT_EQ(record.duration.GetDays(), 0) << c.answer;
        EXPECT_EQ(record.last, c.last) << c.answer;
    }

    // Numbers as phones write them: empty, with a blank behind, a fraction.
    GSM_CALL_RECORD loose;
    ASSERT_TRUE(CGSMCallRecords::ParseCallRecord(
        Reply(request, Line(request, "+LOXR: ,24 ,12,05,,15,9,\"1\",,3,,1.5")), loose));
    // The empty second counts as 0, and so do the empty first field and the empty duration parts,
    // which leaves 3 minutes, or 180 seconds.
    EXPECT_EQ(loose.time, Date(2005, 12, 24, 9, 15, 0));
    EXPECT_EQ(loose.duration.GetTotalSeconds(), 180);
    // The field is a double but is read as an integer: 1.5 loses its fraction.
    EXPECT_EQ(loose.last, 1.0);

    // A month 13 is read, and gives a date that is not valid.
    GSM_CALL_RECORD record;
    ASSERT_TRUE(CGSMCallRecords::ParseCallRecord(
        Reply(request, Line(request, "+LOXR: 1,1,13,2005,0,0,0,\"1\",0,0,0,0")), record));
    EXPECT_EQ(record.time.GetStatus(), COleDateTime::invalid);
}

TEST(CallRecordReplies, AnswersThatDoNotFitAreNotParsed)
{
    const char* request = "AT+LOXR=1,1\r\n";
    const std::string full = Line(request, "+LOXR: 1,24,12,05,30,15,9,\"+4930123456\",12,3,0,1");
    GSM_CALL_RECORD record;
    const size_t end = full.find("\r\n\r\nOK") + 1;   // the last value ends at its CR LF
    // Here cut == end is included, and that reply ends in the CR without its LF. The last field is
    // a bare number, so without a full line end a 1 could be the beginning of a 12; it must not be
    // accepted.
    for (size_t cut = 0; cut <= end; ++cut)
        EXPECT_FALSE(CGSMCallRecords::ParseCallRecord(Reply(request, full.substr(0, cut)), record)) << cut;

    const char* bad[] = {
        "+LOXR: 1,24,12,05,30,15,\"+4930123456\",12,3,0,1",        // the hour missing
        "+LOXR: 1,24,12,05,30,15,9,+4930123456,12,3,0,1",          // number not quoted
        "+LOXR: 1,24,12,05,30,15,9,\"+4930123456\",12,3,0",        // the last value missing
        "+LOXR: 1,24,12,05,30,15,9,\"+4930123456\",12,3,0,1,1",    // one too many
    };
    for (const char* answer : bad)
        EXPECT_FALSE(CGSMCallRecords::ParseCallRecord(Reply(request, Line(request, answer)), record)) << answer;
}

TEST(CallRecordReplies, CountsAndCallTime)
{
    unsigned counts[6] = {};
    // Exactly six counts are required, and they are stored in answer order. Five or seven are
    // refused below instead of being padded or shortened.
    ASSERT_TRUE(CGSMCallRecords::ParseStorageInfo(
        Reply("AT+LOXR?\r\n", Line("AT+LOXR?\r\n", "+LOXR: 3,20,2,20,1,30")), counts));
    EXPECT_EQ(std::vector<unsigned>(counts, counts + 6), (std::vector<unsigned>{3, 20, 2, 20, 1, 30}));
    EXPECT_FALSE(CGSMCallRecords::ParseStorageInfo(
        Reply("AT+LOXR?\r\n", Line("AT+LOXR?\r\n", "+LOXR: 3,20,2,20,1")), counts));
    EXPECT_FALSE(CGSMCallRecords::ParseStorageInfo(
        Reply("AT+LOXR?\r\n", Line("AT+LOXR?\r\n", "+LOXR: 3,20,2,20,1,30,5")), counts));

    unsigned times[4] = {};
    ASSERT_TRUE(CGSMCallRecords::ParseCallTime(Reply("AT+LOXT\r\n", Line("AT+LOXT\r\n", "+LOXT: 3725,86400,120,7")),
                                               times));
    EXPECT_EQ(std::vector<unsigned>(times, times + 4), (std::vector<unsigned>{3725, 86400, 120, 7}));
    EXPECT_FALSE(CGSMCallRecords::ParseCallTime(Reply("AT+LOXT\r\n", Line("AT+LOXT\r\n", "+LOXT: 3725,86400,120")),
                                                times));
    // All four values are there, but no CR LF follows the 7, so it might be the first digit of a
    // longer number.
    EXPECT_FALSE(CGSMCallRecords::ParseCallTime(Reply("AT+LOXT\r\n", "AT+LOXT\r\n\r\n+LOXT: 3725,86400,120,7"),
                                                times));
}

} // namespace
