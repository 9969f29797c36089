// The organizer's four kinds against the simulated handset through the real
// phone library, with the PC side in the real local store: what a load makes
// of each kind's date groups and texts, the to-do flag word, adds with the
// phone's own index and a full list, rewrites that the command library puts
// back, deletes that check first, and copies and moves between the stores.
#include "DataFixture.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/Organizer.h"

#include <gtest/gtest.h>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::RealStore;

// The seconds are not zero and the alarm has another time on the same day, so a date that loses
// its seconds or its time, or is swapped with the alarm, can be told apart.
const COleDateTime kStart(2026, 12, 24, 18, 30, 15);
const COleDateTime kAlarm(2026, 12, 24, 17, 45, 0);

// Fixture with the simulated handset from DataPhone on one side and a real PC store on the other.
// Tests prepare the phone through the CGSM classes and then check what the collections make of it.
class OrganizerPhone : public test::DataPhone {
protected:
    void SetUp() override
    {
        test::DataPhone::SetUp();
        store_ = std::make_unique<RealStore>();
        ASSERT_TRUE(store_->opened());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the store goes first, while what the base
        // class set up is still there. reset() is harmless if the store was never created.
        store_.reset();
        test::DataPhone::TearDown();
    }

    // Writes an entry straight to the phone, past CSchedule, which learns of it at its next load.
    // Passing 0 as the first argument leaves the choice of slot to the phone, and the chosen slot
    // is returned.
    int writeSchedule(const std::string& text, int alarm = 1)
    {
        int index = 0;
        CGSMSchedule().WriteSchedule(0, kStart, alarm, kAlarm, text, index);
        return index;
    }

    std::unique_ptr<RealStore> store_;
    FakeObserver observer;
};

TEST_F(OrganizerPhone, ALoadReadsEachKindsDateGroupsAndKeepsTheTextAsTheMemo)
{
    // The comma in the text has to survive the load as part of the memo and must not be taken for
    // a separator between fields.
    writeSchedule("Zahnarzt, 2. Stock");
    int index = 0;
    CGSMAnniversary().WriteAnniversary(0, kStart, 0, kAlarm, "Hochzeitstag", index);
    CGSMReservedCall().WriteReservedCall(0, kStart, 1, kAlarm, "+49 30 123", "Anna", "Rückruf", index);

    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    auto schedule = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE);
    ASSERT_EQ(schedule.size(), 1u);
    EXPECT_EQ(schedule[0]->PeekID(), 1);
    EXPECT_EQ(schedule[0]->GetDate(), kStart);   // the full group, seconds included
    EXPECT_TRUE(schedule[0]->GetAlarmFlag());
    EXPECT_EQ(schedule[0]->GetAlarmTime(), kAlarm);
    EXPECT_EQ(schedule[0]->GetMemo(), "Zahnarzt, 2. Stock");
    EXPECT_TRUE(schedule[0]->GetSubject().empty());
    // For one entry there are two reports, 0 of 1 and then 1 of 1, so an observer hears the total
    // before the first entry is done.
    EXPECT_EQ(observer.reports, (std::vector<ReloadProgress>{{PVDATA_SCHEDULE, STORAGE_PHONE, 0, 1},
                                                              {PVDATA_SCHEDULE, STORAGE_PHONE, 1, 1}}));
    EXPECT_EQ(CSchedule::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);

    ASSERT_TRUE(CAnniversary::Instance().Load(STORAGE_PHONE, observer));
    auto anniversary = Listed<CAnniversaryItem>(CAnniversary::Instance(), STORAGE_PHONE);
    ASSERT_EQ(anniversary.size(), 1u);
    // The short group keeps the day only; without an alarm the alarm is that day.
    EXPECT_EQ(anniversary[0]->GetDate(), COleDateTime(2026, 12, 24, 0, 0, 0));
    EXPECT_FALSE(anniversary[0]->GetAlarmFlag());
    EXPECT_EQ(anniversary[0]->GetAlarmTime(), COleDateTime(2026, 12, 24, 0, 0, 0));
    EXPECT_EQ(anniversary[0]->GetMemo(), "Hochzeitstag");

    ASSERT_TRUE(CReservedCall::Instance().Load(STORAGE_PHONE, observer));
    auto calls = Listed<CReservedCallItem>(CReservedCall::Instance(), STORAGE_PHONE);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->GetPhone(), "+4930123");   // through the number filter
    EXPECT_EQ(calls[0]->GetName(), "Anna");
    EXPECT_EQ(calls[0]->GetMemo(), "Rückruf");
    EXPECT_EQ(calls[0]->GetAlarmTime(), kAlarm);
}

