// Messages and their collection against the simulated handset through the
// real phone library: parts of concatenated messages joined on load, every
// status, the handset's message password, adds, rewrites and sends that leave
// the list and the phone agreeing, and deletes that check first and take every
// part.
#include "DataFixture.h"

#include "Resources/TextIds.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <gtest/gtest.h>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::Messages;

// The first octet of a stored message. The two values differ in the bit 0x40 alone, which says
// that the body begins with a header; without it a part would be loaded as plain text.
constexpr int kPlainFo = 0x11;
constexpr int kHeaderFo = 0x51;   // a user-data header present

// A part of a concatenated message: the header (8-bit reference) and some text.
std::string Part(int reference, int total, int part)
{
    // Two hex digits for each value, so reference, total and part must stay within 0 to 255.
    // Part(0x12, 3, 1) gives "050003120301", 12 characters that fit the buffer with their end
    // mark.
    char header[16];
    std::snprintf(header, sizeof header, "050003%02X%02X%02X", reference, total, part);
    return std::string(header) + "48616C6C6F";
}

// As in the phonebook's fixture, store and read go straight to the phone library and pass the list
// by; a stored message is listed after the next Load at the earliest.
class SmsPhone : public test::DataPhone {
protected:
    // Stores a message on the handset and gives its index.
    int store(GSM_STORAGE storage, const std::string& number, GSM_SMS_STAT stat, const std::string& body,
              int fo = kPlainFo)
    {
        CGSMSMS sms;
        sms.SetMsgFormat(1);
        // Set before saving, as SaveMessage has no argument for the first octet.
        sms.SetTextModeParam(fo, 167, 0, 0);
        int index = 0;
        sms.SaveMessage(storage, number, CTelephone(number).GetType(), stat, body, &index, true);
        // The handset takes the lowest free index, starting at 1. The tests rely on that when they
        // name slots by the order of their store calls.
        return index;
    }

    // Asks through CGSMSMS, not through the cached count, so a test can hold the two against each
    // other.
    unsigned usedOnHandset(GSM_STORAGE storage)
    {
        unsigned used = 0, total = 0;
        CGSMSMS().GetStorageInfo(storage, &used, &total);
        return used;
    }

    GSM_ERROR read(GSM_STORAGE storage, int index, GSM_SMS_ITEM& m)
    {
        return test::ThrownCode([&] { CGSMSMS().ReadItem(storage, index, &m, true); });
    }


    // The ids of a chain, its first part first.
    static std::vector<long> Chain(const CEMSItem* head)
    {
        // The head's own id comes first, followed by those of the parts that joined it.
        std::vector<long> ids;
        head->AppendIds(ids);
        return ids;
    }

    FakeObserver observer;
};

