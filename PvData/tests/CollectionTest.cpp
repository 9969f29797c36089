// The collection contract: identifiers, ownership, iteration, removal, the PC
// side through the local store, the load order of the stores, and the phone
// load protocol with its progress records against the simulated handset.
#include "DataFixture.h"

#include "PvData/StatusText.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/Phonebook.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::Book;

// Runs the collection against the store held in env, whose rows are the saved PC data. A row
// reaches the collection only through a load, so a test can change rows and list separately and
// see how the two sides meet.
class PcCollection : public ::testing::Test {
protected:
    // PC rows with these ids, loaded.
    void loadPc(std::initializer_list<long> ids)
    {
        // Rows are added to those already there, never cleared, so loadPc({}) simply loads again
        // what the store holds at that moment.
        for (long id : ids)
            env.store.rows[PVDATA_PHONEBOOK][id] = {"Name " + std::to_string(id), "0301234" + std::to_string(id)};
        ASSERT_TRUE(Book().Load(STORAGE_PC, observer));
    }

    DataEnvironment env;
    FakeObserver observer;
};

TEST_F(PcCollection, NewIdsAreTheLowestFreeOfTheirOwnStore)
{
    loadPc({1, 2, 4});
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
    // PeekID only looks, and -1 means no id has been given yet. The first GetID takes the lowest
    // free one, 3 in the gap between 2 and 4, and the item keeps it.
    EXPECT_EQ(item->PeekID(), -1);
    EXPECT_EQ(item->GetID(), 3);
    EXPECT_EQ(item->GetID(), 3);   // given once
    // Other stores do not count.
    EXPECT_EQ(Book().NewItemID(STORAGE_PHONE), 1);
    EXPECT_EQ(Book().NewItemID(STORAGE_SIM), 1);
    EXPECT_EQ(std::make_unique<CPhonebookItem>(STORAGE_SIM)->GetID(), 1);
}

// The lowest id that no listed item of the store holds, read off the list.
long LowestFreeInList(STORAGE storage)
{
    // A second way to the answer, computed from the items alone, so that NewItemID is checked
    // against the list as well as against the expected numbers.
    std::set<long> used;
    for (const auto& item : Book().Items()) {
        // AppendIds fills a vector, so an item that reports several ids has all of them counted as
        // used.
        std::vector<long> ids;
        if (item->GetStorage() == storage)
            item->AppendIds(ids);
        used.insert(ids.begin(), ids.end());
    }
    // Counting starts at 1: ids 1, 2 and 4 give 3, and an empty store gives 1.
    long next = 1;
    while (used.count(next))
        ++next;
    return next;
}

