// Phonebook entries and their collection: defaults and number types, and the
// phone and SIM sides against the simulated handset through the real phone
// library (every model's layout, copies split for the SIM, adds with their
// check read, rewrites that put the old entry back, deletes that check first).
#include "DataFixture.h"

#include "PvLib/StrCalc.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using test::DataEnvironment;
using test::FakeObserver;
using test::Listed;
using test::Book;

// Every field of an entry, for comparing.
auto Fields(const CPhonebookItem& e)
{
    // The getters hand back the number and write its type through the pointer. Both arrays are
    // therefore filled before the tuple is built: a braced list runs left to right, while the
    // arguments of a call have no fixed order, so a type read next to its getter could still be
    // unset.
    long types[5];
    const std::string numbers[5] = {e.GetPhone(&types[0]), e.GetHome(&types[1]), e.GetOffice(&types[2]),
                                    e.GetFax(&types[3]), e.GetOther(&types[4])};
    // The id is left out on purpose, so an entry that was never stored (id -1) can equal one read
    // back from slot 1. A new entry field has to be added here as well, or the round trip below
    // won't notice its loss.
    return std::make_tuple(e.GetName(), numbers[0], types[0], numbers[1], types[1], numbers[2], types[2], numbers[3],
                           types[3], numbers[4], types[4], e.GetEmail(), e.GetURL(), e.GetMemo(), e.GetGroupIndex(),
                           e.GetIconIndex(), e.GetAlert(), e.GetCallerGroupIndex(), e.GetMelodyAppId(),
                           e.GetMelodyIndex(), e.GetGraphicIndex(), e.GetGraphicAppId(), e.GetMelodyFile(),
                           e.GetGraphicFile());
}

TEST(PhonebookItemTest, ANewEntryHoldsNoNumberTypesAndNoMedia)
{
    CPhonebookItem e(STORAGE_PHONE);
    // -1 is the id of an entry that has no slot yet; adding it to a store gives it one, counted
    // from 1.
    EXPECT_EQ(e.PeekID(), -1);
    long type = 0;
    for (const CTelephone* n : {&e.GetPhone(&type), &e.GetHome(&type), &e.GetOffice(&type), &e.GetFax(&type),
                                &e.GetOther(&type)}) {
        EXPECT_TRUE(n->empty());
        EXPECT_EQ(type, 255);
    }
    EXPECT_EQ(e.GetMelodyIndex(), 255);
    EXPECT_EQ(e.GetGraphicIndex(), 255);
    EXPECT_EQ(e.GetMelodyAppId(), 0xFFFF);
    EXPECT_EQ(e.GetGraphicAppId(), 0xFFFF);
    EXPECT_EQ(e.GetGroupIndex() + e.GetIconIndex() + e.GetAlert() + e.GetCallerGroupIndex(), 0);

    // A type of -1 asks the entry to work the type out from the number: a leading plus gives 145,
    // anything else here gives 129. An explicit type such as 161 is kept even though the number's
    // plus would have given 145.
    e.SetHome(CTelephone("+49 40 1"), -1);
    e.GetHome(&type);
    EXPECT_EQ(type, 145);
    e.SetHome(CTelephone("040 1"), -1);
    e.GetHome(&type);
    EXPECT_EQ(type, 129);
    e.SetHome(CTelephone("+49401"), 161);
    e.GetHome(&type);
    EXPECT_EQ(type, 161);
}

TEST(PhonebookItemTest, NamesMatchWithoutSurroundingBlanksAndCase)
{
    // The blanks around the stored name are ignored in the comparison, those of the argument are
    // not. Callers have to trim what they look for.
    CPhonebookItem e(STORAGE_PC);
    e.SetName("  Jürgen Groß ");
    EXPECT_TRUE(e.IsEqualName("JÜRGEN GROß"));
    EXPECT_TRUE(e.IsEqualName("jürgen groß"));
    EXPECT_FALSE(e.IsEqualName(" jürgen groß"));   // the argument is taken as it is
    // Folding case has to work beyond ASCII and the umlauts, so a Cyrillic name is compared too.
    e.SetName("Анна");
    EXPECT_TRUE(e.IsEqualName("АННА"));
}

