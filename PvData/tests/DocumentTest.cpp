// The document and the exported functions against the simulated handset, with
// the real local store (the handset fixture gives the settings a file of
// the test's own): reloads of kinds
// and stores in their order with their progress, the phone's data switched
// off, the items handed out, the storage getters and limits, the date
// patterns, the calls passed on to the phone library, and start and stop.
#include "DataFixture.h"

#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "Resources/TextIds.h"

#include "Platform/Jet/PimStore.h"
#include "Platform/Win/Settings.h"
#include "VLMGSMAPI/Organizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::RealStore;

// An observer that also runs a check on every record, as the reload dialog's
// captions do while a load runs.
class WatchingObserver : public FakeObserver {
public:
    void Report(const ReloadProgress& p) override
    {
        // The record is stored before the check runs, so a check that looks at reports finds the
        // current record already in it.
        FakeObserver::Report(p);
        // An empty std::function throws when called. Tests that set no check use this observer as
        // a plain FakeObserver.
        if (onReport)
            onReport(p);
    }
    std::function<void(const ReloadProgress&)> onReport;
};

// The first record of each load, in order: which kind read which store.
std::vector<std::pair<int, int>> LoadsIn(const std::vector<ReloadProgress>& reports)
{
    std::vector<std::pair<int, int>> out;
    for (const ReloadProgress& p : reports) {
        // A load counts as started at its record with done 0; later records carry the entries read
        // so far. PC loads leave no pair here, so the tests judge those by item counts and load
        // states.
        if (p.done == 0)
            out.emplace_back(p.kind, p.storage);
    }
    return out;
}

// Runs the document on the simulated handset and the real store file. The members are built up as
// store, then document, and taken down in the reverse order.
class DocumentPhone : public test::DataPhone {
protected:
    void SetUp() override
    {
        test::DataPhone::SetUp();
        // Made after the base SetUp, whose DataEnvironment installs the fake store: the RealStore
        // constructor puts itself in its place. The other way round, the collections would work on
        // the fake.
        store_ = std::make_unique<RealStore>();
        ASSERT_TRUE(store_->opened());
        doc_ = std::make_unique<CPvDoc>();
    }
    void TearDown() override
    {
        // The document goes first because its destructor writes the date format setting, which has
        // to happen while the handset fixture and its settings file are still there.
        doc_.reset();
        store_.reset();
        test::DataPhone::TearDown();
    }

    // Writes through the phone library and not through the collections, so their load states stay
    // as they were and a later reload has to read the handset. It puts one entry in each phonebook
    // store and one in each organizer list, but no message and no call record.
    void fillPhone()
    {
        GSM_PB_ITEM e;
        e.name = "Anna";
        e.mobile = "0301";
        e.mobileType = 129;
        CGSMPhonebook().WriteItem(GSM_STORAGE_ME, 1, &e, true);
        CGSMPhonebook().WriteItem(GSM_STORAGE_SM, 1, &e, true);
        int index = 0;
        const COleDateTime when(2026, 5, 1, 9, 0, 0);
        CGSMSchedule().WriteSchedule(0, when, 0, when, "schedule", index);
        CGSMAnniversary().WriteAnniversary(0, when, 0, when, "anniversary", index);
        CGSMReservedCall().WriteReservedCall(0, when, 0, when, "0302", "Ben", "call", index);
        CGSMToDoList().WriteToDoList(0, 4, 0, when, when, when, "todo", index);
        // Forgets the writes above, so that a test looking at the requests sees only what it
        // caused itself.
        handset().clearRequests();
    }