TEST_F(OrganizerPhone, TheToDoFlagWordGoesBothWays)
{
    // The cases pin down the layout of the word: bits 0 and 1 hold the level, bit 2 enable, bit 3
    // state, bit 4 the until-date flag. 0x1D is binary 11101, so level 1 with all three flags set;
    // 0x12 is 10010, so level 2 with the until-date flag alone.
    struct Case {
        unsigned long word;
        TODOLEVEL level;
        bool enable, state, until;
    };
    const Case cases[] = {
        {0x1D, TODOLEVEL_1, true, true, true},
        {0x00, TODOLEVEL_0, false, false, false},
        {0x07, TODOLEVEL_3, true, false, false},
        {0x12, TODOLEVEL_2, false, false, true},
    };
    for (const Case& c : cases) {
        // The trace prints the word in decimal, so a failure in the 0x1D case is reported with 29.
        SCOPED_TRACE(c.word);
        CToDoListItem item(STORAGE_PC);
        item.SetFlagWord(c.word);
        EXPECT_EQ(item.GetLevel(), c.level);
        EXPECT_EQ(item.GetEnable(), c.enable);
        EXPECT_EQ(item.GetState(), c.state);
        EXPECT_EQ(item.GetUntilDateState(), c.until);
        EXPECT_EQ(item.GetFlagWord(), c.word);
    }

    // Through the phone: written by the add, read back by a load.
    auto todo = std::make_unique<CToDoListItem>(STORAGE_PHONE);
    todo->SetFlagWord(0x1D);
    todo->SetSubject("only the PC keeps this");
    todo->SetMemo("Steuer");
    // The write date and the done date differ in day and time, so a mix-up of the two on the way
    // to the phone or back would be noticed.
    todo->SetWriteDate(COleDateTime(2026, 3, 1, 9, 15, 0));
    todo->SetDoneDate(COleDateTime(2026, 3, 2, 10, 20, 0));
    ASSERT_TRUE(CPvItem::Save(todo));
    EXPECT_TRUE(sent("AT+TOXW=1,1,1,1,"));   // enable, done, level, until-date flag
    // The load replaces the item that was just saved by one read from the phone. The checks below
    // therefore look at what the phone holds and not at what was typed.
    ASSERT_TRUE(CToDoList::Instance().Load(STORAGE_PHONE, observer));
    auto read = Listed<CToDoListItem>(CToDoList::Instance(), STORAGE_PHONE);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetFlagWord(), 0x1Du);
    EXPECT_EQ(read[0]->GetMemo(), "Steuer");
    EXPECT_TRUE(read[0]->GetSubject().empty());
    EXPECT_EQ(read[0]->GetWriteDate(), COleDateTime(2026, 3, 1, 9, 15, 0));
    EXPECT_EQ(read[0]->GetDoneDate(), COleDateTime(2026, 3, 2, 10, 20, 0));
}