// Works on two levels: pcEntry goes through the list as the program does, while write and read
// talk to the phone library directly and pass the list by. That lets a test change the handset
// without the list knowing, and check what a slot really holds instead of what the list believes.
class PhonebookPhone : public test::DataPhone {
protected:
    // A PC entry with these numbers, listed through the local store.
    CPhonebookItem* pcEntry(const std::string& name, std::vector<std::string> numbers)
    {
        // Save takes the pointer by reference and, on success, the list owns the entry. The raw
        // pointer is therefore taken before the call; it may be used until the entry is moved away
        // or deleted.
        auto item = std::make_unique<CPhonebookItem>(STORAGE_PC);
        item->SetName(name);
        // Pads a short list with empty numbers, so the indexes 0 to 4 below exist; {} gives an
        // entry without any number.
        numbers.resize(5);
        item->SetPhone(numbers[0], -1);
        item->SetHome(numbers[1], -1);
        item->SetOffice(numbers[2], -1);
        item->SetFax(numbers[3], -1);
        item->SetOther(numbers[4], -1);
        // Mail and URL are filled in for each entry so that a copy shows what its target drops:
        // the SIM loses the mail, the phone loses the URL.
        item->SetEmail("mail@example.org");
        item->SetURL("https://example.org");
        CPhonebookItem* raw = item.get();
        // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and can't be used
        // in a function that returns one.
        EXPECT_TRUE(CPvItem::Save(item));
        return raw;
    }

    // The list learns of this entry at its next Load and not before. The type is 129 whatever the
    // number looks like.
    void write(GSM_STORAGE storage, int slot, const std::string& name, const std::string& mobile)
    {
        GSM_PB_ITEM e;
        e.name = name;
        e.mobile = mobile;
        e.mobileType = 129;
        CGSMPhonebook().WriteItem(storage, slot, &e, true);
    }

    // What the handset holds in a slot, or the error it answers.
    GSM_ERROR read(GSM_STORAGE storage, int slot, GSM_PB_ITEM& e)
    {
        // GSM_OK means that nothing was thrown and e may be used. An empty slot comes back as
        // PVDATA_E_PB_NOT_FOUND, which the tests use as proof that an entry is gone.
        return test::ThrownCode([&] { CGSMPhonebook().ReadItem(storage, slot, &e, true); });
    }


    // The false asks for the count that the phone library keeps, without a fresh query. Comparing
    // it before and after a step shows whether adds and deletes keep that count in line with the
    // handset.
    unsigned cachedUsed(GSM_STORAGE storage)
    {
        STORAGE_INFO info{0, 0};
        VLMGSM_GetPboStorageInfo(storage, info, false);
        return info.used;
    }

    FakeObserver observer;
};