    // A PC row of every organizer kind and of the phonebook, through the file.
    void fillPc()
    {
        // These loads use the fixture's observer, so whatever they report stays in
        // observer.reports for the test that called.
        for (CPvCollection* c : DataEnvironment::collections())
            ASSERT_TRUE(c->Load(STORAGE_PC, observer));
        std::vector<std::unique_ptr<CPvItem>> items;
        items.push_back(std::make_unique<CPhonebookItem>(STORAGE_PC));
        items.push_back(std::make_unique<CScheduleItem>(STORAGE_PC));
        items.push_back(std::make_unique<CAnniversaryItem>(STORAGE_PC));
        items.push_back(std::make_unique<CReservedCallItem>(STORAGE_PC));
        items.push_back(std::make_unique<CToDoListItem>(STORAGE_PC));
        // Save takes the item over into its collection as well as writing the row, which is why
        // the collections have to be emptied afterwards.
        for (auto& item : items)
            ASSERT_TRUE(CPvItem::Save(item));
        // Drops the items from memory and marks every store as not loaded, the phone's included,
        // while the rows stay in the file. A PC item seen later in a test therefore came from the
        // file.
        DataEnvironment::reset();
    }

    // Valid only while doc_ holds a document; the last test of this fixture resets it for a time.
    CPvDoc& doc() { return *doc_; }

    std::unique_ptr<RealStore> store_;
    std::unique_ptr<CPvDoc> doc_;
    WatchingObserver observer;
};

TEST_F(DocumentPhone, AReloadOfThePhoneReadsEveryKindInItsOrderAndNothingOfThePc)
{
    fillPhone();
    fillPc();
    doc().Reload(PVDATA_ALL, STORAGE_PHONE_SIM, observer);
    // Nine loads: phonebook and messages read the phone and then the SIM (2 x 2), the four
    // organizer lists and the call records only the phone (5). The message loads are expected
    // although fillPhone writes no message.
    const std::vector<std::pair<int, int>> expected = {
        {PVDATA_PHONEBOOK, STORAGE_PHONE}, {PVDATA_PHONEBOOK, STORAGE_SIM},   {PVDATA_SMS, STORAGE_PHONE},
        {PVDATA_SMS, STORAGE_SIM},         {PVDATA_SCHEDULE, STORAGE_PHONE},  {PVDATA_TODO, STORAGE_PHONE},
        {PVDATA_RESERVEDCALL, STORAGE_PHONE}, {PVDATA_ANNIVERSARY, STORAGE_PHONE},
        {PVDATA_CALLRECORDS, STORAGE_PHONE},
    };
    EXPECT_EQ(LoadsIn(observer.reports), expected);
    for (CPvCollection* c : DataEnvironment::collections()) {
        EXPECT_EQ(c->GetLoadState(STORAGE_PC), LOADSTATE_NOT_LOADED) << c->GetKind();
        EXPECT_EQ(c->GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED) << c->GetKind();
        EXPECT_EQ(c->GetItemCount(STORAGE_PC), 0) << c->GetKind();
    }
    EXPECT_EQ(CCallRecords::Instance().GetItemCount(PVCALL_1), 3);   // the handset's own lists

    // Then every store of two kinds: the PC first, from the file.
    observer.reports.clear();
    // Combining two enumerators with | gives an integer, which C++ does not turn back into
    // PVDATATYPE without the cast.
    doc().Reload(static_cast<PVDATATYPE>(PVDATA_PHONEBOOK | PVDATA_ANNIVERSARY), STORAGE_ALL, observer);
    EXPECT_EQ(LoadsIn(observer.reports),
              (std::vector<std::pair<int, int>>{{PVDATA_PHONEBOOK, STORAGE_PHONE},
                                                {PVDATA_PHONEBOOK, STORAGE_SIM},
                                                {PVDATA_ANNIVERSARY, STORAGE_PHONE}}));
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 1);
    EXPECT_EQ(CAnniversary::Instance().GetItemCount(STORAGE_PC), 1);
    // The file holds a schedule row too, but that kind was not asked for, so its list stays empty.
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PC), 0);
    EXPECT_EQ(CAnniversary::Instance().GetLoadState(STORAGE_PC), LOADSTATE_LOADED);
}