TEST_F(SmsPhone, PartsJoinTheirFirstPartByReferenceNumberAndTotal)
{
    // Both senders use the reference 0x12, as real phones may, so the reference alone must not
    // join parts. The parts are also stored interleaved, and one is unread while the others are
    // read; neither may keep them apart.
    const std::string a = "+491701111111", b = "+491702222222";
    store(GSM_STORAGE_ME, a, GSM_SMS_REC_READ, "Hallo");               // 1 plain
    store(GSM_STORAGE_ME, a, GSM_SMS_REC_READ, Part(0x12, 3, 1), kHeaderFo);   // 2
    store(GSM_STORAGE_ME, b, GSM_SMS_REC_READ, Part(0x12, 2, 1), kHeaderFo);   // 3 same reference, another sender
    store(GSM_STORAGE_ME, a, GSM_SMS_REC_READ, Part(0x12, 3, 2), kHeaderFo);   // 4
    store(GSM_STORAGE_ME, b, GSM_SMS_REC_READ, Part(0x12, 2, 2), kHeaderFo);   // 5
    store(GSM_STORAGE_ME, a, GSM_SMS_REC_UNREAD, Part(0x12, 3, 3), kHeaderFo); // 6
    store(GSM_STORAGE_ME, "0301", GSM_SMS_REC_UNREAD, "//cburl http://example.org/push");   // 7 WAP push
    store(GSM_STORAGE_ME, a, GSM_SMS_REC_READ, Part(0x99, 2, 2), kHeaderFo);   // 8 its first part is not there

    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    EXPECT_EQ(Messages().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);
    // The progress counts all 8 stored messages, while 5 are listed: the parts in slots 4, 5 and 6
    // have joined their heads in 2 and 3.
    EXPECT_EQ(observer.reports.back(), (ReloadProgress{2, 2, 8, 8}));
    const auto listed = Listed<CSMSItem>(Messages(), STORAGE_PHONE);
    ASSERT_EQ(listed.size(), 5u);

    const CSMSItem* plain = listed[0];
    // A plain message is a bare CSMSItem. The cast to CEMSItem is how the tests tell it from parts
    // and WAP pushes.
    EXPECT_EQ(dynamic_cast<const CEMSItem*>(plain), nullptr);
    EXPECT_EQ(plain->GetMessage(), "Hallo");
    long type = 0;
    EXPECT_EQ(plain->GetPhone(&type), a);
    EXPECT_EQ(type, 145);
    EXPECT_EQ(plain->GetType(), SMSTYPE_REC_READ);
    EXPECT_EQ(plain->GetTime().Format("%Y-%m-%d %H:%M:%S"), "2024-05-17 09:30:15");

    const struct {
        long id;
        std::vector<long> chain;
        unsigned part, total;
        bool wap;
    } heads[] = {
        {2, {2, 4, 6}, 1, 3, false},
        {3, {3, 5}, 1, 2, false},
        {7, {7}, 1, 1, true},
        {8, {8}, 2, 2, false},   // listed on its own, so that it can be seen and deleted
    };
    for (size_t i = 0; i < std::size(heads); ++i) {
        SCOPED_TRACE(heads[i].id);
        // Offset by one, as listed[0] is the plain message checked above.
        const auto* head = dynamic_cast<const CEMSItem*>(listed[i + 1]);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->PeekID(), heads[i].id);
        EXPECT_EQ(Chain(head), heads[i].chain);
        EXPECT_EQ(head->GetEMSIndex(), heads[i].part);
        EXPECT_EQ(head->GetEMSTotal(), heads[i].total);
        EXPECT_EQ(head->IsWapPush(), heads[i].wap);
        // The text of a part isn't offered as a message: the body with its header would be
        // unreadable, and it is one piece of a longer text.
        EXPECT_TRUE(head->GetMessage().empty());
    }
    // Every part's slot is taken.
    EXPECT_EQ(Messages().NewItemID(STORAGE_PHONE), 9);
    // Id 6 has no list entry of its own, yet it is taken by a part of the chain in slot 2. If
    // joined parts weren't counted, a new message could be given a slot that is in use.
    EXPECT_FALSE(Messages().IsValidItemID(STORAGE_PHONE, 6));
}

TEST_F(SmsPhone, EveryStatusLoadsAsTheMessagesType)
{
    // Walks the status values as numbers, so they have to be consecutive.
    for (int stat = GSM_SMS_REC_UNREAD; stat <= GSM_SMS_PRO_SENT; ++stat)
        store(GSM_STORAGE_SM, "+4930123", static_cast<GSM_SMS_STAT>(stat), "Status " + std::to_string(stat));
    ASSERT_TRUE(Messages().Load(STORAGE_SIM, observer));
    const auto sim = Listed<CSMSItem>(Messages(), STORAGE_SIM);
    ASSERT_EQ(sim.size(), 8u);
    for (int stat = GSM_SMS_REC_UNREAD; stat <= GSM_SMS_PRO_SENT; ++stat) {
        // Index and status are the same number because the messages were stored in the order of
        // their status, starting from 0. The item types must keep the same numeric values as the
        // phone library's.
        EXPECT_EQ(sim[stat]->GetType(), stat);
        EXPECT_EQ(sim[stat]->GetMessage(), "Status " + std::to_string(stat));
    }
}