TEST_F(PhonebookPhone, EveryModelsLayoutKeepsItsOwnFieldsThroughAddAndLoad)
{
    // The flags say which fields a model's layout keeps beyond name, numbers and mail. A field the
    // model doesn't keep must come back as its default and must not turn up in another field.
    const struct {
        const char* model;
        bool indexes;   // group, icon, alert
        bool media;     // memo, caller group, melody and graphic
    } cases[] = {
        {"VELMORA VRN-A100", false, false},
        {"VELMORA VRN-A200", true, false},
        {"VELMORA VRN-C100", false, true},
        {"VELMORA VRN-D200", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        reconnectAs(c.model);
        // The entry has every field filled, also those the model can't keep, with values that
        // mostly differ from each other, so that fields swapped in a layout show up in the
        // comparison.
        auto entry = std::make_unique<CPhonebookItem>(STORAGE_PHONE);
        entry->SetName("Jürgen Groß");
        entry->SetPhone("+491701234567", -1);
        entry->SetHome("0401", -1);
        entry->SetOffice("+49402", -1);
        entry->SetFax("0403", -1);
        entry->SetOther("0404", -1);
        entry->SetEmail("juergen@example.org");
        entry->SetURL("https://example.org");
        entry->SetMemo("Grüße / Привет / 你好");
        entry->SetGroupIndex(2);
        entry->SetIconIndex(11);
        entry->SetAlert(3);
        entry->SetCallerGroupIndex(1);
        entry->SetMelodyAppId(3);
        entry->SetMelodyIndex(12);
        entry->SetGraphicIndex(6);
        entry->SetGraphicAppId(4);
        entry->SetMelodyFile("Melodie.mmf");
        entry->SetGraphicFile("照片.jpg");

        // Starts from the defaults and receives just what this model should give back; whatever
        // isn't set here is expected to be lost.
        CPhonebookItem expected(STORAGE_PHONE);
        expected.SetName(entry->GetName());
        for (auto [get, set] : {std::pair{&CPhonebookItem::GetPhone, &CPhonebookItem::SetPhone},
                                {&CPhonebookItem::GetHome, &CPhonebookItem::SetHome},
                                {&CPhonebookItem::GetOffice, &CPhonebookItem::SetOffice},
                                {&CPhonebookItem::GetFax, &CPhonebookItem::SetFax},
                                {&CPhonebookItem::GetOther, &CPhonebookItem::SetOther}}) {
            // The type is taken from the entry and not set to -1 again: by now it has been worked
            // out, 145 for "+491701234567" and 129 for "0401", and the same values must return
            // from the phone.
            long type = 0;
            const CTelephone number = ((*entry).*get)(&type);
            (expected.*set)(number, type);
        }
        expected.SetEmail(entry->GetEmail());   // the phone keeps no URL
        if (c.indexes) {
            expected.SetGroupIndex(2);
            expected.SetIconIndex(11);
            expected.SetAlert(3);
        }
        if (c.media) {
            expected.SetMemo(entry->GetMemo());
            expected.SetCallerGroupIndex(1);
            expected.SetMelodyAppId(3);
            expected.SetMelodyIndex(12);
            expected.SetGraphicIndex(6);
            expected.SetGraphicAppId(4);
            expected.SetMelodyFile("Melodie.mmf");
            expected.SetGraphicFile("照片.jpg");
        }

        // The Load after the add replaces the listed entry with one read from the handset, so the
        // comparison covers both writing and reading of the layout.
        ASSERT_TRUE(Book().AddItem(entry));
        ASSERT_TRUE(Book().Load(STORAGE_PHONE, observer));
        const auto listed = Listed<CPhonebookItem>(Book(), STORAGE_PHONE);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]->PeekID(), 1);
        EXPECT_EQ(Fields(*listed[0]), Fields(expected));
        // Frees slot 1 again, as the next model expects a single entry with id 1.
        ASSERT_TRUE(listed[0]->Delete());
    }
}