TEST_F(DocumentPhone, APcReloadStillEmptiesTheCallRecordsAndReadsNothingFromThePhone)
{
    // Gives the call records something to lose; without it the emptiness checked after the PC
    // reload would prove nothing.
    doc().Reload(PVDATA_CALLRECORDS, STORAGE_PHONE, observer);
    ASSERT_FALSE(CCallRecords::Instance().Items().empty());
    handset().clearRequests();
    doc().Reload(PVDATA_ALL, STORAGE_PC, observer);
    EXPECT_TRUE(CCallRecords::Instance().Items().empty());
    EXPECT_TRUE(observer.reports.size() > 0);
    for (const std::string& r : handset().requests())
        EXPECT_EQ(r.find("AT+LOXR"), std::string::npos) << r;
    // This test puts no row in the file: a store that was read and found empty counts as loaded
    // all the same.
    EXPECT_EQ(CToDoList::Instance().GetLoadState(STORAGE_PC), LOADSTATE_LOADED);
}

TEST_F(DocumentPhone, AnErrorOfOneLoadEndsTheReload)
{
    fillPhone();
    observer.cancelAt = 2;   // the first question before a slot of the first load
    // The observer answers no to question 1, asked before the load starts (1 >= 2 is false), and
    // yes to question 2. The load then throws, and Reload lets the error through to its caller.
    EXPECT_EQ(test::ThrownCode([&] { doc().Reload(PVDATA_ALL, STORAGE_PHONE, observer); }), GSM_E_ABORT);
    // The interrupted store is left as loading and not set back, while the kinds after the
    // phonebook were never begun.
    EXPECT_EQ(CPhonebook::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADING);
    EXPECT_EQ(CSMS::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_NOT_LOADED);
    EXPECT_EQ(CSchedule::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_NOT_LOADED);
}

TEST_F(DocumentPhone, OfflineAndClearPhoneDataSwitchThePhonesDataOffAndTellStalePointers)
{
    fillPhone();
    fillPc();
    doc().Reload(PVDATA_ALL, STORAGE_ALL, observer);
    std::vector<CPvItem*> items;
    doc().GetPhonebookData(STORAGE_PHONE_SIM, items);
    EXPECT_EQ(items.size(), 2u);
    // The count goes from 2 (phone and SIM) to 3 (with the PC row) and not to 5: each getter
    // replaces what the vector held. The pointers are borrowed, since the collections own the
    // items.
    doc().GetPhonebookData(STORAGE_ALL, items);
    EXPECT_EQ(items.size(), 3u);
    doc().GetOrganizerData(STORAGE_PHONE, items);
    std::vector<PVDATATYPE> kinds;
    for (const CPvItem* i : items)
        kinds.push_back(i->GetKind());
    // The organizer items come list by list in the order in which a reload reads the kinds, not in
    // the order fillPhone wrote them.
    EXPECT_EQ(kinds, (std::vector<PVDATATYPE>{PVDATA_SCHEDULE, PVDATA_TODO, PVDATA_RESERVEDCALL, PVDATA_ANNIVERSARY}));
    doc().GetMsgServiceData(STORAGE_ALL, items);
    EXPECT_TRUE(items.empty());
    // The kinds of call are a mask: list 2 holds two entries and list 3 one, which makes 3.
    doc().GetCallRecordsData(PVCALL_2 | PVCALL_3, items);
    EXPECT_EQ(items.size(), 3u);

    // Whoever keeps item pointers compares this number to learn that they may be stale. Only the
    // change counts, so it is read afresh before each call and compared for inequality.
    uint64_t generation = PvDataGeneration();
    doc().Online();
    EXPECT_NE(PvDataGeneration(), generation);

    generation = PvDataGeneration();
    doc().Offline();
    EXPECT_NE(PvDataGeneration(), generation);
    for (CPvCollection* c : DataEnvironment::collections()) {
        EXPECT_EQ(c->GetLoadState(STORAGE_PHONE), LOADSTATE_NOT_LOADED) << c->GetKind();
        // Call records have no PC side to load, so even the reload of all stores left that state
        // at not loaded; for the other kinds Offline leaves the PC state alone.
        EXPECT_EQ(c->GetLoadState(STORAGE_PC), c->GetKind() == PVDATA_CALLRECORDS ? LOADSTATE_NOT_LOADED
                                                                                   : LOADSTATE_LOADED);
    }
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 1);   // the items stay

    // Offline has just set this state to not loaded. Setting it to loaded by hand lets the last
    // check show that ClearPhoneData removes items without touching states.
    CSchedule::Instance().SetLoadState(STORAGE_PHONE, LOADSTATE_LOADED);
    generation = PvDataGeneration();
    doc().ClearPhoneData();
    EXPECT_NE(PvDataGeneration(), generation);
    for (CPvCollection* c : DataEnvironment::collections()) {
        EXPECT_EQ(c->GetItemCount(STORAGE_PHONE) + c->GetItemCount(STORAGE_SIM), 0) << c->GetKind();
    }
    EXPECT_TRUE(CCallRecords::Instance().Items().empty());
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PC), 1);
    EXPECT_EQ(CSchedule::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);   // states stay
}

