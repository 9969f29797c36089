// The Access import of contacts and messages: tables of the two layouts made
// here through the reader's interface, and the reader's own Access file for
// the files that are refused.
#include "AccessLayouts.h"
#include "ImportFixture.h"

#include "PvImportExport/AccessImport.h"

#include "Resources/TextIds.h"

#include <cstdlib>

namespace {

using test::ImportEnvironment;
using test::Message;
using test::Row;

// Feeds tables made in memory to the import and watches the result through env: the message boxes,
// the messages to the progress window and the two collections.
class AccessImport : public ::testing::Test {
protected:
    // Category 0 selects the contact layout, 1 in ImportSms the message layout; the progress
    // messages go to the window handle given last.
    void ImportPc(std::vector<std::vector<AccessValue>> rows)
    {
        CAccessTable table;
        table.Fill("pc", test::PcColumns(), std::move(rows));
        accessimport::ImportTable(table, 0, env.progress.GetSafeHwnd());
    }
    void ImportSms(std::vector<std::vector<AccessValue>> rows)
    {
        CAccessTable table;
        table.Fill("SMS", test::SmsColumns(), std::move(rows));
        accessimport::ImportTable(table, 1, env.progress.GetSafeHwnd());
    }
    // Expects a refusal before any work began: one error box, no progress and nothing stored. The
    // box count is asserted first because boxes[0] is read next. A test calling this must not have
    // imported anything earlier, since the collections are checked for being empty.
    void ExpectInvalidFormat()
    {
        ASSERT_EQ(env.boxes.size(), 1u);
        EXPECT_EQ(env.boxes[0].text, "Invalid Format");
        EXPECT_EQ(env.boxes[0].caption, "DB open fail");
        EXPECT_EQ(env.boxes[0].type, MB_OK | MB_ICONERROR);
        EXPECT_TRUE(env.messages.empty());   // no progress window
        EXPECT_TRUE(CPhonebook::Instance().Items().empty());
        EXPECT_TRUE(CSMS::Instance().Items().empty());
    }

    ImportEnvironment env;
};

TEST_F(AccessImport, ContactsAreCutToThePcLimitsByOrdinal)
{
    const std::string thirty = "Maximilian Alexander Mustermann";   // 31 characters
    // The first row fills the used ordinals and puts text into 5 and 11, which must not turn up in
    // a contact. The second has no name, and the third has texts whose cut falls at or near
    // two-byte characters.
    ImportPc({
        Row({{1, thirty}, {2, "0171 234 567"}, {3, "+49 (30) 1"}, {4, "0302"}, {5, "unused"}, {6, "040-1"},
             {8, "max@example.org"}, {10, "a memo"}, {11, "7"}}),
        Row({{2, "0171"}}),
        Row({{1, "Jürgen Großmannsdörfer"}, {2, std::string(45, '1') + " 2"},
             {8, std::string(48, 'x') + "äöü"}, {10, std::string(49, 'm') + "ü"}}),
    });
    const auto book = env.Pc<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_EQ(book.size(), 3u);
    long type = 0;
    // The limit of 20 leaves exactly "Maximilian Alexander"; the blank after it is the 21st
    // character.
    EXPECT_EQ(book[0]->GetName(), thirty.substr(0, 20));
    EXPECT_EQ(book[0]->GetPhone(&type), "0171234567");   // blanks dropped, never emptied
    EXPECT_EQ(type, CTelephone::kTypeOther);
    // Brackets and blanks go and the plus stays: "+49 (30) 1" becomes "+49301", and the leading
    // plus makes it international.
    EXPECT_EQ(book[0]->GetOffice(&type), "+49301");
    EXPECT_EQ(type, CTelephone::kTypeInternational);
    EXPECT_EQ(book[0]->GetFax(), "0302");
    EXPECT_EQ(book[0]->GetHome(), "0401");
    EXPECT_EQ(book[0]->GetOther(), "");
    EXPECT_EQ(book[0]->GetEmail(), "max@example.org");
    EXPECT_EQ(book[0]->GetMemo(), "a memo");
    EXPECT_EQ(book[0]->GetURL(), "");

    EXPECT_EQ(book[1]->GetName(), env.Text(textid::IDS_NO_NAME));
    // The variable still holds the international type from above, so GetHome has to write to it
    // even when the number is empty.
    book[1]->GetHome(&type);
    EXPECT_EQ(type, CPhonebookItem::kNoType);   // no number, no type

    // With two bytes each for ü and ß this is 19 bytes; the ö would take bytes 20 and 21, so it is
    // dropped whole.
    EXPECT_EQ(book[2]->GetName(), "Jürgen Großmannsd");       // 20 bytes, cut between characters
    EXPECT_EQ(book[2]->GetPhone(), std::string(40, '1'));      // filtered, then cut to 40
    // Unlike the name and the memo, the e-mail is limited in characters: 48 + 2 = 50, although
    // these take 52 bytes.
    EXPECT_EQ(book[2]->GetEmail(), std::string(48, 'x') + "äö");   // 50 characters
    EXPECT_EQ(book[2]->GetMemo(), std::string(49, 'm'));         // 50 bytes hold no "ü" after 49

    // The range is the row count, then comes one position per row, counted from 1, and last the
    // closing of the window.
    EXPECT_EQ(env.messages, (std::vector<Message>{{WM_IEWAIT_SETRANGE, 0, 3}, {WM_IEWAIT_SETPOS, 0, 1},
                                                  {WM_IEWAIT_SETPOS, 0, 2}, {WM_IEWAIT_SETPOS, 0, 3},
                                                  {WM_DESTROY, 0, 0}}));
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, "3 records were imported; 0 could not be saved.");
}