TEST_F(PhonebookPhone, CopyToTheSimGivesOneEntryPerNumberWithTheNameCut)
{
    // Two of the five numbers are filled, the first and the third. The empty one between them must
    // not take up a SIM entry.
    CPhonebookItem* source = pcEntry("Maximilian Mustermann", {"+491701234567", "", "0302", "", ""});
    handset().clearRequests();
    // Copy returns the first of the entries it made; the others are found through the list.
    auto* first = static_cast<CPhonebookItem*>(source->Copy(STORAGE_SIM));
    ASSERT_NE(first, nullptr);
    const auto sim = Listed<CPhonebookItem>(Book(), STORAGE_SIM);
    ASSERT_EQ(sim.size(), 2u);
    EXPECT_EQ(sim[0], first);
    long type = 0;
    // A SIM entry has one number, so the source's office number "0302" ends up as the phone number
    // of the second entry, with its own type and the same cut name.
    EXPECT_EQ(sim[0]->GetPhone(&type), "+491701234567");
    EXPECT_EQ(type, 145);
    EXPECT_EQ(sim[1]->GetPhone(&type), "0302");
    EXPECT_EQ(type, 129);
    for (const CPhonebookItem* e : sim) {
        EXPECT_EQ(e->GetName(), "Maximilian Mus");   // the SIM's 14
        EXPECT_TRUE(e->GetEmail().empty());
    }
    EXPECT_EQ(sim[0]->PeekID(), 1);
    EXPECT_EQ(sim[1]->PeekID(), 2);
    // Asks the handset itself for slot 2, since the list alone would not show whether the second
    // entry was written.
    GSM_PB_ITEM back;
    ASSERT_EQ(read(GSM_STORAGE_SM, 2, back), GSM_OK);
    EXPECT_EQ(back.mobile, "0302");
    EXPECT_EQ(back.name, "Maximilian Mus");

    // Without any number nothing is added.
    CPhonebookItem* empty = pcEntry("Nobody", {});
    // Null together with an unchanged count of 2 shows that no entry with a bare name was made.
    EXPECT_EQ(empty->Copy(STORAGE_SIM), nullptr);
    EXPECT_EQ(Book().GetItemCount(STORAGE_SIM), 2);
}

TEST_F(PhonebookPhone, MoveToTheSimDeletesTheSourceOnlyWhenEveryNumberArrived)
{
    CPhonebookItem* source = pcEntry("Anna", {"0301", "0302"});
    // Starts as true so that the false below must come from Move. It tells the caller whether the
    // source is still there after the entry has arrived.
    bool kept = true;
    CPvItem* moved = source->Move(STORAGE_SIM, &kept);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(kept);
    EXPECT_EQ(Book().GetItemCount(STORAGE_PC), 0);
    // The source must leave the PC store's table as well as the list, or it would be back after
    // the next load.
    EXPECT_TRUE(env().store.rows[PVDATA_PHONEBOOK].empty());
    EXPECT_EQ(Book().GetItemCount(STORAGE_SIM), 2);

    // A number longer than the SIM's 20 is not cut short: that entry fails with
    // its own message, the others arrive, and the source stays.
    CPhonebookItem* longer = pcEntry("Ben", {"0303", "+4917012345678901234567"});
    // The second number has 22 digits and doesn't fit. Null here means that the move is
    // incomplete, not that the SIM is unchanged: "0303" has been written by then.
    EXPECT_EQ(longer->Move(STORAGE_SIM), nullptr);
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PB_NUMBER_TOO_LONG_FOR_SIM)}));
    EXPECT_TRUE(Book().IsIn(longer));
    const auto sim = Listed<CPhonebookItem>(Book(), STORAGE_SIM);
    // Two entries from Anna's move and "0303" from Ben's.
    ASSERT_EQ(sim.size(), 3u);
    EXPECT_EQ(sim[2]->GetPhone(), "0303");
}

TEST_F(PhonebookPhone, CopiesFailWhenTheTargetsLimitsCannotBeRead)
{
    CPhonebookItem* source = pcEntry("Anna", {"0301"});
    // AT+CPBR=? is the standard query for the index range and the longest number and name. Without
    // its answer there is no telling where to cut a name or when to refuse a number, so neither
    // the copy nor the move may write.
    handset().addRule(handset::Rule{"AT+CPBR=?", handset::Rule::Action::CmeError, 10, {}, 2});
    handset().clearRequests();
    EXPECT_EQ(source->Copy(STORAGE_SIM), nullptr);
    EXPECT_EQ(source->Move(STORAGE_PHONE), nullptr);
    EXPECT_FALSE(sent("AT+CPBW"));
    EXPECT_TRUE(Book().IsIn(source));
    ASSERT_GE(env().boxes.size(), 1u);
    EXPECT_EQ(env().boxes[0], DataEnvironment::text(textid::IDS_PB_LIMITS_UNKNOWN));
}