TEST_F(PcCollection, NewIdsFollowTheListThroughAddsDeletesAndIdChanges)
{
    loadPc({1, 2, 4, 5});
    const auto add = [] {
        auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
        ASSERT_TRUE(CPvItem::Save(item));
    };
    // Gives null for an id that is not listed. The steps below call through the result directly,
    // so each relies on the earlier steps having left its item in the list.
    const auto listed = [](long id) {
        for (CPhonebookItem* item : Listed<CPhonebookItem>(Book(), STORAGE_PC)) {
            if (item->PeekID() == id)
                return item;
        }
        return static_cast<CPhonebookItem*>(nullptr);
    };
    // The steps share one collection and must run in this order; expected is the next free id
    // after each. From 1, 2, 4, 5 the first add takes 3, the next two take 6 and 7, and 8 follows.
    // Deleting 2 frees it, moving 1 to 20 frees 1, and moving it back leaves 2 as the lowest
    // again. The next add takes 2, so 8 is next once more.
    const struct {
        const char* step;
        std::function<void()> run;
        long expected;
    } steps[] = {
        {"loaded", [] {}, 3},
        {"add fills the gap", add, 6},
        {"adds run on", [&] { add(); add(); }, 8},
        {"a delete below frees its id", [&] { ASSERT_TRUE(listed(2)->Delete()); }, 2},
        {"an id moved away frees the old one", [&] { ASSERT_TRUE(listed(1)->SetID(20)); }, 1},
        {"and moved back holds it again", [&] { ASSERT_TRUE(listed(20)->SetID(1)); }, 2},
        {"the freed id is used again", add, 8},
        {"the store emptied", [] { Book().RemoveAllItems(STORAGE_PC); }, 1},
        {"loaded again", [&] {
             // loadPc only adds rows, so the table is cleared first to make 1 and 3 the whole
             // store.
             env.store.rows[PVDATA_PHONEBOOK].clear();
             loadPc({1, 3});
         }, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        EXPECT_EQ(Book().NewItemID(STORAGE_PC), s.expected);
        // Asking a second time must give the same id: NewItemID reserves nothing, and an id counts
        // as used only once a listed item holds it.
        EXPECT_EQ(Book().NewItemID(STORAGE_PC), LowestFreeInList(STORAGE_PC));
        // The range takes in 0, which is below the first valid id, and runs one past 20, the
        // highest id the steps use.
        for (long id = 0; id <= 21; ++id)
            EXPECT_EQ(Book().IsValidItemID(STORAGE_PC, id), id >= 1 && listed(id) == nullptr) << id;
    }
}

TEST_F(PcCollection, SetIdRefusesWhatIsTakenOrBelowOne)
{
    loadPc({1, 5});
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC, 2);
    // All cases act on the one unsaved item, so each starts from the id the last one left. 5
    // belongs to a listed item, and 0 and -3 are too low, so the item stays at 2. Setting its own
    // id 2 again succeeds, and the free 7 replaces it.
    const struct {
        long id;
        bool accepted;
        long after;
    } cases[] = {
        {5, false, 2}, {0, false, 2}, {-3, false, 2}, {2, true, 2}, {7, true, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(item->SetID(c.id), c.accepted) << c.id;
        EXPECT_EQ(item->PeekID(), c.after) << c.id;
    }
    EXPECT_FALSE(Book().IsValidItemID(STORAGE_PC, 1));
    // Id 1 is taken among the PC entries only. Nothing is listed for the phone or the SIM, so it
    // is free in both stores of the mask.
    EXPECT_TRUE(Book().IsValidItemID(STORAGE_PHONE_SIM, 1));
}

TEST_F(PcCollection, SavingANewItemHandsItOverOnlyWhenTheStoreTookIt)
{
    loadPc({1});
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
    item->SetName("Jürgen");
    // Saving empties the unique_ptr when it succeeds, so the plain pointer is taken first to
    // follow the item into the collection.
    CPhonebookItem* raw = item.get();
    EXPECT_FALSE(raw->Save());   // not listed: nothing to rewrite
    ASSERT_TRUE(CPvItem::Save(item));
    EXPECT_EQ(item, nullptr);   // the collection owns it now
    EXPECT_TRUE(Book().IsIn(raw));
    // Saving gave the item its id: 1 was taken by the loaded row, so it got 2, and the row was
    // written under that number.
    EXPECT_EQ(raw->PeekID(), 2);
    EXPECT_EQ(env.store.rows[PVDATA_PHONEBOOK][2].text, "Jürgen");

    // A store that fails leaves the item with its creator.
    env.store.fail = true;
    auto refused = std::make_unique<CPhonebookItem>(STORAGE_PC);
    EXPECT_FALSE(CPvItem::Save(refused));
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(Book().IsIn(refused.get()));
    EXPECT_EQ(Book().GetItemCount(STORAGE_PC), 2);
}

TEST_F(PcCollection, RewriteAndDeleteGoThroughTheStoreByIdentifier)
{
    loadPc({1, 2});
    CPhonebookItem* first = Listed<CPhonebookItem>(Book(), STORAGE_PC)[0];
    first->SetName("Renamed");
    EXPECT_TRUE(first->Save());
    EXPECT_EQ(env.store.rows[PVDATA_PHONEBOOK][1].text, "Renamed");

    // With the store failing, neither call may touch the list: the item stays, so the collection
    // never drops an entry the store still has.
    env.store.fail = true;
    EXPECT_FALSE(first->Save());
    EXPECT_FALSE(first->Delete());
    EXPECT_TRUE(Book().IsIn(first));
    env.store.fail = false;

    // A row that has gone already: neither rewritten nor deleted, the item
    // still listed (and its pointer good), and the user told to reload.
    env.store.rows[PVDATA_PHONEBOOK].erase(2);
    CPhonebookItem* second = Listed<CPhonebookItem>(Book(), STORAGE_PC)[1];
    // Emptied here so that the two boxes expected below are exactly one from Save and one from
    // Delete.
    env.boxes.clear();
    EXPECT_FALSE(second->Save());
    EXPECT_FALSE(second->Delete());
    EXPECT_TRUE(Book().IsIn(second));
    EXPECT_EQ(env.boxes, std::vector<std::string>(2, DataEnvironment::text(textid::IDS_PC_ENTRY_GONE)));
    EXPECT_EQ(env.store.rows[PVDATA_PHONEBOOK].size(), 1u);
    // Loading again brings the list back in line with the one row left. The item pointers from
    // before the load are not used after it, so first is fetched anew.
    loadPc({});
    first = Listed<CPhonebookItem>(Book(), STORAGE_PC)[0];
    EXPECT_TRUE(first->Delete());
    EXPECT_TRUE(env.store.rows[PVDATA_PHONEBOOK].empty());
    // An empty list has a null head position, which tests as false and ends a loop over the items
    // before its first step.
    EXPECT_FALSE(Book().GetItemHeadPosition());
}

TEST_F(PcCollection, IterationFollowsTheListAndANullPositionIsRefused)
{
    loadPc({3, 1, 2});
    std::vector<long> ids;
    // GetNextItem returns the item at pos and moves pos on; after the last item pos becomes null
    // and the loop ends.
    for (auto pos = Book().GetItemHeadPosition(); pos;)
        ids.push_back(Book().GetNextItem(pos)->PeekID());
    EXPECT_EQ(ids, (std::vector<long>{1, 2, 3}));   // the store's order
    // A default position is null. Stepping from it throws instead of returning a null item, so
    // callers must test the position first.
    CPvCollection::POSITION end;
    EXPECT_EQ(test::ThrownCode([&] { Book().GetNextItem(end); }), GSM_E_INVALIDARG);
}

TEST_F(PcCollection, MoveToItsOwnStoreIsTheSameItemAndCopyToThePcKeepsEverything)
{
    loadPc({1});
    CPhonebookItem* item = Listed<CPhonebookItem>(Book(), STORAGE_PC)[0];
    // The URL is set on the item but not saved, so finding it in the copy shows that Copy works
    // from the item in memory and not from its stored row.
    item->SetURL("https://example.org");
    // Starts as true so that the false below can only have been written by Move.
    bool kept = true;
    EXPECT_EQ(item->Move(STORAGE_PC, &kept), item);
    EXPECT_FALSE(kept);
    auto* copy = static_cast<CPhonebookItem*>(item->Copy(STORAGE_PC));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, item);
    // A copy within the same store is an entry of its own and takes the lowest free id, 2 beside
    // the original's 1.
    EXPECT_EQ(copy->PeekID(), 2);
    EXPECT_EQ(copy->GetURL(), "https://example.org");
    EXPECT_EQ(copy->GetName(), item->GetName());
}