TEST_F(AccessImport, AnEmptyTableShowsARangeOfNoneAndClosesAtOnce)
{
    ImportPc({});
    // The range is sent even for no rows, and the window is still closed although no position was
    // ever reported.
    EXPECT_EQ(env.messages, (std::vector<Message>{{WM_IEWAIT_SETRANGE, 0, 0}, {WM_DESTROY, 0, 0}}));
    EXPECT_TRUE(CPhonebook::Instance().Items().empty());
}

TEST_F(AccessImport, MessagesTakeTheirStatusFromTheWordAndTheirDateUnlessNotSent)
{
    const std::string text200(200, 't');
    // Seven rows give six messages, because DELIVERED is no known status word. From sms[3] on, an
    // index is therefore one lower than that of its row.
    ImportSms({
        Row({{3, "+49 170 55"}, {4, "2005/8/5,9:03:07"}, {5, "read"}, {6, "Hallo"}}),
        Row({{3, "0800"}, {4, "2005/08/05,09:03:07"}, {5, "Not Sent"}, {6, "draft"}}),
        Row({{3, "0800"}, {4, "2005/08/05,09:03:07"}, {5, "NOT SENT"}, {6, "draft with date"}}),
        Row({{3, "0800"}, {4, "2005/8/5,9:03:07"}, {5, "DELIVERED"}, {6, "skipped"}}),
        Row({{3, "0800"}, {4, "2024/2/29,23:59:59"}, {5, "Sent"}, {6, text200}}),
        Row({{4, "2005/8/5"}, {5, "UNREAD"}, {6, "Привет"}}),
        Row({{4, "2005/8/5,9:03:07"}, {5, "all"}}),
    });
    const auto sms = env.Pc<CSMSItem>(CSMS::Instance());
    ASSERT_EQ(sms.size(), 6u);
    // Gives the time a new message starts with, so the check of sms[1] needs no fixed value.
    const CSMSItem fresh(STORAGE_PC);
    long type = 0;
    EXPECT_EQ(sms[0]->GetType(), SMSTYPE_REC_READ);
    EXPECT_EQ(sms[0]->GetTime(), COleDateTime(2005, 8, 5, 9, 3, 7));
    EXPECT_EQ(sms[0]->GetPhone(&type), "+4917055");
    EXPECT_EQ(type, CTelephone::kTypeInternational);
    EXPECT_EQ(sms[0]->GetMessage(), "Hallo");
    // The status word is matched without regard to case, but the exact spelling "Not Sent" also
    // makes the import pass over the date. "NOT SENT" in the next row gives the same type and does
    // take its date.
    EXPECT_EQ(sms[1]->GetType(), SMSTYPE_STO_UNSENT);
    EXPECT_EQ(sms[1]->GetTime(), fresh.GetTime());   // as the new message was built
    EXPECT_EQ(sms[2]->GetType(), SMSTYPE_STO_UNSENT);
    EXPECT_EQ(sms[2]->GetTime(), COleDateTime(2005, 8, 5, 9, 3, 7));
    EXPECT_EQ(sms[3]->GetType(), SMSTYPE_STO_SENT);
    EXPECT_EQ(sms[3]->GetMessage(), text200.substr(0, 160));
    EXPECT_EQ(sms[4]->GetType(), SMSTYPE_REC_UNREAD);
    // A date without a time part makes the time invalid but does not cost the message: its text
    // and type are still stored.
    EXPECT_EQ(sms[4]->GetTime().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(sms[4]->GetMessage(), "Привет");
    EXPECT_EQ(sms[5]->GetType(), SMSTYPE_ALL);

    // The skipped row advances the progress too.
    ASSERT_EQ(env.messages.size(), 9u);
    // One range, seven positions and one close make nine messages. Index 4 is the position of the
    // fourth row, the skipped one.
    EXPECT_EQ(env.messages[4], (Message{WM_IEWAIT_SETPOS, 0, 4}));
    EXPECT_EQ(env.messages[7], (Message{WM_IEWAIT_SETPOS, 0, 7}));
}

TEST_F(AccessImport, ContactsAndMessagesLandInTheLocalStoreFile)
{
    // The store is switched before the imports and reloaded after them, so the checks see what
    // came back from it and not the objects the import made.
    env.UseRealStore();
    ImportPc({Row({{1, "Jürgen"}, {2, "0171 234"}, {8, "j@example.de"}, {10, "Привет"}}), Row({{1, "王小明"}})});
    ImportSms({Row({{3, "0800"}, {4, "2005/8/5,9:03:07"}, {5, "SENT"}, {6, "你好"}})});
    env.ReloadFromStore();
    const auto book = env.Pc<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0]->GetName(), "Jürgen");
    EXPECT_EQ(book[0]->GetPhone(), "0171234");
    EXPECT_EQ(book[0]->GetEmail(), "j@example.de");
    EXPECT_EQ(book[0]->GetMemo(), "Привет");
    EXPECT_EQ(book[1]->GetName(), "王小明");
    const auto sms = env.Pc<CSMSItem>(CSMS::Instance());
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0]->GetMessage(), "你好");
    EXPECT_EQ(sms[0]->GetType(), SMSTYPE_STO_SENT);
    EXPECT_EQ(sms[0]->GetTime(), COleDateTime(2005, 8, 5, 9, 3, 7));
}

