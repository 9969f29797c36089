// The storage-information getters against the simulated handset: each answers
// from the connection cache after its first query, asks again on refresh (where
// it has one), after a failure and after the cache was cleared, and hands out
// its failure values when the phone does not answer.
#include "VLMGSMAPI/CallRecords.h"
#include "VLMGSMAPI/Organizer.h"
#include "VLMGSMAPI/StorageInfo.h"
#include "VLMGSMAPI/Sms.h"
#include "VLMGSMAPI/StoreCounts.h"

#include "PhoneFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Values = std::vector<DWORD>;

struct Getter {
    const char* name;
    const char* query;       // the request that reaches the phone
    bool refreshable;
    std::function<bool(bool refresh, Values& out)> get;
    Values failure;          // what a failed query hands out
};

Values Flat(const STORAGE_INFO& i) { return {i.used, i.total}; }
Values Flat(const ORG_STORAGE_INFO& i) { return {i.used, i.total, i.limit}; }
Values Flat(const RVC_STORAGE_INFO& i) { return {i.value1, i.value2, i.value5, i.value3, i.value4}; }
Values Flat(const CALL_STORAGE_INFO& i) { return {i.used1, i.total1, i.used2, i.total2, i.used3, i.total3}; }
Values Flat(const CALL_TIME& t) { return {t.time1, t.time2, t.time3, t.time4}; }
Values Flat(const GSM_PB_RESTRICTION& r)
{
    return {r.minIndex, r.maxIndex, r.textLength, r.numberLength, r.urlLength, r.emailLength, r.memoLength};
}
Values Flat(const GSM_FILESYSTEM_INFO& i)
{
    return {static_cast<DWORD>(i.number1), static_cast<DWORD>(i.blockSize), static_cast<DWORD>(i.number6),
            static_cast<DWORD>(i.separatorFlag), i.flag7};
}

template <typename Record, typename Call>
std::function<bool(bool, Values&)> Getting(Call call)
{
    return [call](bool refresh, Values& out) {
        Record record{};
        const bool ok = call(record, refresh);
        out = Flat(record);
        return ok;
    };
}

std::vector<Getter> Getters()
{
    return {
        {"phonebook counts", "AT+CPBS?", true,
         Getting<STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetPboStorageInfo(GSM_STORAGE_ME, r, f); }), {0, 0}},
        {"SMS counts", "AT+CPMS=", true,
         Getting<STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetSmsStorageInfo(GSM_STORAGE_ME, r, f); }), {0, 0}},
        {"schedule counts", "AT+SCXR?", true,
         Getting<ORG_STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetSchStorageInfo(r, f); }), {0, 0, 0}},
        {"anniversary counts", "AT+ANXR?", true,
         Getting<ORG_STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetAnnStorageInfo(r, f); }), {0, 0, 0}},
        {"to-do counts", "AT+TOXR?", true,
         Getting<ORG_STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetTdlStorageInfo(r, f); }), {0, 0, 0}},
        {"reserved-call counts", "AT+RCXR?", true,
         Getting<RVC_STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetRvcStorageInfo(r, f); }), {0, 0, 0, 0, 0}},
        {"call-record counts", "AT+LOXR?", true,
         Getting<CALL_STORAGE_INFO>([](auto& r, bool f) { return VLMGSM_GetCallStorageInfo(r, f); }), {0, 0, 0, 0, 0, 0}},
        {"call time", "AT+LOXT", true,
         Getting<CALL_TIME>([](auto& r, bool f) { return VLMGSM_GetCallTime(r, f); }), {0, 0, 0, 0}},
        {"phonebook field limits", "AT+CPBR=?", false,
         Getting<GSM_PB_RESTRICTION>([](auto& r, bool) { return VLMGSM_GetPbRestriction(GSM_STORAGE_ME, r); }),
         {1, 0, 0, 0, 0, 0, 0}},
        {"file-system information", "AT+FSIF", false,
         Getting<GSM_FILESYSTEM_INFO>([](auto& r, bool) { return VLMGSM_GetFileSystemInfo(r); }),
         {static_cast<DWORD>(-1), 0, 3, 1, 0}},
    };
}

class StorageInfoTest : public test::PhoneFixture {
protected:
    void SetUp() override
    {
        PhoneFixture::SetUp();
        connect();
        _CGSMBase::SetOnlineFlag(true);
    }

    // The port closes and opens again: the cache is cleared with the close.
    void Reconnect()
    {
        VLMGSM_ClosePort();
        connect();
    }

    size_t Queries(const char* query)
    {
        size_t count = 0;
        for (const std::string& request : handset().requests())
            count += request.rfind(query, 0) == 0;
        return count;
    }
};