TEST_F(PhonebookPhone, CopyToThePhoneLosesTheUrlAndCutsTheName)
{
    CPhonebookItem* source = pcEntry("Maximilian Alexander Mustermann-Schmidt", {"0301"});
    auto* copy = static_cast<CPhonebookItem*>(source->Copy(STORAGE_PHONE));
    ASSERT_NE(copy, nullptr);
    // The copy in the list has lost the URL at once, without a reload, so the list shows what the
    // phone really stores.
    EXPECT_TRUE(copy->GetURL().empty());
    EXPECT_EQ(copy->GetName(), "Maximilian Alexander Musterman");   // the phone memory's 30, as the GSM rule counts
    EXPECT_EQ(copy->GetEmail(), "mail@example.org");
}

TEST_F(PhonebookPhone, NamesInChineseRussianAndGermanReachTheSimInItsCodings)
{
    // Worked for "Анна Каренина": 14 UTF-8 bytes hold "Анна Ка" (6 letters of two bytes and a
    // blank, 13). In UCS2 these 7 characters need 1 + 14 = 15 bytes, one too many, so "Анна К"
    // with 13 remains. The 0x81 coding needs 3 bytes ahead and one per character, 10 in all, and
    // cuts nothing more.
    const struct {
        bool use8182;
        const char* name;
        const char* onSim;
    } cases[] = {
        // Cut to 14 UTF-8 bytes first, then by the SIM's coding.
        {false, "Jürgen Groß", "Jürgen Groß"},    // the GSM alphabet: one byte each
        {false, "Анна Каренина", "Анна К"},       // UCS2: two bytes each behind the 0x80
        {true, "Анна Каренина", "Анна Ка"},       // the 0x81 coding takes what 14 UTF-8 bytes hold
        {false, "欧阳娜娜的手机号码", "欧阳娜娜"},  // four characters are 12 UTF-8 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This switch outlives the test, unlike the fixture's own state, so each case sets it and
        // the last line puts it back to false for the tests that follow.
        PVLIB_StrCalcUse8182(c.use8182);
        CPhonebookItem* source = pcEntry(c.name, {"0301"});
        ASSERT_NE(source->Copy(STORAGE_SIM), nullptr);
        // Reads the name back from the SIM; before this Load the list shows the copy as it was
        // made, not as the coding returned it.
        ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));
        const auto sim = Listed<CPhonebookItem>(Book(), STORAGE_SIM);
        ASSERT_EQ(sim.size(), 1u);
        EXPECT_EQ(sim[0]->GetName(), c.onSim);
        // Both entries go, so that the next case finds its own copy as the single one on the SIM.
        ASSERT_TRUE(sim[0]->Delete());
        ASSERT_TRUE(source->Delete());
    }
    PVLIB_StrCalcUse8182(false);
}

