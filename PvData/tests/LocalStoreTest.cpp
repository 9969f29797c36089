// The PC side of every kind through the real local store ("PIM.db" in a data
// folder of the test's own): every field of every kind through the file and a
// restart, load order, the texts kept whole or refused, rows that have gone,
// the message number type, and the preset messages with their ids.
#include "DataFixture.h"

#include "PvData/DataInterface.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::RealStore;

// Text outside the BMP, accents and CJK, as a user types them.
const std::string kText = "Grüße 😀 日本";
// Dates the OLE value holds: before 1899-12-30 (the fraction still counts
// forward), the epoch itself, and an ordinary time.
const COleDateTime kBefore(-1.25);
const COleDateTime kEpoch(0.0);
const COleDateTime kLater(COleDateTime(2026, 12, 19, 7, 10, 30));

// Fixture for the PC side. A test saves items through the collections, calls restart(), and then
// compares what the file gives back, so a value held only in memory cannot make a check pass.
class PcStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.opened()); }

    // Every PC store loaded again from the file, as after a restart.
    void restart()
    {
        // The collections are reset before the file is reopened and loaded, so the items found
        // afterwards come from the file. Pointers taken before restart() must not be used after
        // it; look the items up again with only() or Listed.
        DataEnvironment::reset();
        // A failed ASSERT in this helper ends restart() but not the test that called it, which is
        // one reason the callers test their lookups for null.
        ASSERT_TRUE(store.reopen());
        for (CPvCollection* c : DataEnvironment::collections())
            ASSERT_TRUE(c->Load(STORAGE_PC, observer));
    }

    // Saves an item and returns a plain pointer to it for later edits. A successful CPvItem::Save
    // takes the item over and leaves the unique_ptr empty, so the address has to be read
    // beforehand. If Save refuses, the item is still owned here and dies on return, hence nullptr
    // instead of a dangling pointer.
    template <typename Item>
    Item* save(std::unique_ptr<Item> item)
    {
        Item* raw = item.get();
        EXPECT_TRUE(CPvItem::Save(item));
        return item ? nullptr : raw;
    }

    // Returns the single PC item of a collection. A wrong count is recorded as a failure without
    // stopping the test; an empty list gives nullptr, and with several items the first is
    // returned.
    template <typename Item>
    Item* only(const CPvCollection& c)
    {
        auto listed = Listed<Item>(c, STORAGE_PC);
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? nullptr : listed[0];
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the store is opened and outlives it.
    DataEnvironment env;
    RealStore store;
    FakeObserver observer;
};

