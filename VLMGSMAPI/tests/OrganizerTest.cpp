// The organizer commands against the handset: round trips of the four lists,
// the requests they send, rewrites and what a failure leaves on the phone.
#include "VLMGSMAPI/Organizer.h"

#include "OnlinePhone.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using handset::Rule;
using test::ThrownCode;

// Texts in three scripts for the round trips. The German one also holds a comma, which must not
// split the quoted field it is sent in.
const std::string kGerman = "Grüße an Jürgen, Straße 5";
const std::string kRussian = "Встреча с Иваном";
const std::string kChinese = "会议在北京";

COleDateTime Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, mo, d, h, mi, s);
}

// A date whose status is invalid, for the cases where the caller has no date to give.
COleDateTime Invalid()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    return date;
}

// Each test starts with the phone online. The schedule helpers let the commands' exceptions
// through, so that a test can catch the code with ThrownCode.
class Organizer : public test::OnlinePhone {
protected:
    // With oldIndex 0 a new entry is added; another value names the entry to be replaced. The slot
    // the phone chose is returned, and it need not be the old one.
    int writeSchedule(const std::string& text, int oldIndex = 0)
    {
        int index = 0;
        schedule_.WriteSchedule(oldIndex, Date(2025, 3, 4, 10, 30, 0), 1, Date(2025, 3, 4, 10, 0, 0), text, index);
        return index;
    }

    // Also serves as a probe for an empty slot: the read then throws CME error 22.
    std::string scheduleText(int index)
    {
        COleDateTime start, alarm;
        int flag = 0;
        std::string text;
        schedule_.ReadSchedule(index, start, &flag, alarm, text);
        return text;
    }

    unsigned int scheduleUsed()
    {
        unsigned int used = 0;
        // Null is accepted for the counts that are not wanted.
        schedule_.GetStorageInfo(&used, nullptr, nullptr);
        return used;
    }

    CGSMSchedule schedule_;
};

TEST_F(Organizer, ScheduleRoundTripWithItsDateGroups)
{
    int index = 0;
    schedule_.WriteSchedule(0, Date(2024, 12, 24, 9, 15, 30), 1, Date(2024, 12, 24, 8, 45, 0), kGerman, index);
    EXPECT_EQ(index, 1);
    // 2024-12-24 is a Tuesday: weekday 3.
    EXPECT_EQ(handset().requests().back(),
              "AT+SCXW=3,24,12,2024,30,15,9,1,3,24,12,2024,0,45,8,\"" + kGerman + "\"\r\n");

    COleDateTime start, alarm;
    int flag = 0;
    std::string text;
    schedule_.ReadSchedule(index, start, &flag, alarm, text);
    EXPECT_EQ(start, Date(2024, 12, 24, 9, 15, 30));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(alarm, Date(2024, 12, 24, 8, 45, 0));
    EXPECT_EQ(text, kGerman);

    schedule_.DeleteSchedule(index);
    EXPECT_EQ(ThrownCode([&] { scheduleText(index); }), GSMCmeError(22));
}

TEST_F(Organizer, InvalidDatesAreSentAsMinusOne)
{
    int index = 0;
    schedule_.WriteSchedule(0, Date(2025, 1, 5, 7, 0, 0), 0, Invalid(), kRussian, index);
    // An invalid date puts -1 into all seven fields of its group, the weekday included. 2025-01-05
    // is a Sunday, hence the leading 1.
    EXPECT_EQ(handset().requests().back(),
              "AT+SCXW=1,5,1,2025,0,0,7,0,-1,-1,-1,-1,-1,-1,-1,\"" + kRussian + "\"\r\n");
    // Read back without an alarm, the alarm is the start day at midnight.
    COleDateTime start, alarm;
    // Starts at 9, so the 0 below must come from the reply.
    int flag = 9;
    std::string text;
    schedule_.ReadSchedule(index, start, &flag, alarm, text);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(alarm, Date(2025, 1, 5));
    EXPECT_EQ(text, kRussian);

    CGSMAnniversary anniversary;
    anniversary.WriteAnniversary(0, Invalid(), 1, Invalid(), kChinese, index);
    // Four fields for the date, the flag, then seven for the alarm. The flag is sent as the caller
    // gave it, even though the alarm date is invalid.
    EXPECT_EQ(handset().requests().back(),
              "AT+ANXW=-1,-1,-1,-1,1,-1,-1,-1,-1,-1,-1,-1,\"" + kChinese + "\"\r\n");
}

