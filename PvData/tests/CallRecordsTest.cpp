// Call records against the simulated handset through the real phone library:
// the three passes with their ids and progress, the delete that checks the
// record and numbers the list as each model's phone does, the call-log
// password, and what a record cannot do.
#include "DataFixture.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/CallRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using test::DataEnvironment;
using test::FakeObserver;

// The handset's call lists filled by the test. The handset's own lists are
// fixed, so this family answers "LOX" in their place: counts, reads and
// deletes, a deleted record closing its gap, and on a phone that keeps one
// record per number every record of the deleted one's number going with it.
class CallLog : public handset::CommandFamily {
public:
    struct Record {
        int minute;   // the call's time: 2026-03-01 10:<minute>:00
        std::string number;
    };

    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        using handset::replies::cmeError;
        using handset::replies::line;
        using handset::replies::ok;
        if (request.is("AT+LOXR?")) {
            std::string text = "+LOXR: ";
            for (size_t i = 0; i < lists.size(); ++i)
                text += (i ? "," : "") + std::to_string(lists[i].size()) + "," + std::to_string(kCapacity);
            return handset::Reply{line(text), {}};
        }
        int list = 0, index = 0;
        if (auto args = request.argumentsAfter("AT+LOXR=")) {
            if (!locate(*args, list, index))
                return handset::Reply{cmeError(21), {}};
            if (index > static_cast<int>(lists[list].size()))
                return handset::Reply{cmeError(22), {}};
            const Record& r = lists[list][index - 1];
            return handset::Reply{line("+LOXR: " + std::to_string(list + 1) + ",1,3,2026,0," + std::to_string(r.minute)
                                       + ",10,\"" + r.number + "\",5,1,0,0"),
                                  {}};
        }
        if (auto args = request.argumentsAfter("AT+LOXD=")) {
            if (!locate(*args, list, index) || index > static_cast<int>(lists[list].size()))
                return handset::Reply{cmeError(22), {}};
            auto& l = lists[list];
            const std::string number = l[index - 1].number;
            if (byNumber)
                std::erase_if(l, [&](const Record& r) { return r.number == number; });
            else
                l.erase(l.begin() + index - 1);
            return handset::Reply{ok(), {}};
        }
        return std::nullopt;
    }

    static constexpr int kCapacity = 10;
    std::array<std::vector<Record>, 3> lists;
    bool byNumber = false;

private:
    static bool locate(const std::string& args, int& list, int& index)
    {
        const size_t comma = args.find(',');
        if (comma == std::string::npos)
            return false;
        list = std::atoi(args.substr(0, comma).c_str()) - 1;
        index = std::atoi(args.substr(comma + 1).c_str());
        return list >= 0 && list < 3 && index >= 1 && index <= kCapacity;
    }
};

class CallRecordsPhone : public test::DataPhone {
protected:
    void SetUp() override
    {
        test::DataPhone::SetUp();
        auto family = std::make_unique<CallLog>();
        log = family.get();
        handset().addFamily(std::move(family));
    }

    void fill(std::array<std::vector<CallLog::Record>, 3> lists)
    {
        handset().withState([&](handset::HandsetState&) { log->lists = std::move(lists); });
    }

    std::vector<long> ids(PVCALLTYPE type)
    {
        std::vector<long> out;
        for (const auto& item : CCallRecords::Instance().Items()) {
            const auto& r = static_cast<const CCallRecordsItem&>(*item);
            if (r.GetType() == type)
                out.push_back(r.PeekID());
        }
        return out;
    }

    CCallRecordsItem* record(PVCALLTYPE type, long id)
    {
        for (const auto& item : CCallRecords::Instance().Items()) {
            auto& r = static_cast<CCallRecordsItem&>(*item);
            if (r.GetType() == type && r.PeekID() == id)
                return &r;
        }
        return nullptr;
    }

    CallLog* log = nullptr;
    FakeObserver observer;
};

TEST_F(CallRecordsPhone, ThreePassesGiveIdsPerListAndOneProgressTotal)
{
    fill({{{{1, "0301"}, {2, "0302"}}, {}, {{3, "+49303"}, {4, "0304"}, {5, "0305"}}}});
    ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    EXPECT_EQ(ids(PVCALL_1), (std::vector<long>{1, 2}));
    EXPECT_TRUE(ids(PVCALL_2).empty());
    EXPECT_EQ(ids(PVCALL_3), (std::vector<long>{1, 2, 3}));
    ASSERT_EQ(observer.reports.size(), 6u);
    EXPECT_EQ(observer.reports.front(), (ReloadProgress{PVDATA_CALLRECORDS, STORAGE_PHONE, 0, 5}));
    EXPECT_EQ(observer.reports.back(), (ReloadProgress{PVDATA_CALLRECORDS, STORAGE_PHONE, 5, 5}));
    EXPECT_EQ(CCallRecords::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);
    EXPECT_EQ(CCallRecords::Instance().GetItemCount(PVCALL_3), 3);

    const CCallRecordsItem* r = record(PVCALL_3, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetPhone(), "+49303");
    EXPECT_EQ(r->GetTime(), COleDateTime(2026, 3, 1, 10, 3, 0));
    EXPECT_EQ(r->GetUsedTime().GetTotalSeconds(), 65.0);
    // Each pass reads only as far as its list's records: list 2 is not read at all.
    EXPECT_FALSE(sent("AT+LOXR=2,"));
    EXPECT_FALSE(sent("AT+LOXR=1,3"));
}