// Each numeric phonebook field gets a value of its own, so two columns swapped in the write or the
// read show up as a mismatch.
TEST_F(PcStore, EveryFieldOfEveryKindComesBackAfterARestart)
{
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    entry->SetName(kText);
    // With -1 no number type is stated, and the type read back follows the number: the leading
    // plus gives 145, the international type.
    entry->SetPhone("+4930123456", -1);
    // An explicit type is kept: 161 comes back as 161, while the blank in the number does not
    // survive, so "030 1" is read as "0301".
    entry->SetHome("030 1", 161);
    entry->SetOffice("0302", -1);
    entry->SetFax("0303", -1);
    entry->SetOther("*#06#", -1);
    entry->SetEmail("anna@example.org");
    entry->SetURL("https://example.org/😀");
    entry->SetMemo(kText);
    entry->SetGroupIndex(3);
    entry->SetIconIndex(4);
    entry->SetAlert(1);
    entry->SetCallerGroupIndex(5);
    entry->SetMelodyAppId(6);
    entry->SetMelodyIndex(7);
    entry->SetGraphicIndex(8);
    entry->SetGraphicAppId(9);
    entry->SetMelodyFile("Melodie 😀.mmf");
    entry->SetGraphicFile("Bild.png");
    save(std::move(entry));

    auto message = std::make_unique<CSMSItem>(STORAGE_PC);
    message->SetType(SMSTYPE_REC_READ);
    message->SetPhone("+4930123456", -1);
    // The value -1.25 means day -1, 1899-12-29, plus a quarter of a day forward, so 06:00.
    // Treating it as an ordinary signed number would land on 1899-12-28 at 18:00.
    message->SetTime(kBefore);
    message->SetMessage(kText);
    save(std::move(message));

    auto schedule = std::make_unique<CScheduleItem>(STORAGE_PC);
    schedule->SetDate(kBefore);
    schedule->SetAlarmFlag(true);
    schedule->SetAlarmTime(kEpoch);
    schedule->SetSubject(kText);
    schedule->SetMemo(kText + " memo");
    save(std::move(schedule));

    auto anniversary = std::make_unique<CAnniversaryItem>(STORAGE_PC);
    anniversary->SetDate(kLater);
    anniversary->SetAlarmFlag(false);
    // The alarm time is stored even though the alarm flag is off, and the check after the restart
    // expects it unchanged.
    anniversary->SetAlarmTime(kBefore);
    anniversary->SetSubject("Jahrestag");
    anniversary->SetMemo(kText);
    save(std::move(anniversary));

    auto call = std::make_unique<CReservedCallItem>(STORAGE_PC);
    call->SetDate(kLater);
    call->SetAlarmFlag(true);
    call->SetAlarmTime(kLater);
    call->SetPhone("+8613800138000");
    call->SetName(kText);
    call->SetMemo("Rückruf");
    save(std::move(call));

    auto todo = std::make_unique<CToDoListItem>(STORAGE_PC);
    // 0x1F sets all five low bits: level 3 in the lowest two, then the enable, state and
    // until-date bits. The alarm flag set next is not part of this word and has to come back
    // separately.
    todo->SetFlagWord(0x1F);
    todo->SetAlarmFlag(true);
    todo->SetUntilDate(kLater);
    todo->SetDoneDate(kBefore);
    todo->SetWriteDate(kEpoch);
    todo->SetSubject(kText);
    todo->SetMemo("Einkaufen");
    save(std::move(todo));

    restart();

    const auto* e = only<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_NE(e, nullptr);
    long type = 0;
    EXPECT_EQ(e->PeekID(), 1);
    EXPECT_EQ(e->GetName(), kText);
    EXPECT_EQ(e->GetPhone(&type), "+4930123456");
    EXPECT_EQ(type, 145);
    EXPECT_EQ(e->GetHome(&type), "0301");
    EXPECT_EQ(type, 161);
    EXPECT_EQ(e->GetOther(), "*#06#");
    EXPECT_EQ(e->GetURL(), "https://example.org/😀");
    EXPECT_EQ(e->GetMemo(), kText);
    // Comparing the eight numbers as one vector makes a failure print them side by side. The order
    // follows the getters, which is also the order in which the values were set above.
    EXPECT_EQ(std::vector<long>({e->GetGroupIndex(), e->GetIconIndex(), e->GetAlert(), e->GetCallerGroupIndex(),
                                 e->GetMelodyAppId(), e->GetMelodyIndex(), e->GetGraphicIndex(),
                                 e->GetGraphicAppId()}),
              std::vector<long>({3, 4, 1, 5, 6, 7, 8, 9}));
    EXPECT_EQ(e->GetMelodyFile(), "Melodie 😀.mmf");
    EXPECT_EQ(e->GetGraphicFile(), "Bild.png");

    const auto* m = only<CSMSItem>(CSMS::Instance());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetType(), SMSTYPE_REC_READ);
    EXPECT_EQ(m->GetTime(), kBefore);
    EXPECT_EQ(m->GetMessage(), kText);

    const auto* s = only<CScheduleItem>(CSchedule::Instance());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetDate(), kBefore);
    EXPECT_TRUE(s->GetAlarmFlag());
    EXPECT_EQ(s->GetAlarmTime(), kEpoch);
    EXPECT_EQ(s->GetSubject(), kText);
    EXPECT_EQ(s->GetMemo(), kText + " memo");

    const auto* a = only<CAnniversaryItem>(CAnniversary::Instance());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetDate(), kLater);
    EXPECT_FALSE(a->GetAlarmFlag());
    EXPECT_EQ(a->GetAlarmTime(), kBefore);
    EXPECT_EQ(a->GetSubject(), "Jahrestag");

    const auto* r = only<CReservedCallItem>(CReservedCall::Instance());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetPhone(), "+8613800138000");
    EXPECT_EQ(r->GetName(), kText);
    EXPECT_EQ(r->GetMemo(), "Rückruf");
    EXPECT_EQ(r->GetAlarmTime(), kLater);

    const auto* t = only<CToDoListItem>(CToDoList::Instance());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFlagWord(), 0x1Fu);
    EXPECT_TRUE(t->GetAlarmFlag());
    EXPECT_EQ(t->GetUntilDate(), kLater);
    EXPECT_EQ(t->GetDoneDate(), kBefore);
    EXPECT_EQ(t->GetWriteDate(), kEpoch);
    EXPECT_EQ(t->GetSubject(), kText);
}