TEST_F(SmsPhone, TheMessagePasswordIsAskedOnceBeforeTheHandsetIsRead)
{
    // Stored before the lock is set, and the lock is set after reconnecting, so that a Load is
    // what first runs into it.
    store(GSM_STORAGE_ME, "0301", GSM_SMS_REC_READ, "Geheim");
    reconnectAs("VELMORA VRN-D100");
    handset().withState([](handset::HandsetState& s) {
        s.messageLock = true;
        s.lockPassword = "1234";
    });
    // A row in the PC store shows how far a load gets when the password is cancelled.
    env().store.rows[PVDATA_SMS][1] = {"On the PC", "0302"};
    const struct {
        const char* what;
        std::vector<std::string> typed;
        bool loaded;
        int asked;
    } cases[] = {
        {"the right password", {"1234"}, true, 1},
        {"a wrong one first", {"9999", "1234"}, true, 2},
        {"one with a quote first", {"12\"4\r\nATZ", "1234"}, true, 2},
        {"cancelled", {}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a fresh observer whose typed passwords are used in turn; an empty list
        // stands for cancelling. The count starts again at zero, and as each case is asked anew,
        // the password isn't kept from one load to the next.
        FakeObserver user;
        user.passwords = c.typed;
        handset().clearRequests();
        EXPECT_EQ(Messages().Load(STORAGE_ALL, user), c.loaded);
        EXPECT_EQ(user.asked, c.asked);
        ASSERT_FALSE(user.reports.empty());
        EXPECT_EQ(user.reports[0], (ReloadProgress{2, 2, -1, -1}));
        EXPECT_EQ(Messages().GetItemCount(STORAGE_PC), 1);   // read before the password
        // The cancelled case comes last, after loads that listed the message. A count of 0 shows
        // that the old list is dropped and not left standing as if it were current.
        EXPECT_EQ(Messages().GetItemCount(STORAGE_PHONE), c.loaded ? 1 : 0);
        // No message is read from the phone unless the password was accepted.
        EXPECT_EQ(sent("AT+CMGR"), c.loaded);
        for (const std::string& r : handset().requests())
            EXPECT_EQ(r.find("12\"4"), std::string::npos) << r;   // refused before it was sent
    }

    // A load of the PC store alone does not ask.
    FakeObserver pcOnly;
    EXPECT_TRUE(Messages().Load(STORAGE_PC, pcOnly));
    EXPECT_EQ(pcOnly.asked, 0);
}

TEST_F(SmsPhone, DeletingAMultiPartMessageDeletesEveryPartOnThePhone)
{
    for (int part = 1; part <= 3; ++part)
        store(GSM_STORAGE_ME, "+491701111111", GSM_SMS_REC_READ, Part(0x42, 3, part), kHeaderFo);
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    ASSERT_EQ(Messages().GetItemCount(STORAGE_PHONE), 1);
    CSMSItem* head = Listed<CSMSItem>(Messages(), STORAGE_PHONE)[0];
    // A single delete of the head removes all three slots; the user sees one message and can't
    // reach the other parts.
    EXPECT_TRUE(head->Delete());
    EXPECT_EQ(Messages().GetItemCount(STORAGE_PHONE), 0);
    EXPECT_EQ(usedOnHandset(GSM_STORAGE_ME), 0u);
    STORAGE_INFO cached{0, 0};
    // The return value matters, as cached starts at 0 and would look right even if nothing had
    // been filled in.
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_ME, cached, false));
    EXPECT_EQ(cached.used, 0u);
}

TEST_F(SmsPhone, APartThatCannotBeDeletedStaysWithTheFirstPart)
{
    for (int part = 1; part <= 3; ++part)
        store(GSM_STORAGE_ME, "+491701111111", GSM_SMS_REC_READ, Part(0x42, 3, part), kHeaderFo);
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    auto* head = static_cast<CEMSItem*>(Listed<CSMSItem>(Messages(), STORAGE_PHONE)[0]);
    handset().addRule(handset::Rule::cmeError("AT+CMGD=2", 10));
    EXPECT_FALSE(head->Delete());
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_SMS_PARTS_NOT_DELETED)}));
    // Part 3 was deleted, part 2 refused, and part 1 stayed although nothing hindered its
    // deletion. The head goes last because it is the list's single hold on the rest: without it,
    // part 2 would remain on the phone with nothing to delete it by.
    EXPECT_EQ(Chain(head), (std::vector<long>{1, 2}));   // what is still on the phone
    EXPECT_EQ(usedOnHandset(GSM_STORAGE_ME), 2u);
    EXPECT_EQ(Messages().NewItemID(STORAGE_PHONE), 3);   // the deleted part's slot is free
    // The second attempt finishes the job from the shortened chain; it must not ask for part 3
    // again, whose slot could hold something else by now.
    EXPECT_TRUE(head->Delete());
    EXPECT_EQ(usedOnHandset(GSM_STORAGE_ME), 0u);
}

TEST_F(SmsPhone, ADeleteRefusesAMessageTheSlotNoLongerHolds)
{
    store(GSM_STORAGE_ME, "0301", GSM_SMS_REC_READ, "Mine");
    store(GSM_STORAGE_ME, "0302", GSM_SMS_REC_READ, "Also mine");
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    const auto listed = Listed<CSMSItem>(Messages(), STORAGE_PHONE);
    // Behind the list's back: the first slot now holds another message, the
    // second is empty.
    CGSMSMS().DeleteItem(GSM_STORAGE_ME, 1, true);
    CGSMSMS().DeleteItem(GSM_STORAGE_ME, 2, true);
    // Index 1 is asserted, since the test makes sense only if the new message sits in the slot the
    // list still takes for "Mine".
    ASSERT_EQ(store(GSM_STORAGE_ME, "0309", GSM_SMS_REC_UNREAD, "Someone else's"), 1);
    for (CSMSItem* m : listed) {
        SCOPED_TRACE(m->GetMessage());
        env().boxes.clear();
        // A replaced message and an empty slot give the same error, and both stay listed until the
        // next load.
        EXPECT_EQ(test::ThrownCode([&] { m->Delete(); }), PVDATA_E_PHONE_CHANGED);
        EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PHONE_ENTRY_CHANGED)}));
        EXPECT_TRUE(Messages().IsIn(m));
    }
    GSM_SMS_ITEM back;
    ASSERT_EQ(read(GSM_STORAGE_ME, 1, back), GSM_OK);
    EXPECT_EQ(back.body, "Someone else's");
}