TEST_F(DocumentPhone, StorageGettersFollowTheLoadStates)
{
    fillPhone();
    // Starts with non-zero values, so the zeros expected next must have been written by the
    // getter.
    STORAGE_INFO info{7, 7};
    // Not loaded: zeros and 0 unless the phone is asked.
    EXPECT_EQ(GetPboStorageInfo(STORAGE_PHONE, info, false), LOADSTATE_NOT_LOADED);
    EXPECT_EQ(info.used + info.total, 0u);
    EXPECT_EQ(GetPboStorageInfo(STORAGE_PHONE, info, true), LOADSTATE_LOADED);
    EXPECT_EQ(info.used, 1u);
    EXPECT_EQ(info.total, 500u);

    // While a load runs: state 1 and the entries read so far.
    std::vector<std::pair<int, unsigned>> seen;
    // The check stays set for the rest of the test, and the filter keeps the later loads out of
    // seen.
    observer.onReport = [&](const ReloadProgress& p) {
        if (p.kind != PVDATA_PHONEBOOK || p.storage != STORAGE_SIM)
            return;
        STORAGE_INFO during{};
        // emplace_back takes during.used by reference and reads it only after the getter has
        // returned, so the pair holds the filled-in count whichever argument is evaluated first.
        seen.emplace_back(GetPboStorageInfo(STORAGE_SIM, during, false), during.used);
    };
    // The SIM holds one entry, so two records go out: one at the start with nothing read and one
    // after the entry.
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_SIM, observer));
    // The first record goes out before the store counts as loading.
    EXPECT_EQ(seen, (std::vector<std::pair<int, unsigned>>{{LOADSTATE_NOT_LOADED, 0}, {LOADSTATE_LOADING, 1}}));
    EXPECT_EQ(GetPboStorageInfo(STORAGE_SIM, info, false), LOADSTATE_LOADED);
    EXPECT_EQ(info.total, 250u);

    // The PC store: its item count and no limit.
    fillPc();
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    EXPECT_EQ(GetPboStorageInfo(STORAGE_PC, info, false), LOADSTATE_LOADED);
    EXPECT_EQ(info.used, 1u);
    EXPECT_EQ(info.total, kNoLimit);
    // fillPc left every store unloaded and only the phonebook was loaded again, so the messages of
    // the PC still count as not loaded.
    EXPECT_EQ(GetSmsStorageInfo(STORAGE_PC, info, false), LOADSTATE_NOT_LOADED);

    // The organizer lists and the call records.
    doc().Reload(static_cast<PVDATATYPE>(PVDATA_ORGANIZER | PVDATA_CALLRECORDS), STORAGE_ALL, observer);
    ORG_STORAGE_INFO org{};
    EXPECT_EQ(GetSchStorageInfo(STORAGE_PHONE, org, false), LOADSTATE_LOADED);
    EXPECT_EQ(org.used, 1u);
    EXPECT_EQ(org.total, 100u);
    EXPECT_EQ(GetTdlStorageInfo(STORAGE_PC, org, false), LOADSTATE_LOADED);
    EXPECT_EQ(org.used, 1u);
    EXPECT_EQ(org.total, kNoLimit);
    EXPECT_EQ(GetAnnStorageInfo(STORAGE_PHONE, org, false), LOADSTATE_LOADED);
    EXPECT_EQ(org.total, 50u);
    RVC_STORAGE_INFO rvc{};
    EXPECT_EQ(GetRvcStorageInfo(STORAGE_PC, rvc, false), LOADSTATE_LOADED);
    // The fields are not listed in numerical order: value1 is the item count and value2 the limit,
    // then 100 belongs to value5, 50 to value3 and 40 to value4.
    EXPECT_EQ(std::vector<DWORD>({rvc.value1, rvc.value2, rvc.value5, rvc.value3, rvc.value4}),
              std::vector<DWORD>({1, kNoLimit, 100, 50, 40}));
    EXPECT_EQ(GetRvcStorageInfo(STORAGE_PHONE, rvc, false), LOADSTATE_LOADED);
    EXPECT_EQ(rvc.value1, 1u);
    EXPECT_EQ(rvc.value2, 20u);
    CALL_STORAGE_INFO calls{};
    EXPECT_EQ(GetCallStorageInfo(calls, false), LOADSTATE_LOADED);
    EXPECT_EQ(std::vector<DWORD>({calls.used1, calls.used2, calls.used3}), std::vector<DWORD>({3, 2, 1}));
    CALL_TIME time{};
    EXPECT_TRUE(GetCallTime(time, false));
    EXPECT_EQ(time.time1, 3725u);

    // Offline only changes what the library holds as loaded; the handset stays connected. The
    // getters therefore give zeros when told not to ask, and answer again once the last argument
    // is true.
    doc().Offline();
    EXPECT_EQ(GetSchStorageInfo(STORAGE_PHONE, org, false), LOADSTATE_NOT_LOADED);
    EXPECT_EQ(org.used + org.total, 0u);
    EXPECT_EQ(GetCallStorageInfo(calls, false), LOADSTATE_NOT_LOADED);
    EXPECT_FALSE(GetCallTime(time, false));
    EXPECT_EQ(time.time1, 0u);
    EXPECT_TRUE(GetCallTime(time, true));
    EXPECT_EQ(GetCallStorageInfo(calls, true), LOADSTATE_LOADED);
}