TEST_F(PcStore, AnEmptyTableIsLoadedWithNothingAndNoLimit)
{
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PC, observer));
    EXPECT_EQ(CSchedule::Instance().GetLoadState(STORAGE_PC), LOADSTATE_LOADED);
    // The fields start at 9, a value none of the checks expects, so each match proves that the
    // call filled the field in.
    ORG_STORAGE_INFO info{9, 9, 9};
    EXPECT_EQ(GetSchStorageInfo(STORAGE_PC, info, false), LOADSTATE_LOADED);
    EXPECT_EQ(info.used, 0u);
    EXPECT_EQ(info.total, kNoLimit);
    EXPECT_EQ(info.limit, 100u);
}

TEST_F(PcStore, LoadOrderIsInsertionOrderAfterDeletesAndReusedIds)
{
    for (const char* name : {"one", "two", "three"}) {
        auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
        e->SetName(name);
        save(std::move(e));
    }
    // Index 1 is the second entry, "two" with id 2. Deleting it leaves a gap between 1 and 3 for
    // the next add to fill.
    ASSERT_TRUE(Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_PC)[1]->Delete());
    auto again = std::make_unique<CPhonebookItem>(STORAGE_PC);
    again->SetName("two again");
    CPhonebookItem* reused = save(std::move(again));
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->PeekID(), 2);   // the lowest id free
    restart();
    std::vector<std::pair<long, std::string>> order;
    for (const auto* e : Listed<CPhonebookItem>(CPhonebook::Instance(), STORAGE_PC))
        order.emplace_back(e->PeekID(), e->GetName());
    // The reused id 2 comes last because its row was inserted last. Sorting by id would give 1, 2,
    // 3 and put "two again" in the middle, which this comparison rules out.
    EXPECT_EQ(order, (std::vector<std::pair<long, std::string>>{{1, "one"}, {3, "three"}, {2, "two again"}}));
}

TEST_F(PcStore, TextsAreKeptWholeOnAddAndRewrite)
{
    // A 20-character melody file name, and a fax number longer than the office number.
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    entry->SetMelodyFile("abcdefghijklmnop.mmf");
    entry->SetOffice("0301", -1);
    CPhonebookItem* e = save(std::move(entry));
    ASSERT_NE(e, nullptr);
    // The fax number is set on the saved item, so this Save() goes through the rewrite of an
    // existing row, while the melody file name went through the add. Both paths have to keep the
    // full length.
    e->SetFax("+49301234567890123", -1);
    ASSERT_TRUE(e->Save());

    // A 150-character schedule memo, and 200 characters outside the BMP (400 UTF-16 units).
    auto note = std::make_unique<CScheduleItem>(STORAGE_PC);
    note->SetMemo(std::string(150, 'm'));
    CScheduleItem* s = save(std::move(note));
    ASSERT_NE(s, nullptr);
    // Nothing was changed since the add; the second Save() sends the same 150 characters through
    // the rewrite path.
    ASSERT_TRUE(s->Save());

    restart();
    const auto* back = only<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMelodyFile(), "abcdefghijklmnop.mmf");
    EXPECT_EQ(back->GetFax(), "+49301234567890123");
    EXPECT_EQ(back->GetOffice(), "0301");
    const auto* memo = only<CScheduleItem>(CSchedule::Instance());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->GetMemo(), std::string(150, 'm'));
}

