// Phonebook replies and requests, and entries written, read back and deleted on
// the handset in every store and entry layout.
#include "VLMGSMAPI/Phonebook.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/StoreCounts.h"

#include "PhoneFixture.h"
#include "ThrownCode.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using handset::Rule;

// Ties a record's fields into one tuple of references, so that a single comparison covers them.
// The references point into the argument, so use the tuple within the same expression when the
// record is a temporary. A field missing from this list is not compared by the tests that rely on
// it.
auto Fields(const GSM_PB_ITEM& e)
{
    return std::tie(e.name, e.secondName, e.mobile, e.mobileType, e.home, e.homeType, e.office, e.officeType, e.fax,
                    e.faxType, e.other, e.otherType, e.email, e.url, e.groupIndex, e.iconIndex, e.alert, e.memo,
                    e.callerGroup, e.melodyAppId, e.melodyIndex, e.graphicIndex, e.graphicAppId, e.melodyFile,
                    e.graphicFile);
}

// An entry as a SIM stores it: number, number type and name. The other fields keep the defaults of
// a fresh record, which is also what a parsed SIM line must leave in them.
GSM_PB_ITEM Sim(std::string mobile, int type, std::string name)
{
    GSM_PB_ITEM e;
    e.mobile = std::move(mobile);
    e.mobileType = type;
    e.name = std::move(name);
    return e;
}

// The fields of layout A, as the phone-memory lines below carry them.
GSM_PB_ITEM Basic()
{
    GSM_PB_ITEM e = Sim("0301234", 129, "Иван");
    e.home = "0401";
    e.homeType = 129;
    e.office = "+49402";
    e.officeType = 145;
    e.fax = "0403";
    e.faxType = 129;
    e.other = "0404";
    e.otherType = 129;
    // The url stays unset here although kBasicLine carries one: the parser is expected to drop it,
    // so a record with a url would not match.
    e.email = "ivan@example.org";
    return e;
}

// Ends right behind the url, with no line end, so that a case can append a layout's tail fields
// first and the closing OK after them.
const std::string kBasicLine =
    "AT+CPBR=1\r\n\r\n+CPBR: 1,\"0301234\",129,\"Иван\",\"0401\",129,\"+49402\",145,\"0403\",129,\"0404\",129,"
    "\"ivan@example.org\",\"http://example.org\"";

struct ItemCase {
    const char* what;
    GSM_STORAGE storage;
    GSM_PB_LAYOUT layout;
    std::string response;
    // What the parser must return. An optional tail that breaks off still counts as parsed, a
    // missing or unclosed required field does not.
    bool parsed;
    GSM_PB_ITEM expected;   // unchanged from a fresh record when not parsed
};