TEST_F(SmsPhone, AddRewriteAndSendLeaveTheListAndThePhoneAgreeing)
{
    store(GSM_STORAGE_ME, "0301", GSM_SMS_REC_READ, "Already here");
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));

    auto draft = std::make_unique<CSMSItem>(STORAGE_PHONE);
    EXPECT_EQ(draft->GetType(), SMSTYPE_STO_UNSENT);
    draft->SetPhone("+49 170 1234567", -1);
    draft->SetMessage("Bis morgen, Jörg");
    // Taken before Save, which hands the draft over to the list and leaves the unique_ptr empty.
    CSMSItem* listed = draft.get();
    ASSERT_TRUE(CPvItem::Save(draft));
    EXPECT_EQ(listed->PeekID(), 2);

    listed->SetMessage("Bis übermorgen");
    // The new id is 3 and not 2, so the new copy was written while the old one still held its
    // slot. In that order a failed write leaves the old message in place.
    ASSERT_TRUE(listed->Save());
    EXPECT_EQ(listed->PeekID(), 3);   // stored anew, the old copy gone
    GSM_SMS_ITEM back;
    EXPECT_EQ(read(GSM_STORAGE_ME, 2, back), PVDATA_E_SMS_EMPTY_INDEX);
    ASSERT_EQ(read(GSM_STORAGE_ME, 3, back), GSM_OK);
    EXPECT_EQ(back.body, "Bis übermorgen");
    EXPECT_EQ(back.stat, GSM_SMS_STO_UNSENT);

    handset().clearRequests();
    ASSERT_TRUE(listed->Send());
    // The number goes out without its blanks and with the type 145 worked out from the plus.
    EXPECT_TRUE(sent("AT+CMGS=\"+491701234567\",145"));
    EXPECT_EQ(listed->GetType(), SMSTYPE_STO_SENT);
    // Asks for the id again instead of assuming 3, because a changed status may have moved the
    // message to another slot.
    ASSERT_EQ(read(GSM_STORAGE_ME, static_cast<int>(listed->PeekID()), back), GSM_OK);
    EXPECT_EQ(back.stat, GSM_SMS_STO_SENT);
    EXPECT_EQ(back.body, "Bis übermorgen");
    // The message already there and the sent one: neither the rewrite nor the send left an extra
    // copy behind.
    EXPECT_EQ(usedOnHandset(GSM_STORAGE_ME), 2u);
    EXPECT_EQ(Messages().GetItemCount(STORAGE_PHONE), 2);
}

TEST_F(SmsPhone, CopyAndMoveStoreTheMessageUnsentInTheTarget)
{
    store(GSM_STORAGE_ME, "+4930123", GSM_SMS_REC_READ, "Received");
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    CSMSItem* received = Listed<CSMSItem>(Messages(), STORAGE_PHONE)[0];
    auto* copy = static_cast<CSMSItem*>(received->Copy(STORAGE_SIM));
    ASSERT_NE(copy, nullptr);
    // A received message becomes a draft in its new place; its old status does not travel with it.
    EXPECT_EQ(copy->GetType(), SMSTYPE_STO_UNSENT);
    GSM_SMS_ITEM back;
    ASSERT_EQ(read(GSM_STORAGE_SM, static_cast<int>(copy->PeekID()), back), GSM_OK);
    EXPECT_EQ(back.stat, GSM_SMS_STO_UNSENT);
    EXPECT_EQ(back.body, "Received");

    bool kept = true;
    auto* moved = static_cast<CSMSItem*>(received->Move(STORAGE_PC, &kept));
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(kept);
    // The moved item's id is its key in the PC table.
    EXPECT_EQ(env().store.rows[PVDATA_SMS][moved->PeekID()].text, "Received");
    EXPECT_EQ(usedOnHandset(GSM_STORAGE_ME), 0u);
    EXPECT_EQ(Messages().GetItemCount(STORAGE_PHONE), 0);
}