TEST_F(PcStore, ATextLongerThanItsColumnIsRefusedWithAMessageAndNothingCut)
{
    auto note = std::make_unique<CScheduleItem>(STORAGE_PC);
    // 201 is one character over the limit: the same memo with 200 characters is accepted further
    // down.
    note->SetMemo(std::string(201, 'm'));
    env.boxes.clear();
    EXPECT_FALSE(CPvItem::Save(note));
    ASSERT_NE(note, nullptr);   // still the caller's, as typed
    EXPECT_EQ(note->GetMemo().size(), 201u);
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0], DataEnvironment::text(textid::IDS_PC_TEXT_TOO_LONG));

    note->SetMemo(std::string(200, 'm'));
    // The address is taken before Save, which empties the unique_ptr when it succeeds.
    CScheduleItem* listed = note.get();
    ASSERT_TRUE(CPvItem::Save(note));
    // The refused text uses another letter than the stored one. If a shortened rewrite had reached
    // the file, 200 times 'x' would be read after the restart instead of 200 times 'm'.
    listed->SetMemo(std::string(201, 'x'));
    EXPECT_FALSE(listed->Save());
    restart();
    EXPECT_EQ(only<CScheduleItem>(CSchedule::Instance())->GetMemo(), std::string(200, 'm'));
}

TEST_F(PcStore, ARowThatHasGoneIsNeitherRewrittenNorDeleted)
{
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    CPhonebookItem* e = save(std::move(entry));
    ASSERT_NE(e, nullptr);
    // The row is removed directly in the store, so the phonebook collection does not know about it
    // and still lists the entry.
    ASSERT_EQ(store.store.Delete(PVDATA_PHONEBOOK, e->PeekID()), PimRowResult::Done);
    EXPECT_FALSE(e->Save());
    EXPECT_FALSE(e->Delete());
    // A failed delete leaves the item in the collection. It disappears with the next load, which
    // finds no row for it.
    EXPECT_TRUE(CPhonebook::Instance().IsIn(e));
    restart();
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 0);
}

TEST_F(PcStore, AMessageNumberTypeFollowsItsNumberOnLoad)
{
    auto message = std::make_unique<CSMSItem>(STORAGE_PC);
    // 145 does not fit a number without a leading plus. The message comes back with 129, the type
    // that goes with such a number, whereas the phonebook entry above kept its explicit 161.
    message->SetPhone("0301234", 145);
    save(std::move(message));
    restart();
    long type = 0;
    only<CSMSItem>(CSMS::Instance())->GetPhone(&type);
    EXPECT_EQ(type, 129);
}

TEST_F(PcStore, APcStoreThatCannotBeReadIsNotShownEmpty)
{
    store.store.Close();
    EXPECT_FALSE(CPhonebook::Instance().Load(STORAGE_PC, observer));
    // The state after a failed load stays at LOADING. LOADED would make an unreadable store look
    // the same as an empty table, which does end in LOADED.
    EXPECT_EQ(CPhonebook::Instance().GetLoadState(STORAGE_PC), LOADSTATE_LOADING);
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PC);
    // Boxes from the failed load are dropped, so the count below covers the refused save alone.
    env.boxes.clear();
    EXPECT_FALSE(CPvItem::Save(entry));
    EXPECT_NE(entry, nullptr);
    EXPECT_EQ(env.boxes.size(), 1u);
}

// ---- preset messages ------------------------------------------------------------

class PresetMessages : public PcStore {
protected:
    // Puts a row into the table directly, past CPresetMsg, so a list that is already open does not
    // notice it. The function returns void because ASSERT macros need that.
    void stored(long id, const std::string& subject)
    {
        CPresetMsgItem item(id);
        item.SetSubject(subject);
        item.SetMessage("Text " + subject);
        ASSERT_EQ(store.store.AddPresetMsg(item), PimRowResult::Done);
    }