std::vector<ItemCase> ItemCases()
{
    GSM_PB_ITEM withIndexes = Basic();
    withIndexes.groupIndex = 3;
    withIndexes.iconIndex = 7;
    withIndexes.alert = 1;
    GSM_PB_ITEM withMedia = Basic();
    withMedia.memo = "Grüße, 你好";
    withMedia.callerGroup = 2;
    withMedia.melodyAppId = 17;
    withMedia.melodyIndex = 4;
    withMedia.graphicIndex = 5;
    withMedia.graphicAppId = 18;
    withMedia.melodyFile = "ring.mmf";
    withMedia.graphicFile = "face.jpg";
    // A tail that ends early keeps the fields that came whole: with ",3" behind the url the group
    // is 3, while icon and alert stay at their defaults.
    GSM_PB_ITEM groupOnly = Basic();
    groupOnly.groupIndex = 3;
    GSM_PB_ITEM memoOnly = Basic();
    memoOnly.memo = "memo";
    memoOnly.callerGroup = 2;
    memoOnly.melodyAppId = 17;   // the last field sent ends with the line
    // Layout D carries the same tail as layout C, but puts the second name directly behind the
    // name, which moves every later field along by one.
    GSM_PB_ITEM secondName = withMedia;
    secondName.secondName = "Петров";
    const std::string mediaTail = ",\"Grüße, 你好\",2,17,4,5,18,\"ring.mmf\",\"face.jpg\"";
    const std::string ok = "\r\n\r\nOK\r\n";

    // The NUL case gives its length, 36 bytes, because a plain literal would end at the NUL. Among
    // the broken tails, an unclosed memo is dropped and the entry still stands, whereas an
    // unclosed name fails the whole line. The url has to be present even though its text is
    // discarded, so a layout A line that stops behind the e-mail is refused.
    return {
        {"SIM name with a comma", GSM_STORAGE_SM, GSM_PB_LAYOUT_A,
         "AT+CPBR=5\r\n\r\n+CPBR: 5,\"+491701234567\",145,\"Müller, Jörg\"" + ok, true,
         Sim("+491701234567", 145, "Müller, Jörg")},
        {"NUL inside a name reads as a space", GSM_STORAGE_SM, GSM_PB_LAYOUT_A,
         std::string("AT+CPBR=5\r\n\r\n+CPBR: 5,\"12\",129,\"A\0B\"", 36) + ok, true, Sim("12", 129, "A B")},
        {"layout A, url emptied", GSM_STORAGE_ME, GSM_PB_LAYOUT_A, kBasicLine + ok, true, Basic()},
        {"layout B with its indexes", GSM_STORAGE_ME, GSM_PB_LAYOUT_B, kBasicLine + ",3,7,1" + ok, true, withIndexes},
        {"layout B without its indexes", GSM_STORAGE_ME, GSM_PB_LAYOUT_B, kBasicLine + ok, true, Basic()},
        {"layout C with memo and media", GSM_STORAGE_ME, GSM_PB_LAYOUT_C, kBasicLine + mediaTail + ok, true, withMedia},
        {"layout C without them", GSM_STORAGE_ME, GSM_PB_LAYOUT_C, kBasicLine + ok, true, Basic()},
        {"layout D with the second name", GSM_STORAGE_ME, GSM_PB_LAYOUT_D,
         "AT+CPBR=1\r\n\r\n+CPBR: 1,\"0301234\",129,\"Иван\",\"Петров\",\"0401\",129,\"+49402\",145,\"0403\",129,"
         "\"0404\",129,\"ivan@example.org\",\"\"" + mediaTail + ok,
         true, secondName},
        {"layout B indexes broken off", GSM_STORAGE_ME, GSM_PB_LAYOUT_B, kBasicLine + ",3" + ok, true, groupOnly},
        {"layout C media broken off", GSM_STORAGE_ME, GSM_PB_LAYOUT_C, kBasicLine + ",\"memo\",2,17" + ok, true,
         memoOnly},
        {"layout C broken off inside the memo", GSM_STORAGE_ME, GSM_PB_LAYOUT_C, kBasicLine + ",\"mem" + ok, true,
         Basic()},
        {"empty number fields read as 0", GSM_STORAGE_SM, GSM_PB_LAYOUT_A,
         "AT+CPBR=5\r\n\r\n+CPBR: 5,\"12\",,\"N\"" + ok, true, Sim("12", 0, "N")},
        {"layout A ignores fields behind the url", GSM_STORAGE_ME, GSM_PB_LAYOUT_A, kBasicLine + ",3,7,1" + ok, true,
         Basic()},

        {"empty slot answered OK", GSM_STORAGE_SM, GSM_PB_LAYOUT_A, "AT+CPBR=5\r\n\r\nOK\r\n", false, {}},
        {"answer line cut in the name", GSM_STORAGE_SM, GSM_PB_LAYOUT_A,
         "AT+CPBR=5\r\n\r\n+CPBR: 5,\"+4917\",145,\"Mül", false, {}},
        {"SIM line without its type", GSM_STORAGE_SM, GSM_PB_LAYOUT_A, "AT+CPBR=5\r\n\r\n+CPBR: 5,\"12\"" + ok, false, {}},
        {"phone memory answered in the SIM layout", GSM_STORAGE_ME, GSM_PB_LAYOUT_A,
         "AT+CPBR=1\r\n\r\n+CPBR: 1,\"12\",129,\"Name\"" + ok, false, {}},
        {"layout A cut behind the e-mail", GSM_STORAGE_ME, GSM_PB_LAYOUT_A,
         kBasicLine.substr(0, kBasicLine.find(",\"http")) + ok, false, {}},
        {"no fields at all", GSM_STORAGE_SM, GSM_PB_LAYOUT_A, "AT+CPBR=5\r\n\r\n+CPBR: \r\n\r\nOK\r\n", false, {}},
        {"overlong name never closed", GSM_STORAGE_SM, GSM_PB_LAYOUT_A,
         "AT+CPBR=5\r\n\r\n+CPBR: 5,\"1\",129,\"" + std::string(3000, 'x'), false, {}},
        {"a field's quote only in the next line", GSM_STORAGE_SM, GSM_PB_LAYOUT_A,
         "AT+CPBR=5\r\n\r\n+CPBR: 5,\"12\r\n\",129,\"N\"" + ok, false, {}},
    };
}