TEST_F(PcCollection, AFailedPcLoadStopsTheLaterStoresAndIsNotLoaded)
{
    // One entry is loaded first, so the count of 0 at the end shows that the failed load had
    // already emptied the store's part of the list.
    loadPc({1});
    env.store.fail = true;
    observer.cancelAt = 0;
    // No handset here: the phone and SIM loads are not even tried.
    EXPECT_FALSE(Book().Load(STORAGE_ALL, observer));
    // The PC load was begun and not finished, so it stays at LOADING, while the later stores were
    // never begun and keep NOT_LOADED.
    EXPECT_EQ(Book().GetLoadState(STORAGE_PC), LOADSTATE_LOADING);
    EXPECT_EQ(Book().GetLoadState(STORAGE_PHONE), LOADSTATE_NOT_LOADED);
    EXPECT_EQ(Book().GetLoadState(STORAGE_SIM), LOADSTATE_NOT_LOADED);
    EXPECT_EQ(Book().GetItemCount(STORAGE_PC), 0);
    EXPECT_TRUE(observer.reports.empty());
}

TEST_F(PcCollection, TheGenerationMovesOnEveryLoadAndClear)
{
    loadPc({1});
    const uint64_t loaded = PvDataGeneration();
    EXPECT_TRUE(Book().Load(STORAGE_PC, observer));
    const uint64_t reloaded = PvDataGeneration();
    // Only inequality is tested: a holder of an item pointer needs to know that the generation
    // moved, not by how much.
    EXPECT_NE(reloaded, loaded);
    Book().ClearPhoneData();
    EXPECT_NE(PvDataGeneration(), reloaded);
    EXPECT_EQ(Book().GetItemCount(STORAGE_PC), 1);   // the PC store stays
    // The key is a plain value of data kind, store and id, so it names an entry without pointing
    // at the item.
    const ItemKey key = Listed<CPhonebookItem>(Book(), STORAGE_PC)[0]->GetKey();
    EXPECT_EQ(key, (ItemKey{PVDATA_PHONEBOOK, STORAGE_PC, 1}));
}