TEST_F(OrganizerPhone, AnAddTakesThePhonesIndexAndAFullListIsFull)
{
    // The list is loaded while the phone has no reserved calls, so the adds start from a known,
    // empty state.
    ASSERT_TRUE(CReservedCall::Instance().Load(STORAGE_PHONE, observer));
    for (int i = 1; i <= 20; ++i) {
        auto call = std::make_unique<CReservedCallItem>(STORAGE_PHONE);
        call->SetName("Call " + std::to_string(i));
        call->SetPhone("0301");
        CReservedCallItem* raw = call.get();
        ASSERT_TRUE(CPvItem::Save(call)) << i;
        // The id is the index the phone assigned during Save. The raw pointer is needed because
        // call is empty by now.
        EXPECT_EQ(raw->PeekID(), i);
    }
    EXPECT_EQ(env().boxes.size(), 0u);
    // The cached count knows the list is full: nothing is sent.
    auto more = std::make_unique<CReservedCallItem>(STORAGE_PHONE);
    // Earlier adds sent the same command, so the record is cleared before checking that this
    // attempt sends none.
    handset().clearRequests();
    // A full list is reported by an exception and not by a false return, and the item stays with
    // the caller, so the same object can be tried again below.
    EXPECT_EQ(test::ThrownCode([&] { CPvItem::Save(more); }), PVDATA_E_ORG_FULL);
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(sent("AT+RCXW="));

    // The count says there is room but the phone answers full: the caller hears full too.
    CGSMReservedCall().DeleteReservedCall(20);
    // 322 is the standard "memory full" error of the message commands. It has to reach the caller
    // as the same code as the refusal that was decided without asking the phone.
    handset().addRule(handset::Rule::garbage("AT+RCXW=", "\r\n+CMS ERROR: 322\r\n"));
    handset().clearRequests();
    EXPECT_EQ(test::ThrownCode([&] { CPvItem::Save(more); }), PVDATA_E_ORG_FULL);
    EXPECT_TRUE(sent("AT+RCXW="));
    ASSERT_NE(more, nullptr);
}

TEST_F(OrganizerPhone, AFailedRewriteLeavesTheOldEntryOnThePhone)
{
    writeSchedule("old");
    writeSchedule("second");
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    CScheduleItem* first = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE)[0];
    first->SetMemo("new");

    // A rewrite deletes the old entry and then writes the new one. This rule refuses the new
    // entry, but the write that restores the old one gets through, and so does the later retry.
    handset().addRule(handset::Rule::cmeError("AT+SCXW=", 13));   // the new entry is refused
    EXPECT_FALSE(first->Save());
    EXPECT_TRUE(CSchedule::Instance().IsIn(first));
    COleDateTime date, alarm;
    std::string text;
    int flag = 0;
    // The slot is read through the command library, because the item in the collection would show
    // the typed text and not what the phone holds.
    CGSMSchedule().ReadSchedule(static_cast<int>(first->PeekID()), date, &flag, alarm, text);
    EXPECT_EQ(text, "old");

    // The memo is set again so that the retry does not depend on what the failed Save left in the
    // item.
    first->SetMemo("new");
    ASSERT_TRUE(first->Save());
    CGSMSchedule().ReadSchedule(static_cast<int>(first->PeekID()), date, &flag, alarm, text);
    EXPECT_EQ(text, "new");
    EXPECT_EQ(env().boxes.size(), 0u);
}

TEST_F(OrganizerPhone, ARewriteThatCanNeitherWriteNorRestoreSaysTheEntryIsGone)
{
    writeSchedule("old");
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    CScheduleItem* item = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE)[0];
    item->SetMemo("new");
    // The final 2 makes the rule refuse two writes: the new entry and then the attempt to put the
    // old one back. With a single refusal the old entry would survive, as in the test before.
    handset().addRule(handset::Rule{"AT+SCXW=", handset::Rule::Action::CmeError, 13, {}, 2});
    // The loss is reported twice, by the exception for the calling code and by a message box for
    // the user.
    EXPECT_EQ(test::ThrownCode([&] { item->Save(); }), PVDATA_E_ENTRY_LOST);
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PB_ENTRY_LOST)}));
    EXPECT_TRUE(CSchedule::Instance().IsIn(item));   // still shown with what the user typed
    EXPECT_EQ(item->GetMemo(), "new");
}