// The phone memory's limits with the e-mail length one over and no memo length.
class OddLimits : public handset::CommandFamily {
public:
    std::optional<handset::Reply> answer(const handset::Request& request, handset::HandsetState&) override
    {
        // Compared with its quotes, because the name is kept just as it stood in the selecting
        // request. The reply gives 30 for the text length, 51 for the e-mail and 0 for the memo.
        if (request.is("AT+CPBR=?") && selected == "\"ME\"")
            return handset::Reply{handset::replies::line("+CPBR: (1-500),40,30,50,51,0"), {}};
        // Only notes which memory was selected and falls through to the empty result, which leaves
        // the request itself to the handset's other families.
        if (auto word = request.argumentsAfter("AT+CPBS="))
            selected = *word;
        return std::nullopt;
    }
    std::string selected;
};

TEST_F(DocumentPhone, FieldLimitsPerStore)
{
    GSM_PB_RESTRICTION limits{};
    ASSERT_TRUE(GetPbRestriction(STORAGE_PC, limits));
    EXPECT_EQ(std::vector<DWORD>({limits.minIndex, limits.maxIndex, limits.textLength, limits.numberLength,
                                  limits.urlLength, limits.emailLength, limits.memoLength}),
              std::vector<DWORD>({0, 0, 20, 40, 50, 50, 50}));
    ASSERT_TRUE(GetPbRestriction(STORAGE_SIM, limits));
    EXPECT_EQ(limits.maxIndex, 250u);
    EXPECT_EQ(limits.textLength, 14u);
    // A marker value: if the refused call below wrote to the structure, 99 would be gone. The call
    // is refused because it names two stores at once and limits belong to one.
    limits.textLength = 99;
    EXPECT_FALSE(GetPbRestriction(STORAGE_PHONE_SIM, limits));
    EXPECT_EQ(limits.textLength, 99u);   // untouched

    reconnectAs("VELMORA VRN-A100");   // limits are asked once per connection
    // Has to be in place before the first question for limits on this connection, as that answer
    // is kept.
    handset().addFamily(std::make_unique<OddLimits>());
    ASSERT_TRUE(GetPbRestriction(STORAGE_PHONE, limits));
    // The reported 51 is cut to 50, and the missing memo length, 0, becomes 50 as well; the text
    // length of 30 is taken as reported.
    EXPECT_EQ(limits.emailLength, 50u);
    EXPECT_EQ(limits.memoLength, 50u);
    EXPECT_EQ(limits.textLength, 30u);
}