TEST_F(PcCollection, AddsAndRewritesShowTheirStatusText)
{
    std::vector<std::string> shown;
    // Collects the texts as a status window would. wParam carries only an address, so the text is
    // copied while the message is being handled.
    CFunctionTarget frame([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_SETSTATUSTEXT)
            shown.emplace_back(reinterpret_cast<const char*>(wParam));
        return 0;
    });
    PvDataSetStatusWindow(frame.GetSafeHwnd());
    loadPc({});
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    CPhonebookItem* raw = entry.get();
    ASSERT_TRUE(CPvItem::Save(entry));
    ASSERT_TRUE(raw->Save());
    auto message = std::make_unique<CSMSItem>(STORAGE_PC);
    ASSERT_TRUE(CPvItem::Save(message));
    // The frame is local to this test, so its handle is withdrawn before it goes; later status
    // texts must not be sent to a window that no longer exists.
    PvDataSetStatusWindow(NULL_HWND);
    // An add and a rewrite of a phonebook entry have different texts, while adding a message
    // reports it as saved.
    EXPECT_EQ(shown, (std::vector<std::string>{"The phonebook entry was added.", "The phonebook entry was saved.",
                                               "The message was saved."}));
}

TEST(PcWithoutStore, ThePcStoreReadsAsEmptyAndTakesNothing)
{
    DataEnvironment env;
    // Having no store is not the same as a failing one: the load succeeds, lists nothing and ends
    // as LOADED. Adding is refused, and the item stays with the caller.
    PvDataSetPimStore(nullptr);
    FakeObserver observer;
    EXPECT_TRUE(Book().Load(STORAGE_PC, observer));
    EXPECT_EQ(Book().GetLoadState(STORAGE_PC), LOADSTATE_LOADED);
    auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
    EXPECT_FALSE(Book().AddItem(item));
    EXPECT_NE(item, nullptr);
}

// ---- the phone load protocol against the handset ------------------------------

class PhoneLoad : public test::DataPhone {
protected:
    // SIM entries in these slots.
    void seedSim(std::initializer_list<int> slots)
    {
        // The entries are written through the phone library, past the collection, so only a load
        // can bring them into the list.
        CGSMPhonebook pb;
        for (int slot : slots) {
            GSM_PB_ITEM e;
            e.name = "Kontakt " + std::to_string(slot);
            e.mobile = "+4917012345" + std::to_string(slot);
            e.mobileType = 145;
            pb.WriteItem(GSM_STORAGE_SM, slot, &e, true);
        }
        // Forgets the requests made by the writes, so that the request log holds only what the
        // test itself causes.
        handset().clearRequests();
    }