TEST_F(PhonebookPhone, AnAddWritesOnlyIntoASlotThePhoneCallsEmpty)
{
    // Written past the list, which is not loaded here. The list therefore takes slot 1 for free
    // and picks it for the new entry, and the check read before the write is what finds it taken.
    write(GSM_STORAGE_SM, 1, "Already here", "0301");
    handset().clearRequests();
    // A slot known to be taken throws and tells the user; a check read without a clear answer just
    // returns false, with no message. In both cases nothing may be written, because the slot can't
    // be called empty. The first row's rule fits no command used here, so that case runs
    // undisturbed.
    const struct {
        const char* what;
        handset::Rule rule;
        GSM_ERROR thrown;
        bool message;   // the slot is taken: the user is told
    } cases[] = {
        {"the slot is taken", handset::Rule{"AT+NOTHING"}, PVDATA_E_PHONE_CHANGED, true},
        {"the check read times out", handset::Rule{"AT+CPBR=1", handset::Rule::Action::NoAnswer, 0, {}, 10}, GSM_OK,
         false},
        {"the phone will not show the slot", handset::Rule::cmeError("AT+CPBR=1", 100), GSM_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env().boxes.clear();
        handset().addRule(c.rule);
        handset().clearRequests();
        auto entry = std::make_unique<CPhonebookItem>(STORAGE_SIM);
        entry->SetName("New");
        entry->SetPhone("0309", -1);
        // Starts as true so that a false must come from AddItem. When AddItem throws, the
        // assignment never happens, which is why the value is looked at in the GSM_OK rows alone.
        bool added = true;
        EXPECT_EQ(test::ThrownCode([&] { added = Book().AddItem(entry); }), c.thrown);
        if (c.thrown == GSM_OK) {
            EXPECT_FALSE(added);
        }
        ASSERT_NE(entry, nullptr);   // still the caller's, as typed
        EXPECT_EQ(entry->GetName(), "New");
        EXPECT_FALSE(sent("AT+CPBW"));
        EXPECT_EQ(env().boxes.size(), c.message ? 1u : 0u);
        GSM_PB_ITEM back;
        // This read goes to the same slot as the check read and has to succeed, so the case's rule
        // must be used up by the add.
        ASSERT_EQ(read(GSM_STORAGE_SM, 1, back), GSM_OK);
        EXPECT_EQ(back.name, "Already here");
    }
}

TEST_F(PhonebookPhone, AFullStoreIsRefusedBeforeAnythingIsWritten)
{
    // The phone reports its SIM full.
    struct FullSim : handset::CommandFamily {
        std::optional<handset::Reply> answer(const handset::Request& r, handset::HandsetState&) override
        {
            // Used equals total, so no slot is left. Returning nullopt leaves all other commands
            // to the handset's usual answers.
            if (r.is("AT+CPBS?"))
                return handset::Reply{handset::replies::line("+CPBS: \"SM\",250,250"), {}};
            return std::nullopt;
        }
    };
    handset().addFamily(std::make_unique<FullSim>());
    ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));   // the counts are cached
    handset().clearRequests();
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_SIM);
    entry->SetPhone("0301", -1);
    EXPECT_EQ(test::ThrownCode([&] { Book().AddItem(entry); }), PVDATA_E_PB_FULL);
    EXPECT_NE(entry, nullptr);
    // Not a single request was sent: the refusal comes from the count cached by the Load above.
    // Without that Load the add would have to ask first.
    EXPECT_TRUE(handset().requests().empty());
}

TEST_F(PhonebookPhone, ATextThePhoneCannotTakeIsRefusedUnsent)
{
    auto entry = std::make_unique<CPhonebookItem>(STORAGE_PHONE);
    // The quote would end the quoted name within the command, and the line break would end the
    // command itself, leaving the rest to be read as another one. Such a text is refused as a
    // whole, not cleaned up.
    entry->SetName("Jo\"e\r\nAT+CPBW=1");
    entry->SetPhone("0301", -1);
    EXPECT_FALSE(Book().AddItem(entry));
    EXPECT_NE(entry, nullptr);
    EXPECT_FALSE(sent("AT+CPBW"));
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PHONE_TEXT_REFUSED)}));
}

TEST_F(PhonebookPhone, ARewriteThatCannotBeWrittenPutsTheOldEntryBack)
{
    write(GSM_STORAGE_SM, 1, "Anna", "0301");
    ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));
    CPhonebookItem* anna = Listed<CPhonebookItem>(Book(), STORAGE_SIM)[0];
    // Replacing an entry must leave this count as it is; a delete and a write that aren't both
    // counted would shift it by one.
    const unsigned used = cachedUsed(GSM_STORAGE_SM);

    // The SIM takes 14 characters; the phone refuses the longer name.
    anna->SetName("Anna Karenina Arkadjewna");
    // The 24 characters exceed the SIM's 14. Unlike Copy, Save doesn't cut the name: it fails with
    // a message, and slot 1 holds the old name again.
    EXPECT_FALSE(anna->Save());
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_TEXT_TOO_LONG)}));
    GSM_PB_ITEM back;
    ASSERT_EQ(read(GSM_STORAGE_SM, 1, back), GSM_OK);
    EXPECT_EQ(back.name, "Anna");
    EXPECT_EQ(cachedUsed(GSM_STORAGE_SM), used);
    EXPECT_TRUE(Book().IsIn(anna));

    anna->SetName("Anna K.");
    EXPECT_TRUE(anna->Save());
    ASSERT_EQ(read(GSM_STORAGE_SM, 1, back), GSM_OK);
    EXPECT_EQ(back.name, "Anna K.");
    EXPECT_EQ(cachedUsed(GSM_STORAGE_SM), used);
}