TEST(AccessSmsTime, TheSixPartsAreReadBetweenTheirSeparators)
{
    // Leading zeros and blanks around the parts are accepted. Refused are days and hours that do
    // not exist, missing or surplus parts, other separators, letters, and a year too large for a
    // 32-bit integer.
    const struct {
        const char* text;
        bool valid;
        COleDateTime time;
    } cases[] = {
        {"2005/8/5,9:03:07", true, COleDateTime(2005, 8, 5, 9, 3, 7)},
        {"2005/08/05,09:03:07", true, COleDateTime(2005, 8, 5, 9, 3, 7)},
        {" 2005/ 8/5, 9:03:07 ", true, COleDateTime(2005, 8, 5, 9, 3, 7)},
        {"2005/2/30,9:03:07", false, {}},
        {"2005/8/5,25:03:07", false, {}},
        {"2005/8/5", false, {}},
        {"2005/8/5,9:03", false, {}},
        {"2005-8-5,9:03:07", false, {}},
        {"2005/8/5,9:03:07:11", false, {}},
        {"2005/x/5,9:03:07", false, {}},
        {"99999999999/8/5,9:03:07", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        COleDateTime t = accessimport::SmsTimeFromText(c.text);
        EXPECT_EQ(t.GetStatus() == COleDateTime::valid, c.valid) << c.text;
        // The refused cases carry an empty time as a filler, so the value is compared for valid
        // ones alone.
        if (c.valid)
            EXPECT_EQ(t, c.time) << c.text;
    }
}

TEST_F(AccessImport, RefusedRowsAreCountedAndTold)
{
    // The set holds running numbers of the store's add calls, counted from 1, so here the row "A"
    // is refused and "B" is saved.
    env.store.refuse = {1};
    ImportPc({Row({{1, "A"}}), Row({{1, "B"}})});
    ASSERT_EQ(env.Pc<CPhonebookItem>(CPhonebook::Instance()).size(), 1u);
    ASSERT_EQ(env.boxes.size(), 2u);   // the data library's word on the refusal, then the count
    EXPECT_EQ(env.boxes[1].text, "1 records were imported; 1 could not be saved.");

    // Of many refused rows only the first notice is shown; the rest are counted.
    env.boxes.clear();
    env.store.refuse.clear();
    std::vector<std::vector<AccessValue>> rows;
    for (int i = 0; i < 50; ++i) {
        rows.push_back(Row({{1, "Row " + std::to_string(i)}}));
        // The count of adds goes on from the first import, so the 50 rows are marked from adds + 1
        // to adds + 50.
        env.store.refuse.insert(env.store.adds + i + 1);
    }
    ImportPc(rows);
    ASSERT_EQ(env.boxes.size(), 2u);
    // Fifty refusals raise fifty notices; the first was shown, which leaves 49 to be reported
    // here.
    EXPECT_EQ(env.boxes[1].text, "0 records were imported; 50 could not be saved.\n"
                                 "49 further messages about rows that could not be saved were not shown.");
}

TEST_F(AccessImport, ATableNarrowerThanItsLayoutIsRefused)
{
    CAccessTable table;
    std::vector<AccessColumn> columns = test::PcColumns();
    // Takes away just the eleventh column. The name is still in place, yet the table is refused as
    // a whole and not read as far as it goes.
    columns.resize(10);
    table.Fill("pc", columns, {Row({{1, "A"}})});
    accessimport::ImportTable(table, 0, env.progress.GetSafeHwnd());
    ExpectInvalidFormat();
}

TEST_F(AccessImport, AFileThatIsNoneOfTheLayoutIsInvalidFormat)
{
    // May be null when the variable is not set; the two cases that need the file then get an empty
    // path and are skipped instead of failing.
    const char* fruit = std::getenv("QUILLON_FRUIT_MDB");
    const std::string foreign = env.File("notes.mdb", "Standard Jet DB? no, a text file\n");
    const struct {
        const char* what;
        std::string path;
        int category;
    } cases[] = {
        {"a file that is not an Access file", foreign, 0},
        {"a missing file", env.dir / "missing.mdb", 1},
        {"an Access file without the table pc", fruit ? fruit : "", 0},
        {"an Access file without the table SMS", fruit ? fruit : "", 1},
    };
    for (const auto& c : cases) {
        if (c.path.empty()) {
            std::cout << "skipped (npm is not installed, so fruit.mdb is missing): " << c.what << "\n";
            continue;
        }
        SCOPED_TRACE(c.what);
        // The environment serves the whole loop and ExpectInvalidFormat wants exactly one box, so
        // the boxes of the previous case have to go.
        env.boxes.clear();
        env.controller.GSM2mdbImport(c.path, c.category);
        ExpectInvalidFormat();
    }
}

} // namespace