TEST(PhonebookReplies, EntryLinesGiveTheirRecordOrNone)
{
    for (const ItemCase& c : ItemCases()) {
        // A fresh record for each case: when parsing fails, comparing it with an equally fresh
        // expected record shows that no half-read field was left behind.
        GSM_PB_ITEM item;
        EXPECT_EQ(CGSMPhonebook::ParseItem(c.response, c.storage, c.layout, item), c.parsed) << c.what;
        EXPECT_EQ(Fields(item), Fields(c.expected)) << c.what;
    }
}

// Absent indexes are left alone, not reset to defaults. The other cases cannot show this, since
// they start from a fresh record, where the two look alike. A caller that reuses a record
// therefore keeps its old group and alert.
TEST(PhonebookReplies, LayoutBWithoutIndexesKeepsTheCallersValues)
{
    GSM_PB_ITEM item;
    item.groupIndex = 9;
    item.alert = 2;
    ASSERT_TRUE(CGSMPhonebook::ParseItem(kBasicLine + "\r\n\r\nOK\r\n", GSM_STORAGE_ME, GSM_PB_LAYOUT_B, item));
    EXPECT_EQ(item.groupIndex, 9);
    EXPECT_EQ(item.alert, 2);
}

// The index comes from the answer line and not from the echoed command: an echo of 243 with an
// answer for 81 gives 81. This is what lets a read notice an answer for the wrong slot. An empty
// index field reads as 0, and the starting -1 proves that the value was written.
TEST(PhonebookReplies, TheAnsweredIndexIsHandedOut)
{
    struct Case {
        std::string response;
        int index;
    } cases[] = {
        {"AT+CPBR=243\r\n\r\n+CPBR: 81,\"12\",129,\"N\"\r\n\r\nOK\r\n", 81},
        {"AT+CPBR=5\r\n\r\n+CPBR: 5,\"12\",129,\"N\"\r\n\r\nOK\r\n", 5},
        {"AT+CPBR=5\r\n\r\n+CPBR: ,\"12\",129,\"N\"\r\n\r\nOK\r\n", 0},
    };
    for (const Case& c : cases) {
        GSM_PB_ITEM item;
        int index = -1;
        ASSERT_TRUE(CGSMPhonebook::ParseItem(c.response, GSM_STORAGE_SM, GSM_PB_LAYOUT_A, item, &index)) << c.response;
        EXPECT_EQ(index, c.index) << c.response;
    }
}

TEST(PhonebookReplies, RestrictionByStore)
{
    // The marks 91, 92 and 93 sit in the url, e-mail and memo limits. A SIM reply has no such
    // fields, so they must survive even a successful parse.
    const GSM_PB_RESTRICTION start{0, 0, 0, 0, 91, 92, 93};
    struct Case {
        GSM_STORAGE storage;
        std::string response;
        bool parsed;
        GSM_PB_RESTRICTION expected;
    } cases[] = {
        {GSM_STORAGE_ME, "AT+CPBR=?\r\n\r\n+CPBR: (1-500),40,30,50,51,60\r\n\r\nOK\r\n", true, {1, 500, 30, 40, 50, 51, 60}},
        {GSM_STORAGE_SM, "AT+CPBR=?\r\n\r\n+CPBR: (1-250),20,14\r\n\r\nOK\r\n", true, {1, 250, 14, 20, 91, 92, 93}},
        {GSM_STORAGE_SM, "AT+CPBR=?\r\n\r\n+CPBR: (1-250),20\r\n\r\nOK\r\n", false, start},
        {GSM_STORAGE_ME, "AT+CPBR=?\r\n\r\n+CPBR: (1-500),40,30\r\n\r\nOK\r\n", false, start},
        {GSM_STORAGE_SM, "AT+CPBR=?\r\n\r\n+CPBR: 1-250,20,14\r\n\r\nOK\r\n", false, start},
        {GSM_STORAGE_SM, "AT+CPBR=?\r\n\r\nOK\r\n", false, start},
    };
    for (const Case& c : cases) {
        // Each case starts from the marks again, so a reply that lacks a field must leave the
        // whole record as it was, including limits already read. The number length comes before
        // the text length in the reply: "40,30" means numbers of 40 and texts of 30.
        GSM_PB_RESTRICTION r = start;
        EXPECT_EQ(CGSMPhonebook::ParseRestriction(c.response, c.storage, r), c.parsed) << c.response;
        EXPECT_EQ(std::tie(r.minIndex, r.maxIndex, r.textLength, r.numberLength, r.urlLength, r.emailLength, r.memoLength),
                  std::tie(c.expected.minIndex, c.expected.maxIndex, c.expected.textLength, c.expected.numberLength,
                           c.expected.urlLength, c.expected.emailLength, c.expected.memoLength))
            << c.response;
    }
}