TEST_F(PhonebookPhone, ARewriteThatCanNeitherWriteNorRestoreSaysTheEntryIsGone)
{
    write(GSM_STORAGE_SM, 1, "Anna", "0301");
    ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));
    CPhonebookItem* anna = Listed<CPhonebookItem>(Book(), STORAGE_SIM)[0];
    anna->SetName("Anna K.");
    // Both the new entry and the old one are refused.
    handset().addRule(handset::Rule{"AT+CPBW=1,", handset::Rule::Action::CmeError, 13, {}, 2});
    // The rule's pattern ends in a comma, so it hits writes with data but not the bare AT+CPBW=1
    // that empties the slot. The old entry is thus gone when both writes fail. Save throws here
    // instead of returning false, so that the caller can tell a lost entry from one put back.
    EXPECT_EQ(test::ThrownCode([&] { anna->Save(); }), PVDATA_E_ENTRY_LOST);
    EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PB_ENTRY_LOST)}));
    EXPECT_TRUE(Book().IsIn(anna));   // still shown, to be saved again
    GSM_PB_ITEM back;
    EXPECT_EQ(read(GSM_STORAGE_SM, 1, back), PVDATA_E_PB_NOT_FOUND);
    EXPECT_EQ(cachedUsed(GSM_STORAGE_SM), 0u);
}

TEST_F(PhonebookPhone, RewriteAndDeleteOfAnEntryTheHandsetNoLongerShowsAreRefused)
{
    write(GSM_STORAGE_ME, 1, "Anna", "0301");
    write(GSM_STORAGE_ME, 2, "Ben", "0302");
    ASSERT_TRUE(Book().Load(STORAGE_PHONE, observer));
    auto phone = Listed<CPhonebookItem>(Book(), STORAGE_PHONE);
    ASSERT_EQ(phone.size(), 2u);

    // Changed on the handset behind the list's back, and one gone.
    write(GSM_STORAGE_ME, 1, "Someone else", "0309");
    CGSMPhonebook().DeleteItem(GSM_STORAGE_ME, 2, true);
    // Anna's slot holds another entry and Ben's is empty; both count as changed. Without the
    // check, deleting Anna would remove "Someone else".
    for (CPhonebookItem* e : phone) {
        SCOPED_TRACE(e->GetName());
        env().boxes.clear();
        EXPECT_EQ(test::ThrownCode([&] { e->Delete(); }), PVDATA_E_PHONE_CHANGED);
        EXPECT_EQ(env().boxes, (std::vector<std::string>{DataEnvironment::text(textid::IDS_PHONE_ENTRY_CHANGED)}));
        EXPECT_TRUE(Book().IsIn(e));
    }
    // Saving makes the same check: Ben's empty slot isn't filled again behind the user's back.
    EXPECT_EQ(test::ThrownCode([&] { phone[1]->Save(); }), PVDATA_E_PHONE_CHANGED);
    GSM_PB_ITEM back;
    ASSERT_EQ(read(GSM_STORAGE_ME, 1, back), GSM_OK);
    EXPECT_EQ(back.name, "Someone else");
}