TEST_F(CallRecordsPhone, ADeleteNumbersTheRestOfItsListAsTheModelsPhoneDoes)
{
    struct Case {
        const char* what;
        const char* model;
        bool byNumber;
        std::vector<long> idsAfter;   // list 1
        unsigned cachedUsedAfter;
    };
    const Case cases[] = {
        // Deleting the second of four: the others close up.
        {"a phone that deletes the one record", "VELMORA VRN-A100", false, {1, 2, 3}, 3},
        // The second one's number is also the first's and the fourth's: all three go.
        {"a phone that keeps one record per number", "VELMORA VRN-B100", true, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reconnectAs(c.model);
        log->byNumber = c.byNumber;
        fill({{{{1, "0301"}, {2, "0301"}, {3, "0303"}, {4, "0301"}}, {{9, "0309"}}, {}}});
        ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
        ASSERT_TRUE(record(PVCALL_1, 2)->Delete());
        EXPECT_EQ(ids(PVCALL_1), c.idsAfter);
        EXPECT_EQ(ids(PVCALL_2), (std::vector<long>{1}));
        CALL_STORAGE_INFO info{};
        ASSERT_TRUE(VLMGSM_GetCallStorageInfo(info, false));
        EXPECT_EQ(info.used1, c.cachedUsedAfter);
        // The list and the phone agree: every record left deletes by its new id.
        while (!ids(PVCALL_1).empty())
            ASSERT_TRUE(record(PVCALL_1, ids(PVCALL_1).back())->Delete());
        EXPECT_TRUE(log->lists[0].empty());
    }
    EXPECT_TRUE(CCallRecords::DeletesByNumber(MODELID_D100));
    EXPECT_FALSE(CCallRecords::DeletesByNumber(MODELID_B250));
    EXPECT_FALSE(CCallRecords::DeletesByNumber(MODELID_C150));
}

TEST_F(CallRecordsPhone, ARecordTheHandsetNoLongerShowsIsNotDeleted)
{
    fill({{{{1, "0301"}, {2, "0302"}}, {}, {}}});
    ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    handset().withState([&](handset::HandsetState&) { log->lists[0].erase(log->lists[0].begin()); });
    for (long id : {1, 2}) {
        env().boxes.clear();
        EXPECT_EQ(test::ThrownCode([&] { record(PVCALL_1, id)->Delete(); }), PVDATA_E_PHONE_CHANGED) << id;
        EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PHONE_ENTRY_CHANGED)}));
    }
    EXPECT_EQ(log->lists[0].size(), 1u);
    EXPECT_EQ(CCallRecords::Instance().GetItemCount(PVCALL_1), 2);
}

TEST_F(CallRecordsPhone, ALockedCallLogAsksForThePasswordAndACancelLeavesTheListEmpty)
{
    fill({{{{1, "0301"}}, {}, {}}});
    handset().withState([](handset::HandsetState& s) { s.callLogLock = true; });
    reconnectAs("VELMORA VRN-D100");
    // The user cancels the password dialog.
    EXPECT_FALSE(CCallRecords::Instance().Load(STORAGE_PHONE_SIM, observer));
    EXPECT_EQ(observer.asked, 1);
    EXPECT_EQ(observer.reports, (std::vector<ReloadProgress>{{PVDATA_CALLRECORDS, STORAGE_PHONE, -1, -1}}));
    EXPECT_TRUE(CCallRecords::Instance().Items().empty());

    observer.passwords = {"1234", "0000"};   // wrong, then right
    ASSERT_TRUE(CCallRecords::Instance().Load(STORAGE_PHONE, observer));
    EXPECT_EQ(observer.asked, 3);
    EXPECT_EQ(CCallRecords::Instance().GetItemCount(PVCALL_1), 1);

    // No phone in the mask: the list is emptied and nothing is asked.
    EXPECT_TRUE(CCallRecords::Instance().Load(STORAGE_PC, observer));
    EXPECT_EQ(observer.asked, 3);
    EXPECT_TRUE(CCallRecords::Instance().Items().empty());
}

TEST(CallRecordsItemTest, EqualityAndWhatARecordRefuses)
{
    DataEnvironment env;
    CCallRecordsItem r(STORAGE_PC, 3);
    EXPECT_EQ(r.GetStorage(), STORAGE_PHONE);   // the phone's whatever is given
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    r.SetTime(none);
    r.SetType(PVCALL_2);
    r.SetPhone("0301");
    COleDateTime otherNull(5.0);
    otherNull.SetStatus(COleDateTime::null);
    COleDateTime bad(5.0);
    bad.SetStatus(COleDateTime::invalid);
    const struct {
        const char* what;
        PVCALLTYPE type;
        COleDateTime time;
        std::string number;
        bool equal;
    } cases[] = {
        {"both null, same number and list", PVCALL_2, otherNull, "0301", true},
        {"another list", PVCALL_1, otherNull, "0301", false},
        {"a number with a blank", PVCALL_2, otherNull, "030 1", false},
        {"a valid time against null", PVCALL_2, COleDateTime(5.0), "0301", false},
        {"an invalid time", PVCALL_2, bad, "0301", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.IsEqual(c.type, c.time, c.number), c.equal) << c.what;
    r.SetTime(COleDateTime(5.0));
    EXPECT_TRUE(r.IsEqual(PVCALL_2, COleDateTime(5.0), "0301"));

    EXPECT_EQ(r.Copy(STORAGE_PC), nullptr);
    bool kept = true;
    EXPECT_EQ(r.Move(STORAGE_PC, &kept), nullptr);
    EXPECT_FALSE(r.Save());
    EXPECT_FALSE(r.Delete());   // not listed
    auto fresh = std::make_unique<CCallRecordsItem>(STORAGE_PHONE, 1);
    EXPECT_FALSE(CPvItem::Save(fresh));
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(r.SetID(-7));   // any id is valid for a record
}

} // namespace