TEST(PhonebookReplies, StoreCounts)
{
    struct Case {
        std::string response;
        bool parsed;
        unsigned used, total;
    } cases[] = {
        {"AT+CPBS?\r\n\r\n+CPBS: \"SM\",12,250\r\n\r\nOK\r\n", true, 12, 250},
        {"AT+CPBS?\r\n\r\n+CPBS: \"SM\",12\r\n\r\nOK\r\n", false, 7, 8},
        {"AT+CPBS?\r\n\r\n+CPBS: \"SM\"\r\n\r\nOK\r\n", false, 7, 8},
        {"AT+CPBS?\r\n\r\nOK\r\n", false, 7, 8},
    };
    for (const Case& c : cases) {
        // Neither count may change unless both are present: for "\"SM\",12" the 12 is readable,
        // yet used must stay 7 because the total is missing.
        unsigned used = 7, total = 8;
        EXPECT_EQ(CGSMPhonebook::ParseStorageInfo(c.response, used, total), c.parsed) << c.response;
        EXPECT_EQ(used, c.used) << c.response;
        EXPECT_EQ(total, c.total) << c.response;
    }
}

TEST(PhonebookRequests, EachLayoutWritesItsFieldsAndAnEmptyUrl)
{
    // Fills fields of every layout at once, so that each request below also shows which fields its
    // layout leaves out. The url is set only to prove that an empty one is sent in its place.
    GSM_PB_ITEM e = Basic();
    e.url = "http://not.sent";
    e.secondName = "P";
    e.groupIndex = 3;
    e.iconIndex = 7;
    e.alert = 1;
    e.memo = "m";
    e.melodyFile = "r.mmf";
    e.graphicFile = "g.jpg";
    const std::string a = "AT+CPBW=4,\"0301234\",129,\"Иван\",\"0401\",129,\"+49402\",145,\"0403\",129,\"0404\",129,"
                          "\"ivan@example.org\",\"\"";
    // Only the memo and the two file names were set; the numbers between them are what a record
    // with unset caller group, melody and graphic fields writes.
    const std::string media = ",\"m\",0,65535,255,255,65535,\"r.mmf\",\"g.jpg\"";
    EXPECT_EQ(CGSMPhonebook::WriteRequest(GSM_STORAGE_ME, GSM_PB_LAYOUT_A, 4, e), a + "\r\n");
    EXPECT_EQ(CGSMPhonebook::WriteRequest(GSM_STORAGE_ME, GSM_PB_LAYOUT_B, 4, e), a + ",3,7,1\r\n");
    EXPECT_EQ(CGSMPhonebook::WriteRequest(GSM_STORAGE_ME, GSM_PB_LAYOUT_C, 4, e), a + media + "\r\n");
    EXPECT_EQ(CGSMPhonebook::WriteRequest(GSM_STORAGE_ME, GSM_PB_LAYOUT_D, 4, e),
              "AT+CPBW=4,\"0301234\",129,\"Иван\",\"P\",\"0401\",129,\"+49402\",145,\"0403\",129,\"0404\",129,"
              "\"ivan@example.org\",\"\"" + media + "\r\n");
    // The SIM form ignores the layout argument: even with layout D just the number, its type and
    // the name go out.
    EXPECT_EQ(CGSMPhonebook::WriteRequest(GSM_STORAGE_SM, GSM_PB_LAYOUT_D, 4, e), "AT+CPBW=4,\"0301234\",129,\"Иван\"\r\n");
}