TEST_F(Organizer, AnniversaryRoundTripWithItsShortGroup)
{
    CGSMAnniversary anniversary;
    int index = 0;
    // The time of the date is not sent: the short group has none.
    anniversary.WriteAnniversary(0, Date(1980, 3, 14, 17, 5, 0), 1, Date(1980, 3, 13, 20, 0, 0), kChinese, index);
    EXPECT_EQ(handset().requests().back(), "AT+ANXW=6,14,3,1980,1,5,13,3,1980,0,0,20,\"" + kChinese + "\"\r\n");

    COleDateTime date, alarm;
    int flag = 0;
    std::string text;
    anniversary.ReadAnniversary(index, date, &flag, alarm, text);
    // The 17:05 given to the write is gone: the date comes back at midnight.
    EXPECT_EQ(date, Date(1980, 3, 14));
    EXPECT_EQ(alarm, Date(1980, 3, 13, 20, 0, 0));
    EXPECT_EQ(text, kChinese);

    unsigned int used = 0, total = 0, limit = 0;
    anniversary.GetStorageInfo(&used, &total, &limit);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(total, 50u);
    EXPECT_EQ(limit, 100u);
    anniversary.DeleteAnniversary(index);
    anniversary.GetStorageInfo(&used, nullptr, nullptr);
    EXPECT_EQ(used, 0u);
}

TEST_F(Organizer, ReservedCallRoundTripKeepsItsThreeTexts)
{
    CGSMReservedCall call;
    int index = 0;
    call.WriteReservedCall(0, Date(2025, 7, 1, 14, 30, 0), 0, Date(2025, 7, 1, 14, 0, 0), "+4930123456", kRussian,
                           "call back, then mail: " + kChinese, index);
    EXPECT_EQ(handset().requests().back(), "AT+RCXW=3,1,7,2025,0,30,14,0,3,1,7,2025,0,0,14,\"+4930123456\",\""
                                               + kRussian + "\",\"call back, then mail: " + kChinese + "\"\r\n");

    COleDateTime date, alarm;
    int flag = 1;
    std::string number, name, memo;
    call.ReadReservedCall(index, date, &flag, alarm, number, name, memo);
    EXPECT_EQ(date, Date(2025, 7, 1, 14, 30, 0));
    // The request carried 14:00 for the alarm. With the flag at 0 those fields are not used on
    // reading, and the start day at midnight is given instead.
    EXPECT_EQ(alarm, Date(2025, 7, 1));
    EXPECT_EQ(number, "+4930123456");
    EXPECT_EQ(name, kRussian);
    EXPECT_EQ(memo, "call back, then mail: " + kChinese);

    unsigned int counts[5] = {};
    call.GetStorageInfo(&counts[0], &counts[1], &counts[2], &counts[3], &counts[4]);
    // The first count is the used one, here the single entry just written; the second is how many
    // calls the list can hold.
    EXPECT_EQ(std::vector<unsigned int>(counts, counts + 5), (std::vector<unsigned int>{1, 20, 40, 20, 100}));
    call.DeleteReservedCall(index);
    EXPECT_EQ(ThrownCode([&] { call.DeleteReservedCall(index); }), GSMCmeError(22));
}

TEST_F(Organizer, ToDoLayoutAndFlagWord)
{
    CGSMToDoList todo;
    int index = 0;
    // Done, enabled, level 2, with an until date and an alarm.
    todo.WriteToDoList(0, GSM_TODO_DONE | GSM_TODO_ENABLE | GSM_TODO_UNTIL | 2, 1, Date(2025, 5, 9, 18, 5, 0),
                       Date(2025, 5, 2, 9, 10, 0), Date(2025, 4, 30, 7, 20, 0), kGerman, index);
    // 2025-05-02 is a Friday (6), 2025-04-30 a Wednesday (4).
    EXPECT_EQ(handset().requests().back(), "AT+TOXW=1,1,2,1,1,0,0,0,0,0,5,18,6,2,5,2025,0,10,9,4,30,4,2025,0,20,7,\""
                                               + kGerman + "\"\r\n");
    unsigned long flags = 0;
    int alarm = 0;
    COleDateTime until, done, written;
    std::string text;
    todo.ReadToDoList(index, &flags, &alarm, until, done, written, text);
    EXPECT_EQ(flags, GSM_TODO_DONE | GSM_TODO_ENABLE | GSM_TODO_UNTIL | 2);
    EXPECT_EQ(alarm, 1);
    EXPECT_EQ(until, Date(2025, 4, 30, 18, 5, 0));   // the until date has the write date's day
    EXPECT_EQ(done, Date(2025, 5, 2, 9, 10, 0));
    EXPECT_EQ(written, Date(2025, 4, 30, 7, 20, 0));
    EXPECT_EQ(text, kGerman);

    // Not done and no alarm: the done parts and the until time go as zeros,
    // whatever the dates hold; an invalid write date as -1.
    todo.WriteToDoList(0, GSM_TODO_ENABLE | 1, 0, Date(2025, 5, 9, 18, 5, 0), Date(2025, 5, 2, 9, 10, 0), Invalid(),
                       kRussian, index);
    EXPECT_EQ(index, 2);
    // In the invalid write date the second goes out as 0 while the other six fields are -1.
    EXPECT_EQ(handset().requests().back(), "AT+TOXW=1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-1,-1,-1,-1,0,-1,-1,\""
                                               + kRussian + "\"\r\n");
    todo.ReadToDoList(index, &flags, &alarm, until, done, written, text);
    EXPECT_EQ(flags, GSM_TODO_ENABLE | 1);
    // An entry that is not done reads back with this fixed date, not with the one the caller
    // passed.
    EXPECT_EQ(done, Date(2000, 1, 1));
}