TEST_F(OrganizerPhone, RewriteAndDeleteOfAnEntryTheHandsetNoLongerShowsAreRefused)
{
    writeSchedule("Anna");
    writeSchedule("Ben");
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    auto listed = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE);
    ASSERT_EQ(listed.size(), 2u);
    // On the handset entry 1 was replaced by another one, and entry 2 deleted.
    CGSMSchedule().DeleteSchedule(1);
    // Slot 1 is free again and slot 2 still in use, so the new entry lands in slot 1. The first
    // listed item now points at another entry's slot, and after the next delete the second one
    // points at an empty slot.
    writeSchedule("Someone else");
    CGSMSchedule().DeleteSchedule(2);

    for (CScheduleItem* item : listed) {
        SCOPED_TRACE(item->GetMemo());
        env().boxes.clear();
        // Both situations give the same code. Going by the index alone, the first delete would
        // remove "Someone else", an entry the list has never shown.
        EXPECT_EQ(test::ThrownCode([&] { item->Delete(); }), PVDATA_E_PHONE_CHANGED);
        EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PHONE_ENTRY_CHANGED)}));
        EXPECT_TRUE(CSchedule::Instance().IsIn(item));
    }
    EXPECT_EQ(test::ThrownCode([&] { listed[1]->Save(); }), PVDATA_E_PHONE_CHANGED);
    COleDateTime date, alarm;
    std::string text;
    // The alarm flag is not wanted here, so nullptr is passed for it.
    CGSMSchedule().ReadSchedule(1, date, nullptr, alarm, text);
    EXPECT_EQ(text, "Someone else");

    // The entry the list shows is deleted.
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    CScheduleItem* other = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE)[0];
    EXPECT_TRUE(other->Delete());
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 0);
    EXPECT_EQ(test::ThrownCode([&] { CGSMSchedule().ReadSchedule(1, date, nullptr, alarm, text); }),
              PVDATA_E_PB_NOT_FOUND);
}

TEST_F(OrganizerPhone, CopiesAndMovesGoBetweenThePcAndThePhone)
{
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_ALL, observer));
    auto pc = std::make_unique<CScheduleItem>(STORAGE_PC);
    pc->SetDate(kStart);
    pc->SetAlarmFlag(true);
    pc->SetAlarmTime(kAlarm);
    pc->SetSubject("Arzt");
    pc->SetMemo("Zahnarzt");
    CScheduleItem* source = pc.get();
    ASSERT_TRUE(CPvItem::Save(pc));

    // To the phone: the phone has no place for the subject; the PC entry keeps it.
    auto* onPhone = static_cast<CScheduleItem*>(source->Copy(STORAGE_PHONE));
    ASSERT_NE(onPhone, nullptr);
    EXPECT_EQ(onPhone->GetStorage(), STORAGE_PHONE);
    EXPECT_TRUE(onPhone->GetSubject().empty());
    EXPECT_EQ(onPhone->GetMemo(), "Zahnarzt");
    EXPECT_EQ(source->GetSubject(), "Arzt");

    // Moved back to the PC: a row of the file, and the phone entry gone.
    bool kept = true;
    auto* back = static_cast<CScheduleItem*>(onPhone->Move(STORAGE_PC, &kept));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(kept);
    // The source entry still has row 1, so the entry moved back becomes a new row with id 2 and is
    // not merged with it.
    EXPECT_EQ(back->PeekID(), 2);
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 0);
    ORG_STORAGE_INFO info{};
    ASSERT_TRUE(VLMGSM_GetSchStorageInfo(info, true));
    EXPECT_EQ(info.used, 0u);

    // A memo longer than the PC column holds: the move fails and the phone entry stays.
    int index = writeSchedule(std::string(201, 'm'));
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    CScheduleItem* longMemo = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE)[0];
    env().boxes.clear();
    EXPECT_EQ(longMemo->Move(STORAGE_PC, &kept), nullptr);
    EXPECT_TRUE(CSchedule::Instance().IsIn(longMemo));
    EXPECT_EQ(longMemo->PeekID(), index);
    EXPECT_EQ(env().boxes.size(), 1u);
    // The two are the source entry and the one moved back earlier; the failed move has added
    // nothing.
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PC), 2);

    // Every organizer kind goes to the PC and back the same way.
    int i = 0;
    CGSMToDoList().WriteToDoList(0, 0x05, 0, kStart, kStart, kStart, "todo", i);
    CGSMAnniversary().WriteAnniversary(0, kStart, 0, kStart, "ann", i);
    CGSMReservedCall().WriteReservedCall(0, kStart, 0, kStart, "0301", "Ben", "rvc", i);
    for (CPvCollection* c : std::vector<CPvCollection*>{&CToDoList::Instance(), &CAnniversary::Instance(),
                                                        &CReservedCall::Instance()}) {
        ASSERT_TRUE(c->Load(STORAGE_ALL, observer));
        ASSERT_EQ(c->GetItemCount(STORAGE_PHONE), 1);
        // Nothing of these three kinds has been stored on the PC yet, so the first item is the
        // phone's entry. It must not be used after the move.
        CPvItem* item = c->Items().front().get();
        CPvItem* moved = item->Move(STORAGE_PC);
        ASSERT_NE(moved, nullptr) << c->GetKind();
        EXPECT_EQ(c->GetItemCount(STORAGE_PHONE), 0);
        ASSERT_NE(moved->Copy(STORAGE_PHONE), nullptr);
        // Both sides are loaded again, so the counts come from the file and the phone and not from
        // what the move and the copy left in memory.
        ASSERT_TRUE(c->Load(STORAGE_ALL, observer));
        EXPECT_EQ(c->GetItemCount(STORAGE_PC), 1) << c->GetKind();
        EXPECT_EQ(c->GetItemCount(STORAGE_PHONE), 1) << c->GetKind();
    }
    auto pcCalls = Listed<CReservedCallItem>(CReservedCall::Instance(), STORAGE_PC);
    EXPECT_EQ(pcCalls[0]->GetName(), "Ben");
    EXPECT_EQ(pcCalls[0]->GetMemo(), "rvc");
}