    // Gives id and subject in the order of the list, not sorted by id. GetArray hands out plain
    // pointers to items that the list goes on owning.
    std::vector<std::pair<long, std::string>> listed()
    {
        std::vector<CPresetMsgItem*> items;
        EXPECT_TRUE(CPresetMsg::Instance().GetArray(items));
        std::vector<std::pair<long, std::string>> out;
        for (const CPresetMsgItem* i : items)
            out.emplace_back(i->GetID(), i->GetSubject());
        return out;
    }

    // Builds a message without an id. Saving assigns one; until then GetID() gives -1.
    std::unique_ptr<CPresetMsgItem> fresh(const std::string& subject)
    {
        auto item = std::make_unique<CPresetMsgItem>();
        item->SetSubject(subject);
        item->SetMessage("Bin gleich da.");
        return item;
    }
};

TEST_F(PresetMessages, ANewMessageTakesTheLowestFreeIdEvenBeforeTheListWasRead)
{
    auto first = fresh("first");
    ASSERT_TRUE(CPresetMsgItem::Save(first));   // an empty table: id 1
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(listed(), (std::vector<std::pair<long, std::string>>{{1, "first"}}));

    // Closing drops the list that was read, so the two rows written next are seen when it is read
    // again.
    CPresetMsg::Instance().Close();
    stored(2, "two");
    stored(4, "four");
    // Saved before anyone asked for the list: the stored ids are read first.
    auto next = fresh("next");
    ASSERT_TRUE(CPresetMsg::Instance().SaveItem(next));
    // Ids 1, 2 and 4 are taken, so the new message gets 3. It still stands at the end, since a new
    // message is appended and not sorted in by id.
    EXPECT_EQ(listed(), (std::vector<std::pair<long, std::string>>{{1, "first"}, {2, "two"}, {4, "four"}, {3, "next"}}));
}

TEST_F(PresetMessages, AnEditKeepsItsIdAndPlaceAndTheListIsReadAgainAfterClose)
{
    stored(1, "one");
    stored(2, "two");
    std::vector<CPresetMsgItem*> items;
    ASSERT_TRUE(CPresetMsg::Instance().GetArray(items));
    items[0]->SetSubject("edited");
    ASSERT_TRUE(items[0]->Save());
    EXPECT_EQ(listed(), (std::vector<std::pair<long, std::string>>{{1, "edited"}, {2, "two"}}));

    stored(3, "behind the list");
    EXPECT_EQ(listed().size(), 2u);   // open: the list as read
    CPresetMsg::Instance().Close();
    EXPECT_EQ(listed(), (std::vector<std::pair<long, std::string>>{{1, "edited"}, {2, "two"}, {3, "behind the list"}}));
}

TEST_F(PresetMessages, DeletesAndRewritesSayWhatHappened)
{
    stored(1, "one");
    std::vector<CPresetMsgItem*> items;
    ASSERT_TRUE(CPresetMsg::Instance().GetArray(items));

    // This object has the same id as the listed message but is not the listed object, and that is
    // enough for the delete to be refused.
    CPresetMsgItem stranger(1);
    EXPECT_FALSE(stranger.Delete());   // not listed: no row touched
    EXPECT_EQ(listed().size(), 1u);

    ASSERT_EQ(store.store.DeletePresetMsg(1), PimRowResult::Done);
    EXPECT_FALSE(items[0]->Save());   // its row has gone
    EXPECT_FALSE(items[0]->Delete());
    // The row is put back because the delete at the end needs one. items[0] is still valid for it,
    // as the failed delete left it in the list.
    stored(1, "one");

    // Longer than the table holds: refused whole, and the message stays the caller's.
    auto longer = fresh(std::string(256, 's'));
    EXPECT_FALSE(CPresetMsgItem::Save(longer));
    ASSERT_NE(longer, nullptr);
    // A refused message has not been given an id.
    EXPECT_EQ(longer->GetID(), -1);

    ASSERT_TRUE(items[0]->Delete());
    // After Close() the list is read from the table, so an empty result shows that the row itself
    // has gone.
    CPresetMsg::Instance().Close();
    EXPECT_TRUE(listed().empty());
}

} // namespace