TEST(PhonebookRequests, UnquotableTextsAndANumberlessSimEntryAreRefused)
{
    // Turns the thrown error into a value to compare. Layout C is used because it writes the memo,
    // which one of the entries below needs; a SIM request would leave that memo out.
    auto code = [](GSM_STORAGE storage, const GSM_PB_ITEM& e) {
        try {
            CGSMPhonebook::WriteRequest(storage, GSM_PB_LAYOUT_C, 1, e);
        } catch (const _gsm_error& error) {
            return error.GetErrorCode();
        }
        return GSM_OK;
    };
    // A quote inside a text would close its field early and shift the fields behind it.
    GSM_PB_ITEM quote = Sim("1", 129, "say \"hi\"");
    GSM_PB_ITEM crlf = Sim("1", 129, "x");
    // A line end inside a text would finish the command there, and the phone would take the rest
    // as a second command.
    crlf.memo = "line\r\nAT+CPBW=1";
    EXPECT_EQ(code(GSM_STORAGE_SM, quote), GSM_E_INVALIDARG);
    EXPECT_EQ(code(GSM_STORAGE_ME, crlf), GSM_E_INVALIDARG);
    // "AT+CPBW=1" alone would delete the slot.
    EXPECT_EQ(code(GSM_STORAGE_SM, Sim("", 129, "Nobody")), GSM_E_INVALIDARG);
}

// ---- against the handset ------------------------------------------------------

class PhonebookPhone : public test::PhoneFixture {
protected:
    // Brings the handset up as the given model. The model is set before the port opens, and the
    // name is asked for before any entry is touched, since the phonebook calls take no layout and
    // the tests expect the one that fits the model. Requests are cleared last, so that a test
    // counts only its own.
    void online(const std::string& model)
    {
        handset().setModel(model);
        connect();
        std::string name;
        ASSERT_TRUE(VLMGSM_GetModelName(name));
        _CGSMBase::SetOnlineFlag(true);
        handset().clearRequests();
    }

    CGSMPhonebook pb_;
};

// One entry and the phone it is written to. The model decides the layout in phone memory, while a
// SIM entry has the same short form on each of them.
struct RoundTrip {
    const char* model;
    GSM_STORAGE storage;
    GSM_PB_ITEM entry;
};

// Each entry sets only fields that its store and layout can carry, because the comparison covers
// the others too: a group on the A100 or a memo on the SIM would be lost on the way and fail the
// test. The url stays empty for the same reason.
std::vector<RoundTrip> RoundTrips()
{
    GSM_PB_ITEM a = Basic();
    a.name = "Jürgen Groß";
    GSM_PB_ITEM b = Basic();
    b.groupIndex = 2;
    b.iconIndex = 11;
    b.alert = 3;
    GSM_PB_ITEM c = Basic();
    c.name = "张伟";
    c.memo = "Grüße / Привет / 你好";
    c.callerGroup = 1;
    c.melodyAppId = 3;
    c.melodyIndex = 12;
    c.graphicIndex = 6;
    c.graphicAppId = 4;
    c.melodyFile = "Melodie.mmf";
    c.graphicFile = "照片.jpg";
    GSM_PB_ITEM d = c;
    d.name = "Анна";
    d.secondName = "Schäfer";
    return {
        {"VELMORA VRN-A100", GSM_STORAGE_ME, a},
        {"VELMORA VRN-A200", GSM_STORAGE_ME, b},
        {"VELMORA VRN-C100", GSM_STORAGE_ME, c},
        {"VELMORA VRN-D200", GSM_STORAGE_ME, d},
        {"VELMORA VRN-D200", GSM_STORAGE_SM, Sim("+8613812345678", 145, "王芳")},
        {"VELMORA VRN-A100", GSM_STORAGE_SM, Sim("0301234", 129, "Jörg, Ёлка")},
    };
}