TEST_F(StorageInfoTest, EveryGetterFollowsTheGetterRule)
{
    for (const Getter& g : Getters()) {
        SCOPED_TRACE(g.name);
        handset().clearRequests();
        Values first, again;
        ASSERT_TRUE(g.get(false, first));
        EXPECT_NE(first, g.failure) << "the phone's own answer";
        ASSERT_TRUE(g.get(false, again));
        EXPECT_EQ(again, first);
        EXPECT_EQ(Queries(g.query), 1u) << "the second answer comes from the cache";

        ASSERT_TRUE(g.get(true, again));
        EXPECT_EQ(Queries(g.query), g.refreshable ? 2u : 1u) << "a refresh asks again where it may";

        Reconnect();
        ASSERT_TRUE(g.get(false, again));
        EXPECT_EQ(Queries(g.query), 1u) << "after a disconnect it asks again";

        // A failed query hands out the failure values and leaves the item
        // invalid, so the next call asks again.
        Reconnect();
        handset().addRule(handset::Rule::cmeError(g.query, 3));
        Values failed;
        EXPECT_FALSE(g.get(false, failed));
        EXPECT_EQ(failed, g.failure);
        handset().clearRequests();
        EXPECT_TRUE(g.get(false, again));
        EXPECT_EQ(again, first);
        EXPECT_EQ(Queries(g.query), 1u);
    }
}

TEST_F(StorageInfoTest, EveryStorageButPhoneMemorySharesOneEntry)
{
    STORAGE_INFO counts{};
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(GSM_STORAGE_SM, counts, false));
    GSM_PB_RESTRICTION limits{};
    ASSERT_TRUE(VLMGSM_GetPbRestriction(GSM_STORAGE_SM, limits));
    handset().clearRequests();
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(static_cast<GSM_STORAGE>(0), counts, false));
    ASSERT_TRUE(VLMGSM_GetPbRestriction(static_cast<GSM_STORAGE>(4), limits));
    EXPECT_TRUE(handset().requests().empty()) << "storages 0 and 4 share the SIM's entries";
    ASSERT_TRUE(VLMGSM_GetPbRestriction(GSM_STORAGE_ME, limits));
    EXPECT_FALSE(handset().requests().empty()) << "phone memory has its own";
}

TEST_F(StorageInfoTest, FileSystemInformationSetsTheUploadBlockSize)
{
    // A size the phone does not report, so that only the phone's answer can set 512.
    CGSMFileSystem::SizePacket = 100;
    GSM_FILESYSTEM_INFO info;
    ASSERT_TRUE(VLMGSM_GetFileSystemInfo(info));
    EXPECT_EQ(info.blockSize, 512);
    EXPECT_EQ(CGSMFileSystem::SizePacket.load(), 512u);
    CGSMFileSystem::SizePacket = CGSMFileSystem::kDefaultPacket;
}

} // namespace

namespace {

// Count answers whose numbers are missing are no counts: the getter fails and
// hands out its failure values instead of an empty store.
TEST_F(StorageInfoTest, CountAnswersWithoutNumbersAreNoCounts)
{
    struct Case {
        const char* what;
        const char* reply;
    } cases[] = {
        {"no numbers at all", "\r\n+CPMS: ,,,,,\r\n\r\nOK\r\n"},
        {"blanks in their place", "\r\n+CPMS:  , , , , , \r\n\r\nOK\r\n"},
        {"a total without digits", "\r\n+CPMS: 3,x,3,x,3,x\r\n\r\nOK\r\n"},
    };
    for (const Case& c : cases) {
        handset::Rule rule = handset::Rule::garbage("AT+CPMS", c.reply);
        rule.times = _CGSMBase::kRetryCount;   // every try of the retry rule
        handset().addRule(rule);
        STORAGE_INFO info{7, 7};
        EXPECT_FALSE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, true)) << c.what;
        EXPECT_EQ(Flat(info), (Values{0, 0})) << c.what;
    }
    STORAGE_INFO info{};
    EXPECT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_SM, info, true));
    EXPECT_EQ(Flat(info), (Values{0, 30}));
}

// The handset selects as the standard says: one store word selects the store
// messages are read and deleted from; the writing and receiving stores stay.
TEST_F(StorageInfoTest, OneStoreWordSelectsOnlyTheReadingStore)
{
    auto answer = [](const char* request) {
        CCommParam param(request);
        EXPECT_EQ(COMM_Communicate(param, 4000), COMM_OK) << request;
        const std::string text(param.response, param.responseLen);
        const size_t at = text.find("+CPMS: ");
        return at == std::string::npos ? text : text.substr(at, text.find('\r', at) - at);
    };
    EXPECT_EQ(answer("AT+CPMS=\"SM\"\r\n"), "+CPMS: 0,30,0,50,0,50");
    EXPECT_EQ(answer("AT+CPMS=\"ME\",\"SM\"\r\n"), "+CPMS: 0,50,0,30,0,50");
    EXPECT_EQ(answer("AT+CPMS=\"SM\",\"SM\",\"SM\"\r\n"), "+CPMS: 0,30,0,30,0,30");
    EXPECT_EQ(answer("AT+CPMS=\"ME\"\r\n"), "+CPMS: 0,50,0,30,0,30");
}

} // namespace