TEST_F(Organizer, RewriteDeletesTheOldEntryAndWritesTheNewOne)
{
    writeSchedule("first");
    writeSchedule("second");
    handset().clearRequests();

    // The delete frees slot 1 before the write, so the new text lands in the same slot and the
    // entry in slot 2 is not touched.
    EXPECT_EQ(writeSchedule(kChinese, 1), 1);
    const std::vector<std::string> requests = handset().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "AT+SCXR=1\r\n");   // kept, to be put back should the write fail
    EXPECT_EQ(requests[1], "AT+SCXD=1\r\n");
    EXPECT_EQ(requests[2].substr(0, 8), "AT+SCXW=");
    EXPECT_EQ(scheduleText(1), kChinese);
    EXPECT_EQ(scheduleText(2), "second");
    EXPECT_EQ(scheduleUsed(), 2u);
}

TEST_F(Organizer, RewriteThatCannotWritePutsTheOldEntryBack)
{
    writeSchedule("keep me");
    // The rule acts on one request. The new entry is refused, and the write that puts the old one
    // back goes through.
    handset().addRule(Rule::cmeError("AT+SCXW", 20));   // the phone refuses the new entry once

    int index = 0;
    const GSM_ERROR code = ThrownCode([&] {
        schedule_.WriteSchedule(1, Date(2025, 3, 4), 0, Date(2025, 3, 4), "new", index);
    });
    // The caller gets the phone's reason for refusing the new entry, although the old one was
    // restored.
    EXPECT_EQ(code, GSMCmeError(20));
    EXPECT_EQ(index, 1);   // where the old entry is now
    EXPECT_EQ(scheduleText(1), "keep me");
    EXPECT_EQ(scheduleUsed(), 1u);
}

TEST_F(Organizer, RewriteThatCannotPutTheOldEntryBackSaysItIsGone)
{
    writeSchedule("old");
    Rule refuse = Rule::error("AT+SCXW");
    // With each write refused, putting the old entry back fails as well. The error then says that
    // the entry is lost and no longer why the new one was refused.
    refuse.times = Rule::kEveryTime;
    handset().addRule(refuse);

    int index = 0;
    EXPECT_EQ(ThrownCode([&] { schedule_.WriteSchedule(1, Date(2025, 3, 4), 0, Date(2025, 3, 4), "new", index); }),
              GSM_E_ORG_ENTRY_LOST);
    EXPECT_EQ(ThrownCode([&] { scheduleText(1); }), GSMCmeError(22));
    EXPECT_EQ(scheduleUsed(), 0u);
}

TEST_F(Organizer, RewriteWhoseLinkGoesDuringTheWriteIsLinkLoss)
{
    writeSchedule("old");
    // The wait below counts requests from here. With the first write still in the list, the third
    // request would be the delete, and the link would go too early.
    handset().clearRequests();
    // The phone takes the new entry's request and is unplugged before it answers.
    handset().addRule(Rule::noAnswer("AT+SCXW"));
    // WriteSchedule blocks this thread until the link is gone, so the unplugging has to come from
    // another one.
    std::thread unplug([&] {
        if (handset().waitForRequests(3, std::chrono::seconds(5)))   // read, delete, write
            handset().hangUp();
    });
    int index = -1;
    const GSM_ERROR code = ThrownCode([&] {
        schedule_.WriteSchedule(1, Date(2025, 3, 4), 0, Date(2025, 3, 4), "new", index);
    });
    // Joined before the checks: the thread uses the handset by reference and must have ended
    // before the fixture is torn down.
    unplug.join();
    EXPECT_EQ(code, GSM_E_LINK_LOST);
    // The index keeps its start value, since with the link gone nobody can tell where an entry is
    // now. The code is link loss, not a lost entry.
    EXPECT_EQ(index, -1);
}