TEST_F(PhonebookPhone, EveryStoreAndLayoutWritesReadsBackAndDeletes)
{
    for (const RoundTrip& trip : RoundTrips()) {
        SCOPED_TRACE(std::string(trip.model) + " " + StorageWord(trip.storage));
        online(trip.model);
        pb_.WriteItem(trip.storage, 3, &trip.entry, true);
        GSM_PB_ITEM back;
        pb_.ReadItem(trip.storage, 3, &back, true);
        EXPECT_EQ(Fields(back), Fields(trip.entry));

        pb_.DeleteItem(trip.storage, 3, true);
        // Reading the emptied slot must give the phone's error 22, which shows that the delete
        // reached the phone and not just the library.
        EXPECT_EQ(test::ThrownCode([&] { pb_.ReadItem(trip.storage, 3, &back, false); }), GSMCmeError(22));
        // The next round sets another model and opens the port anew, so the port has to be closed
        // here.
        VLMGSM_ClosePort();
    }
}

TEST_F(PhonebookPhone, EntryWhoseTailBreaksOffIsReadWithTheTailDefaults)
{
    handset().withState([](handset::HandsetState& state) { state.data.entryTailBreaksOff = true; });
    for (const RoundTrip& trip : RoundTrips()) {
        // A SIM entry ends with the name and has no optional tail that could break off.
        if (trip.storage != GSM_STORAGE_ME)
            continue;
        SCOPED_TRACE(trip.model);
        online(trip.model);
        pb_.WriteItem(trip.storage, 3, &trip.entry, true);
        // The phone sends the required fields and the first of the tail.
        GSM_PB_ITEM expected = trip.entry;
        const GSM_PB_ITEM defaults;
        // The group index and the memo are not reset, as they come first in the tails of layouts B
        // and C or D. For the A200 entry this leaves group 2 with default icon and alert. The A100
        // entry has no tail, so the resets change nothing in it.
        expected.iconIndex = defaults.iconIndex;
        expected.alert = defaults.alert;
        expected.callerGroup = defaults.callerGroup;
        expected.melodyAppId = defaults.melodyAppId;
        expected.melodyIndex = defaults.melodyIndex;
        expected.graphicIndex = defaults.graphicIndex;
        expected.graphicAppId = defaults.graphicAppId;
        expected.melodyFile = defaults.melodyFile;
        expected.graphicFile = defaults.graphicFile;
        GSM_PB_ITEM back;
        pb_.ReadItem(trip.storage, 3, &back, true);
        EXPECT_EQ(Fields(back), Fields(expected));
        VLMGSM_ClosePort();
    }
}

TEST_F(PhonebookPhone, AnswerForAnotherSlotIsAnUnparsedReply)
{
    online("VELMORA VRN-A100");
    const GSM_PB_ITEM other = Sim("0301234", 129, "Slot 81");
    pb_.WriteItem(GSM_STORAGE_SM, 81, &other, true);
    // Both slots are filled, so the error below cannot come from an empty slot 243 but only from
    // the answer naming 81.
    pb_.WriteItem(GSM_STORAGE_SM, 243, &other, false);
    handset().withState([](handset::HandsetState& state) { state.data.phonebookAnswerFor = 81; });
    handset().clearRequests();

    // Filled beforehand to show that a refused answer does not overwrite the caller's record.
    GSM_PB_ITEM item = Sim("untouched", 129, "kept");
    EXPECT_EQ(test::ThrownCode([&] { pb_.ReadItem(GSM_STORAGE_SM, 243, &item, false); }), GSM_E_PB_UNPARSED);
    EXPECT_EQ(handset().requests().size(), 1u);   // not tried again
    EXPECT_EQ(item.name, "kept");
    // The handset still answers for 81, but now that is the slot asked for, so the same answer is
    // accepted.
    pb_.ReadItem(GSM_STORAGE_SM, 81, &item, false);
    EXPECT_EQ(item.name, "Slot 81");
}