TEST_F(DocumentPhone, DatePatternsFollowThePhonesDateOrder)
{
    struct Case {
        int type;
        DWORD flags;
        const char* pattern;
    };
    // Types 1 to 3 and 4 to 6 share the same three date orders; the first group shows 24 hours,
    // the second 12 hours with %p. The weekday follows the date, and seconds come before %p.
    const Case cases[] = {
        {2, PVDATE_DATE | PVDATE_TIME, "%d/%m/%y %H:%M"},
        {5, PVDATE_DATE | PVDATE_TIME | PVDATE_SECONDS, "%d/%m/%y %I:%M:%S %p"},
        {1, PVDATE_DATE | PVDATE_WEEKDAY, "%y/%m/%d %a"},
        {4, PVDATE_DATE | PVDATE_TIME, "%y/%m/%d %I:%M %p"},
        {3, PVDATE_DATE, "%m/%d/%y"},
        {6, PVDATE_DATE | PVDATE_WEEKDAY | PVDATE_TIME, "%m/%d/%y %a %I:%M %p"},
        {1, PVDATE_TIME, "%H:%M"},
        {1, PVDATE_TIME | PVDATE_SECONDS, "%H:%M:%S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        handset().withState([&](handset::HandsetState& s) {
            // The date format sits above the low four bits of the sixth field: type 2 is sent as 2
            // * 16 + 1 = 33, and 33 / 16 gives 2 again.
            s.information = "17,3,0,0,17," + std::to_string(c.type * 16 + 1) + ",0,32894,20,\"VRN\",\"1.00\"";
        });
        reconnectAs("VELMORA VRN-A100");   // the information record is asked once per connection
        EXPECT_EQ(GetPhoneDateFormat(), c.type);
        EXPECT_EQ(GetDateFormatString(c.flags), c.pattern);
        EXPECT_EQ(GetDateFormatString(c.flags), c.pattern);   // however often
        // This result depends on the call before it, so the check has to follow one with real
        // flags.
        EXPECT_EQ(GetDateFormatString(0), c.pattern);         // neither date nor time: the one before
    }
    VLMGSM_ClosePort();
    EXPECT_EQ(GetPhoneDateFormat(), GSM_DATEFMT_DMY);   // no phone: the default order
}

TEST_F(DocumentPhone, TheCallsPassedOnAnswerAsThePhoneLibraryDoes)
{
    EXPECT_TRUE(CommIsConnected());
    EXPECT_EQ(CommGetPortNum(), VLMGSM_GetPortNum());
    EXPECT_EQ(GetModelId(), MODELID_A100);
    std::string text;
    EXPECT_TRUE(GetModelName(text));
    EXPECT_EQ(text, "VRN-A100");
    EXPECT_TRUE(GetManufacturer(text));
    EXPECT_FALSE(text.empty());
    GSM_PHONEINFO info{};
    EXPECT_TRUE(GetPhoneInfo(info));
    EXPECT_EQ(info.dateFormat, 2u);
    GSM_FILESYSTEM_INFO fs{};
    EXPECT_TRUE(GetPhoneFSInfo(fs));
    EXPECT_EQ(atz(), GSM_OK);
    // Switches only the online flag and leaves the port open; it is set back before the port is
    // closed for the second half of the test.
    SetCommOnline(false);
    EXPECT_FALSE(_CGSMBase::IsOnline());
    SetCommOnline(true);
    CommClosePort();
    EXPECT_FALSE(CommIsConnected());
    EXPECT_TRUE(CommSetPortNum(CommGetPortNum()));
    CommChangeSettings(115200, 0, 8, 0);
    ASSERT_TRUE(CommOpenPort(parent()));
    // A successful CommOpenPort does not yet mean a connected handset, so the connection is waited
    // for, up to a limit.
    EXPECT_TRUE(test::pumpUntil([] { return CommIsConnected(); }, test::kHandsetWait));
}