TEST_F(Organizer, RestoredEntryTellsWhereItIsNow)
{
    writeSchedule("first");
    writeSchedule("second");
    // Leaves slot 1 free. The rewrite then deletes slot 2 as well, so the old text has two free
    // slots to return to.
    schedule_.DeleteSchedule(1);
    handset().addRule(Rule::cmeError("AT+SCXW", 20));   // the new entry is refused once

    // The old entry of slot 2 goes back into the lowest free slot, 1.
    int index = 0;
    EXPECT_EQ(ThrownCode([&] { schedule_.WriteSchedule(2, Date(2025, 3, 4), 0, Date(2025, 3, 4), "new", index); }),
              GSMCmeError(20));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(scheduleText(1), "second");
    EXPECT_EQ(ThrownCode([&] { scheduleText(2); }), GSMCmeError(22));
}

TEST_F(Organizer, RewriteThatFailsBeforeTheDeleteLeavesTheOldEntry)
{
    writeSchedule("old");
    handset().clearRequests();

    // A text the request cannot carry is refused before anything is sent.
    int index = 0;
    // The quote would end the text field early. The check comes before the read and the delete, so
    // the old entry is never at risk.
    EXPECT_EQ(ThrownCode([&] {
                  schedule_.WriteSchedule(1, Date(2025, 3, 4), 0, Date(2025, 3, 4), "say \"hi\"", index);
              }),
              GSM_E_INVALIDARG);
    EXPECT_TRUE(handset().requests().empty());

    // A delete the phone refuses: thrown, and nothing written.
    handset().addRule(Rule::cmeError("AT+SCXD", 3));
    EXPECT_EQ(ThrownCode([&] { writeSchedule("new", 1); }), GSMCmeError(3));
    // The list holds what was sent since it was cleared; a write among it would mean that the
    // refused delete was passed over.
    for (const std::string& request : handset().requests())
        EXPECT_NE(request.substr(0, 8), "AT+SCXW=") << request;
    EXPECT_EQ(scheduleText(1), "old");
    EXPECT_EQ(scheduleUsed(), 1u);
}

TEST_F(Organizer, FullListIsReported)
{
    CGSMReservedCall call;
    unsigned int total = 0;
    call.GetStorageInfo(nullptr, &total, nullptr, nullptr, nullptr);
    int index = 0;
    for (unsigned int i = 0; i < total; ++i)
        call.WriteReservedCall(0, Date(2025, 1, 1), 0, Date(2025, 1, 1), "1", "n", "m", index);
    // Slots are numbered from 1 and filled without gaps, so the last index equals the capacity.
    EXPECT_EQ(index, static_cast<int>(total));
    // A full list is reported as a CMS error, unlike the CME error 22 for an empty slot.
    EXPECT_EQ(ThrownCode([&] { call.WriteReservedCall(0, Date(2025, 1, 1), 0, Date(2025, 1, 1), "1", "n", "m", index); }),
              GSMCmsError(322));
}

TEST_F(Organizer, AnswerThatDoesNotFitIsRetried)
{
    writeSchedule(kGerman);
    // The first answer is cut short inside its date group; the second try reads it whole.
    handset().addRule(Rule::garbage("AT+SCXR=1", "\r\n+SCXR: 1,3,4,3,2025\r\n\r\nOK\r\n"));
    EXPECT_EQ(scheduleText(1), kGerman);
}

TEST_F(Organizer, EntryWithEmptyNumbersIsReadAtOnce)
{
    int index = 0;
    schedule_.WriteSchedule(0, Date(2025, 3, 4, 10, 30, 0), 0, Invalid(), "no alarm", index);
    CGSMToDoList todo;
    todo.WriteToDoList(0, GSM_TODO_ENABLE | 2, 0, Invalid(), Invalid(), Date(2024, 12, 31, 7, 20, 0), "plan", index);
    // Switched on after the writes, so it affects how the phone answers the reads below.
    handset().withState([](handset::HandsetState& state) { state.data.emptyNumbers = true; });
    handset().clearRequests();

    COleDateTime start, alarm;
    int flag = -1;
    std::string text;
    schedule_.ReadSchedule(1, start, &flag, alarm, text);   // second 0 and the alarm flag empty
    EXPECT_EQ(start, Date(2025, 3, 4, 10, 30, 0));
    // The flag was -1 before the call: an empty number is read as zero and not skipped.
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(text, "no alarm");

    unsigned long flags = 0;
    COleDateTime until, done, written;
    todo.ReadToDoList(1, &flags, &flag, until, done, written, text);   // most of the 26 empty
    EXPECT_EQ(flags, GSM_TODO_ENABLE | 2u);
    EXPECT_EQ(written, Date(2024, 12, 31, 7, 20, 0));
    EXPECT_EQ(done, Date(2000, 1, 1));
    // One request for each read. Unlike an answer with numbers missing, one with empty numbers
    // counts as complete.
    EXPECT_EQ(handset().requests().size(), 2u);   // no try repeated
}