TEST_F(SmsPhone, APartOfAMessageIsNotCopiedMovedStoredOrSent)
{
    // Part 1 of 2 without its second half, which is listed as a head of its own.
    store(GSM_STORAGE_ME, "+4930123", GSM_SMS_REC_READ, Part(7, 2, 1), kHeaderFo);
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    CSMSItem* part = Listed<CSMSItem>(Messages(), STORAGE_PHONE)[0];
    handset().clearRequests();
    EXPECT_EQ(part->Copy(STORAGE_PC), nullptr);
    EXPECT_EQ(part->Move(STORAGE_SIM), nullptr);
    EXPECT_FALSE(part->Save());
    EXPECT_FALSE(part->Send());
    // A part built by hand that was never on the phone is refused just the same, and still belongs
    // to the caller afterwards.
    auto fresh = std::make_unique<CEMSItem>(STORAGE_PHONE, 9, 7, 1, 2);
    EXPECT_FALSE(CPvItem::Save(fresh));
    EXPECT_NE(fresh, nullptr);
    // One message per attempt, in the order of the calls above.
    EXPECT_EQ(env().boxes, (std::vector<std::string>{
                               DataEnvironment::text(textid::IDS_EMS_CANNOT_COPY),
                               DataEnvironment::text(textid::IDS_EMS_CANNOT_MOVE),
                               DataEnvironment::text(textid::IDS_EMS_CANNOT_SAVE),
                               DataEnvironment::text(textid::IDS_EMS_CANNOT_SEND),
                               DataEnvironment::text(textid::IDS_EMS_CANNOT_SAVE),
                           }));
    // All five refusals were decided without asking the phone.
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(SmsPhone, AFullStoreAndAFailedCountQueryWriteAndListNothing)
{
    struct FullPhone : handset::CommandFamily {
        std::optional<handset::Reply> answer(const handset::Request& r, handset::HandsetState&) override
        {
            // The reply has three pairs of used and total, one for each of the command's memories,
            // all of them full.
            if (r.startsWith("AT+CPMS="))
                return handset::Reply{handset::replies::line("+CPMS: 50,50,50,50,50,50"), {}};
            return std::nullopt;
        }
    };
    handset().addFamily(std::make_unique<FullPhone>());
    STORAGE_INFO counts{0, 0};
    // The true asks the handset and fills the cache with 50 of 50, which the add below runs into
    // before any AT+CMGW.
    ASSERT_TRUE(VLMGSM_GetSmsStorageInfo(GSM_STORAGE_ME, counts, true));
    auto message = std::make_unique<CSMSItem>(STORAGE_PHONE);
    message->SetPhone("0301", -1);
    message->SetMessage("Hallo");
    handset().clearRequests();
    EXPECT_EQ(test::ThrownCode([&] { Messages().AddItem(message); }), PVDATA_E_SMS_FULL);
    EXPECT_NE(message, nullptr);
    EXPECT_FALSE(sent("AT+CMGW"));

    handset().addRule(handset::Rule::cmeError("AT+CPMS=", 10));
    EXPECT_FALSE(Messages().Load(STORAGE_PHONE, observer));
    // A load that fails at the count stays in LOADSTATE_LOADING, so the empty list can't be
    // mistaken for a phone without messages.
    EXPECT_EQ(Messages().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADING);
    EXPECT_FALSE(sent("AT+CMGR"));
}

TEST_F(SmsPhone, ALoadStoppedHalfwayLeavesNoWaitingPartBehind)
{
    store(GSM_STORAGE_ME, "+491701111111", GSM_SMS_REC_READ, Part(0x42, 2, 1), kHeaderFo);
    store(GSM_STORAGE_ME, "+491701111111", GSM_SMS_REC_READ, Part(0x42, 2, 2), kHeaderFo);
    FakeObserver stopping;
    stopping.cancelAt = 3;   // after the first part
    EXPECT_FALSE(Messages().Load(STORAGE_PHONE, stopping));
    // The first part is listed on its own, still waiting for a second one that this load never
    // reached.
    EXPECT_EQ(Messages().GetItemCount(STORAGE_PHONE), 1);
    // The next load starts afresh: the first part read before is gone, and its
    // second part joins the new one.
    ASSERT_TRUE(Messages().Load(STORAGE_PHONE, observer));
    const auto listed = Listed<CSMSItem>(Messages(), STORAGE_PHONE);
    ASSERT_EQ(listed.size(), 1u);
    // One head with ids 1 and 2: part 2 has joined the head read by this load and not the dropped
    // one, and slot 1 isn't listed twice.
    EXPECT_EQ(Chain(static_cast<CEMSItem*>(listed[0])), (std::vector<long>{1, 2}));
}

} // namespace