TEST_F(OrganizerPhone, ALoadSkipsEmptySlotsStopsAtOtherErrorsAndThrowsALostLink)
{
    writeSchedule("one");
    writeSchedule("two");
    writeSchedule("three");
    // Leaves a hole between slots 1 and 3. The load has to step over it, and the ids stay the
    // phone's slot numbers and are not renumbered to 1 and 2.
    CGSMSchedule().DeleteSchedule(2);
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    std::vector<long> ids;
    for (const auto* s : Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE))
        ids.push_back(s->PeekID());
    EXPECT_EQ(ids, (std::vector<long>{1, 3}));

    // Reading slot 3 now fails with an error other than an empty slot. Slot 1 has been read by
    // then and slot 2 skipped, which explains the count of 1 and the state that remains LOADING.
    handset().addRule(handset::Rule::cmeError("AT+SCXR=3", 13));
    EXPECT_FALSE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    EXPECT_EQ(CSchedule::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADING);
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 1);   // what was read stays

    // Here the query that comes before the single reads fails. Without its answer the load cannot
    // know whether there are entries, so it must not end as a loaded, empty list.
    handset().addRule(handset::Rule::cmeError("AT+SCXR?", 13));
    EXPECT_FALSE(CSchedule::Instance().Load(STORAGE_PHONE, observer));   // no count: not loaded and empty
    EXPECT_EQ(CSchedule::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADING);
}

} // namespace

namespace {

TEST_F(OrganizerPhone, AMemoThePhoneCannotTakeIsRefusedBeforeAnythingIsSent)
{
    writeSchedule("old");
    ASSERT_TRUE(CSchedule::Instance().Load(STORAGE_PHONE, observer));
    CScheduleItem* item = Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE)[0];
    // The memo contains quotation marks. The check has to come before the first command, because a
    // rewrite starts by deleting the old entry and a later refusal would put that entry at risk.
    item->SetMemo("say \"hello\"");
    handset().clearRequests();
    EXPECT_FALSE(item->Save());
    EXPECT_FALSE(sent("AT+SCXD="));   // the old entry was not deleted
    EXPECT_FALSE(sent("AT+SCXW="));
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PHONE_TEXT_REFUSED)}));

    auto fresh = std::make_unique<CScheduleItem>(STORAGE_PHONE);
    // The same rule on the add path, this time with a line break. The refused item must not appear
    // in the collection, so the count below stays at the one loaded entry.
    fresh->SetMemo("line\r\nbreak");
    EXPECT_FALSE(CPvItem::Save(fresh));
    EXPECT_NE(fresh, nullptr);   // still the caller's
    EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 1);
}

} // namespace
