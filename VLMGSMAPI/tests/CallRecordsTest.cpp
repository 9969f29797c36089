// The call-record commands against the handset, which starts with three
// records in list 1, two in list 2 and one in list 3.
#include "VLMGSMAPI/CallRecords.h"

#include "OnlinePhone.h"

#include <string>
#include <vector>

namespace {

using test::ThrownCode;

class CallRecords : public test::OnlinePhone {
protected:
    // Returns used and total for lists 1, 2 and 3 in turn, so {3, 20, 2, 20, 1, 20} means that
    // list 1 holds 3 of 20 records, list 2 holds 2 of 20 and list 3 holds 1 of 20.
    std::vector<unsigned int> counts()
    {
        std::vector<unsigned int> c(6);
        calls_.GetStorageInfo(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        return c;
    }

    // Reads a whole record and keeps its number text. A refused read throws out of here, which is
    // what the ThrownCode checks below catch.
    std::string number(GSM_CALLTYPE type, int index)
    {
        COleDateTime time;
        std::string text;
        COleDateTimeSpan duration;
        calls_.ReadCallRecords(type, index, time, text, duration, nullptr);
        return text;
    }

    CGSMCallRecords calls_;
};

TEST_F(CallRecords, ThreeListsWithTheirCountsAndCallTime)
{
    EXPECT_EQ(counts(), (std::vector<unsigned int>{3, 20, 2, 20, 1, 20}));

    unsigned int time[4] = {};
    calls_.ReadCallTime(&time[0], &time[1], &time[2], &time[3]);
    EXPECT_EQ(std::vector<unsigned int>(time, time + 4), (std::vector<unsigned int>{3725, 86400, 120, 7}));
    EXPECT_EQ(handset().requests().back(), "AT+LOXT\r\n");

    COleDateTime when;
    std::string text;
    COleDateTimeSpan duration;
    // Starts at a value no check expects, so a call that left it unwritten would show.
    double last = -1;
    calls_.ReadCallRecords(GSM_CALLTYPE_1, 1, when, text, duration, &last);
    EXPECT_EQ(handset().requests().back(), "AT+LOXR=1,1\r\n");
    EXPECT_EQ(when, COleDateTime(2005, 12, 24, 9, 15, 30));
    EXPECT_EQ(text, "+4930123456");
    EXPECT_EQ(duration.GetMinutes(), 3);
    EXPECT_EQ(duration.GetSeconds(), 12);
    EXPECT_EQ(last, 1.0);

    calls_.ReadCallRecords(GSM_CALLTYPE_1, 2, when, text, duration, &last);
    EXPECT_EQ(when, COleDateTime(1999, 1, 1, 0, 0, 0));
    EXPECT_EQ(text, "");   // a record without a number
    calls_.ReadCallRecords(GSM_CALLTYPE_2, 2, when, text, duration, &last);
    EXPECT_EQ(when, COleDateTime(2069, 6, 15, 12, 30, 0));
    calls_.ReadCallRecords(GSM_CALLTYPE_3, 1, when, text, duration, &last);
    EXPECT_EQ(when, COleDateTime(1970, 7, 5, 3, 2, 1));
    EXPECT_EQ(text, "+8613800138000");

    // List 3 holds a single record, so index 2 lies behind its end and the read throws.
    EXPECT_EQ(ThrownCode([&] { number(GSM_CALLTYPE_3, 2); }), GSMCmeError(22));
}

TEST_F(CallRecords, DeletingARecordOrAList)
{
    calls_.DeleteCallRecords(GSM_CALLTYPE_1, 1);
    EXPECT_EQ(handset().requests().back(), "AT+LOXD=1,1\r\n");
    // The old record 2, which has no number, has moved up to index 1, hence the empty text.
    EXPECT_EQ(number(GSM_CALLTYPE_1, 1), "");   // the list closed its gap
    EXPECT_EQ(counts(), (std::vector<unsigned int>{2, 20, 2, 20, 1, 20}));

    calls_.DeleteCallType(GSM_CALLTYPE_2);
    EXPECT_EQ(handset().requests().back(), "AT+LOXE=2\r\n");
    EXPECT_EQ(ThrownCode([&] { number(GSM_CALLTYPE_2, 1); }), GSMCmeError(22));
    // Emptying list 2 takes its used count to 0 and leaves its total at 20.
    EXPECT_EQ(counts(), (std::vector<unsigned int>{2, 20, 0, 20, 1, 20}));

    EXPECT_EQ(ThrownCode([&] { calls_.DeleteCallRecords(GSM_CALLTYPE_3, 5); }), GSMCmeError(22));
}

TEST_F(CallRecords, CachedCountsMoveOnlyForTheListOfADeletedRecord)
{
    CALL_STORAGE_INFO info{};
    // The refresh loads the phone's real counts into the cache, the starting point for the moves
    // checked below.
    ASSERT_TRUE(VLMGSM_GetCallStorageInfo(info, true));
    EXPECT_EQ(info.used1, 3u);
    EXPECT_EQ(info.used2, 2u);
    EXPECT_EQ(info.total3, 20u);

    // This lowers the cached used2 from 2 to 1, while the next call empties list 1 on the phone
    // and leaves the cached used1 at 3.
    calls_.DeleteCallRecords(GSM_CALLTYPE_2, 1);
    calls_.DeleteCallType(GSM_CALLTYPE_1);   // a whole list: the cache stays
    // Cleared after the deletes, so an empty request list proves that the read below came from the
    // cache.
    handset().clearRequests();
    ASSERT_TRUE(VLMGSM_GetCallStorageInfo(info, false));
    EXPECT_TRUE(handset().requests().empty());
    EXPECT_EQ(info.used1, 3u);
    EXPECT_EQ(info.used2, 1u);
    EXPECT_EQ(info.used3, 1u);

    // The first call takes used3 from 1 to 0 and the second leaves it there; 4 names none of the
    // three lists and changes no count.
    __DecCallItemCount(GSM_CALLTYPE_3);
    __DecCallItemCount(GSM_CALLTYPE_3);   // not below 0
    __DecCallItemCount(static_cast<GSM_CALLTYPE>(4));
    ASSERT_TRUE(VLMGSM_GetCallStorageInfo(info, false));
    EXPECT_EQ(info.used1, 3u);
    EXPECT_EQ(info.used2, 1u);
    EXPECT_EQ(info.used3, 0u);

    CALL_TIME time{};
    ASSERT_TRUE(VLMGSM_GetCallTime(time, false));
    EXPECT_EQ(time.time1, 3725u);
    EXPECT_EQ(time.time4, 7u);
    // The refused refresh must replace the times read just before, such as 3725, with zeros.
    handset().addRule(handset::Rule::cmeError("AT+LOXT", 3));
    EXPECT_FALSE(VLMGSM_GetCallTime(time, true));
    EXPECT_EQ(time.time1 + time.time2 + time.time3 + time.time4, 0u);
}

} // namespace

namespace {

// Phones leave a 0 out, pad a number with a blank, and count call time in
// unsigned seconds: each is read by the integer rule of every other answer,
// at the first try.
TEST_F(CallRecords, NumbersAsPhonesWriteThemAreReadAtOnce)
{
    handset().withState([](handset::HandsetState& state) { state.data.emptyNumbers = true; });
    handset().clearRequests();
    COleDateTime when;
    std::string text;
    COleDateTimeSpan duration;
    double last = -1;
    calls_.ReadCallRecords(GSM_CALLTYPE_1, 2, when, text, duration, &last);   // "1,1,1,1999,,,,\"\",,,,"
    EXPECT_EQ(when, COleDateTime(1999, 1, 1, 0, 0, 0));
    EXPECT_EQ(duration.GetTotalSeconds(), 0);
    EXPECT_EQ(last, 0.0);
    // One request shows that the empty fields were accepted at once; a reply taken for damaged and
    // asked for again would give more.
    EXPECT_EQ(handset().requests().size(), 1u);

    // An answer to AT+LOXT and the four times it must give; 4294967295 is the largest 32-bit
    // unsigned value.
    struct Case {
        const char* what;
        std::string answer;
        std::vector<unsigned int> times;
    } cases[] = {
        {"a blank behind a number", "\r\n+LOXT: 3725 ,86400,120,7\r\n\r\nOK\r\n", {3725, 86400, 120, 7}},
        {"beyond 2^31-1", "\r\n+LOXT: 4294967295,3000000000,0,1\r\n\r\nOK\r\n", {4294967295u, 3000000000u, 0, 1}},
        {"empty fields", "\r\n+LOXT: ,,120,\r\n\r\nOK\r\n", {0, 0, 120, 0}},
    };
    for (const Case& c : cases) {
        handset().clearRequests();
        handset().addRule(handset::Rule::garbage("AT+LOXT", c.answer));
        // Preset to 9 so that an empty field has to be written as 0; one that was skipped would
        // keep the 9.
        unsigned int time[4] = {9, 9, 9, 9};
        calls_.ReadCallTime(&time[0], &time[1], &time[2], &time[3]);
        EXPECT_EQ(std::vector<unsigned int>(time, time + 4), c.times) << c.what;
        EXPECT_EQ(handset().requests().size(), 1u) << c.what;
    }
}

} // namespace