TEST_F(PhonebookPhone, ADeleteTakesAnEmailThatDiffersOnlyByBlanks)
{
    GSM_PB_ITEM e;
    e.name = "Anna";
    e.mobile = "0301";
    e.mobileType = 129;
    // Written with blanks around it, while the listed entry gets the mail without them below. The
    // check before the delete must take the two as equal, or the entry could not be deleted.
    e.email = " anna@example.org ";
    CGSMPhonebook().WriteItem(GSM_STORAGE_ME, 4, &e, true);
    ASSERT_TRUE(Book().Load(STORAGE_PHONE, observer));
    CPhonebookItem* anna = Listed<CPhonebookItem>(Book(), STORAGE_PHONE)[0];
    anna->SetEmail("anna@example.org");
    const unsigned used = cachedUsed(GSM_STORAGE_ME);
    EXPECT_TRUE(anna->Delete());
    EXPECT_EQ(Book().GetItemCount(STORAGE_PHONE), 0);
    GSM_PB_ITEM back;
    EXPECT_EQ(read(GSM_STORAGE_ME, 4, back), PVDATA_E_PB_NOT_FOUND);
    // One less than after the Load: the delete is also taken off the cached count.
    EXPECT_EQ(cachedUsed(GSM_STORAGE_ME), used - 1);
}

TEST_F(PhonebookPhone, ASlotThePhoneWillNotShowCountsWithoutBeingListed)
{
    for (int slot : {1, 2, 3})
        write(GSM_STORAGE_SM, slot, "Kontakt " + std::to_string(slot), "030" + std::to_string(slot));
    handset().addRule(handset::Rule::cmeError("AT+CPBR=2", 100));
    ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));
    const auto sim = Listed<CPhonebookItem>(Book(), STORAGE_SIM);
    ASSERT_EQ(sim.size(), 2u);
    // The ids stay those of the slots, 1 and 3, so the unreadable slot 2 leaves a gap and later
    // entries don't move up. It still counts as read in the last report, and the load ends as
    // complete.
    EXPECT_EQ(sim[1]->PeekID(), 3);
    EXPECT_EQ(observer.reports.back(), (ReloadProgress{1, 4, 3, 3}));
    EXPECT_EQ(Book().GetLoadState(STORAGE_SIM), LOADSTATE_LOADED);
}

TEST_F(PhonebookPhone, NamesOfNumbersComeFromTheSimFirstAndFromEveryNumberOfAnEntry)
{
    write(GSM_STORAGE_SM, 1, "", "+491701234567");
    write(GSM_STORAGE_SM, 2, "Sim Anna", "0401");
    ASSERT_TRUE(Book().Load(STORAGE_SIM, observer));
    CPhonebookItem* pc = pcEntry("PC Anna", {"0401", "0171 555", "0402"});
    // Changed in the listed entry and not saved; the lookup below reads the list, and gives the
    // mail back without any of its blanks, also those inside.
    pc->SetEmail(" anna @ example.org ");
    pcEntry("PC Ben", {"0301", "0302"});

    // Numbers match across spelling: "01701234567" finds "+491701234567", and "0171555" finds
    // "0171 555". The nameless SIM entry counts as the match, so found is false although an entry
    // exists.
    const struct {
        const char* number;
        bool found;
        const char* name;
    } cases[] = {
        {"0401", true, "Sim Anna"},       // SIM before PC
        {"01701234567", false, ""},       // the first match has no name: the search ends there
        {"0171555", true, "PC Anna"},     // the home number of the first PC entry
        {"0402", true, "PC Anna"},        // its office number
        {"0302", true, "PC Ben"},
        {"0999", false, ""},
    };
    for (const auto& c : cases) {
        // A leftover text shows that GetName empties the name when it finds none, instead of
        // leaving the caller's old value.
        std::string name = "stale";
        EXPECT_EQ(CTelephone(c.number).GetName(name), c.found) << c.number;
        EXPECT_EQ(name, c.name) << c.number;
    }
    std::string mail;
    EXPECT_TRUE(CTelephone("0402").GetEmail(mail));
    EXPECT_EQ(mail, "anna@example.org");
}

} // namespace