    // The slots the load read, in order.
    std::vector<int> slotsRead() const
    {
        std::vector<int> slots;
        for (const std::string& r : const_cast<PhoneLoad*>(this)->handset().requests()) {
            // Takes reads such as "AT+CPBR=3" and leaves out the query form with a question mark.
            // The prefix is 8 characters long, so the slot number begins at position 8.
            if (r.rfind("AT+CPBR=", 0) == 0 && r.find('?') == std::string::npos)
                slots.push_back(std::stoi(r.substr(8)));
        }
        return slots;
    }

    FakeObserver observer;
};

TEST_F(PhoneLoad, ReportsBeforeTheFirstSlotAndAfterEachEntryAndStopsAtTheUsedCount)
{
    seedSim({1, 3, 5});
    ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));
    // Each record reads as kind 1 (phonebook), store 4 (SIM), done and total. Three entries give
    // four records, because the first goes out with 0 done.
    EXPECT_EQ(observer.reports, (std::vector<ReloadProgress>{{1, 4, 0, 3}, {1, 4, 1, 3}, {1, 4, 2, 3}, {1, 4, 3, 3}}));
    // Slots are read one at a time, empty ones included: 2 and 4 hold nothing and give no progress
    // record. Slot 5 yields the third of three used entries, so nothing beyond it is read.
    EXPECT_EQ(slotsRead(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Book().GetLoadState(STORAGE_SIM), LOADSTATE_LOADED);
    const auto sim = Listed<CPhonebookItem>(Book(), STORAGE_SIM);
    ASSERT_EQ(sim.size(), 3u);
    EXPECT_EQ(sim[1]->PeekID(), 3);
    EXPECT_EQ(sim[1]->GetName(), "Kontakt 3");
    EXPECT_EQ(sim[1]->GetPhone(), "+49170123453");

    // Ids on the SIM: the lowest free one, and every store of a mask.
    EXPECT_EQ(Book().NewItemID(STORAGE_SIM), 2);
    EXPECT_EQ(Book().NewItemID(STORAGE_PHONE), 1);
    // A mask needs the id free in every store it names: slot 5 is taken on the SIM, which is
    // enough to refuse it, though the phone alone would accept it.
    EXPECT_FALSE(Book().IsValidItemID(STORAGE_PHONE_SIM, 5));
    EXPECT_TRUE(Book().IsValidItemID(STORAGE_PHONE, 5));
}