TEST_F(PhonebookPhone, LimitsAndCountsOfEachStore)
{
    online("VELMORA VRN-A100");
    // The 7s mark the limits that a SIM does not report; they must come back unchanged.
    GSM_PB_RESTRICTION me{}, sim{0, 0, 0, 0, 7, 7, 7};
    pb_.GetRestriction(GSM_STORAGE_ME, &me);
    pb_.GetRestriction(GSM_STORAGE_SM, &sim);
    EXPECT_EQ(std::tie(me.minIndex, me.maxIndex, me.textLength, me.numberLength, me.memoLength),
              std::make_tuple(1u, 500u, 30u, 40u, 60u));
    EXPECT_EQ(std::tie(sim.maxIndex, sim.textLength, sim.numberLength, sim.urlLength, sim.memoLength),
              std::make_tuple(250u, 14u, 20u, 7u, 7u));

    const GSM_PB_ITEM entry = Sim("112", 129, "Notruf");
    pb_.WriteItem(GSM_STORAGE_SM, 1, &entry, true);
    pb_.WriteItem(GSM_STORAGE_SM, 2, &entry, false);
    unsigned used = 0, total = 0;
    pb_.GetStorageInfo(GSM_STORAGE_SM, &used, &total);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(total, 250u);
}

TEST_F(PhonebookPhone, CachedUsedCountFollowsDeletesAndAdds)
{
    online("VELMORA VRN-A100");
    const GSM_PB_ITEM entry = Sim("112", 129, "Notruf");
    for (int index : {1, 2, 3})
        pb_.WriteItem(GSM_STORAGE_SM, index, &entry, true);
    STORAGE_INFO info{};
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(GSM_STORAGE_SM, info, true));
    EXPECT_EQ(info.used, 3u);

    // The delete lowers the cached count by itself, from 3 to 2. Its own requests are cleared
    // afterwards, so that the final check sees only what the count queries send.
    pb_.DeleteItem(GSM_STORAGE_SM, 2, true);
    handset().clearRequests();
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(GSM_STORAGE_SM, info, false));
    EXPECT_EQ(info.used, 2u);
    // Only the cached count is raised, with no entry written: it says 3 while the phone holds 2,
    // so an answer of 3 can only come from the cache.
    __IncPboUsedCount(GSM_STORAGE_SM);
    ASSERT_TRUE(VLMGSM_GetPboStorageInfo(GSM_STORAGE_SM, info, false));
    EXPECT_EQ(info.used, 3u);
    EXPECT_TRUE(handset().requests().empty());   // all from the cache
}

TEST_F(PhonebookPhone, PhoneErrorsReachTheCaller)
{
    online("VELMORA VRN-A100");
    GSM_PB_ITEM item;
    // Slot 251 lies one past the SIM's 250 and gives 21, an empty slot within the range gives 22,
    // and a name of 23 characters against a limit of 14 gives 24.
    EXPECT_EQ(test::ThrownCode([&] { pb_.ReadItem(GSM_STORAGE_SM, 251, &item, true); }), GSMCmeError(21));
    EXPECT_EQ(test::ThrownCode([&] { pb_.ReadItem(GSM_STORAGE_SM, 9, &item, false); }), GSMCmeError(22));
    const GSM_PB_ITEM tooLong = Sim("1", 129, "Ein viel zu langer Name");
    EXPECT_EQ(test::ThrownCode([&] { pb_.WriteItem(GSM_STORAGE_SM, 1, &tooLong, false); }), GSMCmeError(24));

    handset().clearRequests();
    // The reply is complete up to its OK, but the quote before 12 is never closed, so the failure
    // lies in parsing and not in the exchange with the phone.
    handset().addRule(Rule::garbage("AT+CPBR=1", "\r\n+CPBR: 1,\"12\r\n\r\nOK\r\n"));
    EXPECT_EQ(test::ThrownCode([&] { pb_.ReadItem(GSM_STORAGE_SM, 1, &item, false); }), GSM_E_PB_UNPARSED);
    EXPECT_EQ(handset().requests().size(), 1u);   // not tried again

    handset().clearRequests();
    const GSM_PB_ITEM unquotable = Sim("1", 129, "a\"b");
    // Even with the last argument true nothing may be sent: the texts are checked before the first
    // request goes out.
    EXPECT_EQ(test::ThrownCode([&] { pb_.WriteItem(GSM_STORAGE_SM, 1, &unquotable, true); }), GSM_E_INVALIDARG);
    EXPECT_TRUE(handset().requests().empty());
}

} // namespace