TEST_F(Organizer, NothingIsSentWhileOffline)
{
    // The port stays open; clearing the flag alone makes reads and writes fail with the same code
    // as a lost link.
    _CGSMBase::SetOnlineFlag(false);
    EXPECT_EQ(ThrownCode([&] { scheduleText(1); }), GSM_E_LINK_LOST);
    EXPECT_EQ(ThrownCode([&] { writeSchedule("x"); }), GSM_E_LINK_LOST);
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(Organizer, CachedUsedCountsFollowWritesAndDeletes)
{
    ORG_STORAGE_INFO info{};
    // True asks the phone and refreshes the cache; false is content with the cached counts.
    ASSERT_TRUE(VLMGSM_GetSchStorageInfo(info, true));
    EXPECT_EQ(info.used, 0u);
    EXPECT_EQ(info.total, 100u);
    EXPECT_EQ(info.limit, 100u);

    writeSchedule("a");
    writeSchedule("b");
    handset().clearRequests();
    ASSERT_TRUE(VLMGSM_GetSchStorageInfo(info, false));
    EXPECT_EQ(info.used, 2u);
    EXPECT_TRUE(handset().requests().empty());   // from the cache

    writeSchedule("c", 2);   // a rewrite: one down, one up
    // The rewrite took the count from 2 to 1 and back to 2; this delete brings it to 1, leaving
    // the entry in slot 2.
    schedule_.DeleteSchedule(1);
    ASSERT_TRUE(VLMGSM_GetSchStorageInfo(info, false));
    EXPECT_EQ(info.used, 1u);

    // A rewrite that lost its entry lowered the count with the delete.
    Rule refuse = Rule::error("AT+SCXW");
    refuse.times = Rule::kEveryTime;
    handset().addRule(refuse);
    // The delete inside the rewrite lowers the cached count to 0, and as neither write succeeds
    // nothing raises it again.
    EXPECT_EQ(ThrownCode([&] { writeSchedule("d", 2); }), GSM_E_ORG_ENTRY_LOST);
    ASSERT_TRUE(VLMGSM_GetSchStorageInfo(info, false));
    EXPECT_EQ(info.used, 0u);
    ASSERT_TRUE(VLMGSM_GetSchStorageInfo(info, true));
    EXPECT_EQ(info.used, 0u);   // as the phone counts

    // The reserved call keeps its used count first.
    RVC_STORAGE_INFO calls{};
    ASSERT_TRUE(VLMGSM_GetRvcStorageInfo(calls, true));
    EXPECT_EQ(calls.value1, 0u);
    EXPECT_EQ(calls.value2, 20u);
    EXPECT_EQ(calls.value5, 100u);
    int index = 0;
    // A temporary object does the writing and the cached count still follows, so the cache does
    // not belong to a single object.
    CGSMReservedCall().WriteReservedCall(0, Date(2025, 1, 1), 0, Date(2025, 1, 1), "1", "n", "m", index);
    ASSERT_TRUE(VLMGSM_GetRvcStorageInfo(calls, false));
    EXPECT_EQ(calls.value1, 1u);
}

TEST_F(Organizer, FailedCountQueryGivesZerosAndIsAskedAgain)
{
    // Filled with fives to show that a failed query overwrites the counts with zeros.
    ORG_STORAGE_INFO info{5, 5, 5};
    handset().addRule(Rule::cmeError("AT+TOXR?", 3));
    EXPECT_FALSE(VLMGSM_GetTdlStorageInfo(info, false));
    EXPECT_EQ(info.used + info.total + info.limit, 0u);
    // Even without forcing, this goes to the phone: the zeros of the failed query were not cached.
    ASSERT_TRUE(VLMGSM_GetTdlStorageInfo(info, false));
    EXPECT_EQ(info.total, 50u);

    // After the port closed, the next question goes to the phone again.
    VLMGSM_ClosePort();
    connect();
    ASSERT_TRUE(VLMGSM_GetTdlStorageInfo(info, false));
    EXPECT_EQ(handset().requests(), std::vector<std::string>{"AT+TOXR?\r\n"});
}

} // namespace