TEST_F(PhoneLoad, ACancelStopsBeforeASlotWithAbortAndAfterAnEntryWithFalse)
{
    seedSim({1, 2, 3});
    // A cancel at the second question comes after the opening record but before any read, so it
    // throws with nothing listed. At the third, entry 1 is already listed but its own record is
    // not yet sent, hence one report. At the fourth that record has gone out, hence two.
    const struct {
        const char* what;
        int cancelAt;          // the load asks: 1 before it starts, then before each slot and after each entry
        GSM_ERROR thrown;
        bool result;
        size_t listed;
        LOADSTATE state;
        size_t reports;
    } cases[] = {
        {"before the first record", 1, GSM_OK, false, 0, LOADSTATE_NOT_LOADED, 0},
        {"before the first slot", 2, GSM_E_ABORT, false, 0, LOADSTATE_LOADING, 1},
        {"after the first entry", 3, GSM_OK, false, 1, LOADSTATE_LOADING, 1},
        {"before the second slot", 4, GSM_E_ABORT, false, 1, LOADSTATE_LOADING, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new observer for each case, so that its questions and reports are counted from the
        // start.
        FakeObserver cancelling;
        cancelling.cancelAt = c.cancelAt;
        bool result = true;
        EXPECT_EQ(test::ThrownCode([&] { result = Book().Load(STORAGE_SIM, cancelling); }), c.thrown);
        // When Load throws, result is never assigned and still holds its initial true, so it is
        // compared only after a normal return.
        if (c.thrown == GSM_OK) {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(Book().GetItemCount(STORAGE_SIM), static_cast<int>(c.listed));
        EXPECT_EQ(Book().GetLoadState(STORAGE_SIM), c.state);
        EXPECT_EQ(cancelling.reports.size(), c.reports);
    }
}

TEST_F(PhoneLoad, TheObserverRunsWithoutThePhoneLock)
{
    seedSim({1, 2});
    // What a GUI thread the observer waits for would find: the phone free.
    struct Waiting : FakeObserver {
        void Report(const ReloadProgress& p) override
        {
            FakeObserver::Report(p);
            // The attempt needs a thread of its own: a recursive mutex lets the thread that
            // already holds it lock it again, which would hide a held lock. try_to_lock yields
            // false instead of blocking, so the join cannot hang on the phone lock.
            std::thread other([this] {
                std::unique_lock<std::recursive_mutex> phone(_CGSMBase::PhoneLock(), std::try_to_lock);
                free.push_back(phone.owns_lock());
            });
            other.join();
        }
        std::vector<bool> free;
    } waiting;
    ASSERT_TRUE(Book().Load(STORAGE_SIM, waiting));
    // One attempt for the opening record and one after each of the two entries.
    EXPECT_EQ(waiting.free, (std::vector<bool>{true, true, true}));
}

TEST_F(PhoneLoad, AFailedCountQueryIsNotALoadedEmptyStore)
{
    seedSim({1});
    // The load needs the used count before it can read slots. When that query fails it returns
    // false, sends no record and stays at LOADING, so the empty list cannot pass for an empty SIM.
    handset().addRule(handset::Rule::cmeError("AT+CPBS?", 10));
    EXPECT_FALSE(Book().Load(STORAGE_SIM, observer));
    EXPECT_EQ(Book().GetLoadState(STORAGE_SIM), LOADSTATE_LOADING);
    EXPECT_TRUE(slotsRead().empty());
    EXPECT_TRUE(observer.reports.empty());
}

TEST_F(PhoneLoad, LinkLossReachesTheCallerWithTheEntriesReadSoFar)
{
    seedSim({1, 2, 3});
    struct GoingOffline : FakeObserver {
        void Report(const ReloadProgress& p) override
        {
            FakeObserver::Report(p);
            // The link drops once entry 1 has been reported, so the failure meets the load between
            // two entries: it throws, and the entry already read stays listed.
            if (p.done == 1)
                _CGSMBase::SetOnlineFlag(false);
        }
    } offline;
    EXPECT_EQ(test::ThrownCode([&] { Book().Load(STORAGE_SIM, offline); }), GSM_E_LINK_LOST);
    EXPECT_EQ(Book().GetItemCount(STORAGE_SIM), 1);
    EXPECT_EQ(Book().GetLoadState(STORAGE_SIM), LOADSTATE_LOADING);
}

TEST_F(PhoneLoad, RemovingAStoreKeepsTheOthersInOrder)
{
    seedSim({1, 2});
    GSM_PB_ITEM phone;
    phone.name = "Phone one";
    phone.mobile = "0301";
    phone.mobileType = 129;
    CGSMPhonebook().WriteItem(GSM_STORAGE_ME, 1, &phone, true);
    env().store.rows[PVDATA_PHONEBOOK] = {{1, {"PC one", "1"}}, {2, {"PC two", "2"}}};
    ASSERT_TRUE(Book().Load(STORAGE_ALL, observer));
    // The full load listed the PC, phone and SIM entries in that order. Taking out the middle
    // group must leave the PC entries ahead of the SIM ones.
    Book().RemoveAllItems(STORAGE_PHONE);
    std::vector<std::string> names;
    for (const auto& item : Book().Items())
        names.push_back(static_cast<CPhonebookItem&>(*item).GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"PC one", "PC two", "Kontakt 1", "Kontakt 2"}));
    // LOADED therefore tells that a load was completed, not that the store's items are still in
    // the list.
    EXPECT_EQ(Book().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);   // states stay
}

} // namespace