TEST_F(DocumentPhone, TheDocumentIsTheOneAndKeepsTheDateFormatSetting)
{
    EXPECT_EQ(CPvDoc::GetInstance(), &doc());
    EXPECT_EQ(&doc().Phonebook(), &CPhonebook::Instance());
    EXPECT_EQ(&doc().CallRecords(), &CCallRecords::Instance());
    EXPECT_EQ(&doc().PresetMsg(), &CPresetMsg::Instance());
    // Changed behind the back of a living document, which read its value when it was made and
    // writes that one back when destroyed: the 3 is lost and 1 returns.
    CSettings::Instance().SetInt(CPvDoc::kSettingsSection, CPvDoc::kDateFmtName, 3);
    doc_.reset();
    EXPECT_EQ(CPvDoc::GetInstance(), nullptr);
    // Written back as read when the document was made (1, none stored then).
    EXPECT_EQ(CSettings::Instance().GetInt(CPvDoc::kSettingsSection, CPvDoc::kDateFmtName, 0), 1);
    // With no document alive the value stands: the next one reads 3 and writes 3 back.
    CSettings::Instance().SetInt(CPvDoc::kSettingsSection, CPvDoc::kDateFmtName, 3);
    doc_ = std::make_unique<CPvDoc>();
    doc_.reset();
    EXPECT_EQ(CSettings::Instance().GetInt(CPvDoc::kSettingsSection, CPvDoc::kDateFmtName, 0), 3);
    doc_ = std::make_unique<CPvDoc>();
}

// ---- start and stop, without a phone --------------------------------------------

TEST(DataLibraryStart, TheStoreOpensInTheUsersDataFolderAndABusyStoreIsToldOnce)
{
    // Made before PvDataGlobalInit so that its message boxes are recorded and answered instead of
    // shown.
    DataEnvironment env;
    // The data folder has to be the test's own before the library starts, because the start opens
    // the store there.
    test::TempDir dir(true);
    FakeObserver observer;

    PvDataGlobalInit();
    EXPECT_TRUE(env.boxes.empty());
    // The store's folder is the user's data folder, found once.
    EXPECT_EQ(GetInstallPath() + "/" + CPimStore::kFileName, CPimStore::DefaultPath());
    EXPECT_EQ(&GetInstallPath(), &GetInstallPath());
    ASSERT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    entry->SetName("Anna");
    ASSERT_TRUE(CPvItem::Save(entry));
    PvDataGlobalClean();
    EXPECT_EQ(PvDataGetPimStore(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(CPimStore::DefaultPath()));

    // Another program holds the store: the user is told, and the PC data is not
    // shown as empty.
    CPimStore other;
    ASSERT_TRUE(other.Open());
    // Removes the saved entry from memory and sets the state to not loaded, so that the state
    // checked below comes from the failed load alone.
    DataEnvironment::reset();
    PvDataGlobalInit();
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0], DataEnvironment::text(textid::IDS_PC_STORE_BUSY));
    EXPECT_FALSE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    // A failed load stays at loading and never reaches loaded, so callers can tell it from a PC
    // store that is really empty.
    EXPECT_EQ(CPhonebook::Instance().GetLoadState(STORAGE_PC), LOADSTATE_LOADING);
    PvDataGlobalClean();
    // Releases the file, which is overwritten next.
    other.Close();

    // A file that is not a store is kept aside and a new one made.
    test::TempDir::writeFile(CPimStore::DefaultPath(), std::string(4096, 'x'));
    // The count below is then that of this start alone, without the box about the busy store.
    env.boxes.clear();
    PvDataGlobalInit();
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0], DataEnvironment::text(textid::IDS_PC_STORE_KEPT_ASIDE));
    EXPECT_TRUE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    // The entry saved at the beginning is not in the new store, which starts out empty.
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 0);
    PvDataGlobalClean();
    PvDataSetPimStore(&env.store);   // the environment's own again, as it expects
}

} // namespace
