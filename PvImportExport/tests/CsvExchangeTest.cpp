// The CSV export and import of the phonebook and the messages through real
// files, with the collections and their PC side behind them.
#include "ImportFixture.h"

#include "Platform/Win/CodePage.h"
#include "Resources/TextIds.h"

#include <filesystem>

namespace {

using test::Box;
using test::ImportEnvironment;
using test::Message;
using test::TempDir;

// The header rows as exported under the environment's default language; the German test below
// meets other titles. Comparisons are byte for byte, so the quotes and the CRLF belong to the
// expectation.
constexpr const char* kPhonebookHeader =
    "\"Name\",\"Phone No.\",\"Home Tel.\",\"Office Tel.\",\"Fax No\",\"Other Tel.\",\"E-Mail\",\"URL\",\"Memo\"\r\n";
constexpr const char* kSmsHeader = "\"Name\",\"Phone No.\",\"Date\",\"Message\",\"Type\"\r\n";

// Makes a PC entry that is not stored yet. The caller owns it and can set more fields before
// handing it over with env.Add or CPvItem::Save.
std::unique_ptr<CPhonebookItem> Entry(const std::string& name, const std::string& mobile)
{
    auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
    e->SetName(name);
    e->SetPhone(mobile, -1);
    return e;
}

// The underscore keeps the function apart from test::Message, the recorded window message that
// this file also uses.
std::unique_ptr<CSMSItem> Message_(const std::string& text, const std::string& number, SMSTYPE type,
                                   const COleDateTime& time)
{
    auto m = std::make_unique<CSMSItem>(STORAGE_PC);
    m->SetMessage(text);
    m->SetPhone(number, -1);
    m->SetType(type);
    m->SetTime(time);
    return m;
}

// Null and Invalid give the two times without a value, which the export writes differently: null
// as an empty cell, invalid as a text of -1 parts.
COleDateTime Null()
{
    COleDateTime t;
    t.SetStatus(COleDateTime::null);
    return t;
}

COleDateTime Invalid()
{
    COleDateTime t;
    t.SetStatus(COleDateTime::invalid);
    return t;
}

// Every field the CSV file carries, for comparing entries.
std::vector<std::string> Fields(const CPhonebookItem& e)
{
    // The getters write the types while the list below is being built. A braced list is evaluated
    // from left to right, so types[0] and types[1] are set before std::to_string reads them; in an
    // ordinary argument list that order would not be guaranteed.
    long types[5];
    return {e.GetName(), e.GetPhone(&types[0]), e.GetHome(&types[1]), e.GetOffice(&types[2]), e.GetFax(&types[3]),
            e.GetOther(&types[4]), e.GetEmail(), e.GetURL(), e.GetMemo(), std::to_string(types[0]),
            std::to_string(types[1])};
}

// Compares field by field so that a failure names the entry and the column. The sizes are asserted
// first, because back is indexed by the positions of book.
void ExpectSameEntries(const std::vector<std::vector<std::string>>& back,
                       const std::vector<std::vector<std::string>>& book)
{
    ASSERT_EQ(back.size(), book.size());
    for (size_t i = 0; i < book.size(); ++i) {
        for (size_t f = 0; f < book[i].size(); ++f)
            EXPECT_EQ(back[i][f], book[i][f]) << "entry " << i << ", field " << f;
    }
}

class CsvExchange : public ::testing::Test {
protected:
    ImportEnvironment env;
};

TEST_F(CsvExchange, PhonebookFileHoldsTheHeaderAndOneQuotedRowPerEntry)
{
    // The quotes inside the name have to be doubled in the file, and the line feed in the memo
    // below has to become CRLF, while its comma is held by the quotes around the cell.
    auto a = Entry("Anna \"Nan\" Berg", "+491701234");
    a->SetHome("0401", -1);
    a->SetEmail("anna@example.org");
    a->SetMemo("line one\nline two, more");
    env.Add(std::move(a));
    auto b = Entry("Ben", "0171");
    // Fax, other and office are set in another order than the columns have, so a swap would show:
    // the file must give office 0304, fax 0302, other 0303.
    b->SetFax("0302", -1);
    b->SetOther("0303", -1);
    b->SetOffice("0304", -1);
    b->SetURL("https://example.org/?a=1,b=2");
    env.Add(std::move(b));

    const std::string path = env.dir / "book.csv";
    env.Export(IECATEGORY_PHONEBOOK, path);
    EXPECT_TRUE(env.boxes.empty());
    EXPECT_EQ(TempDir::readFile(path),
              std::string(kPhonebookHeader) +
                  "\"Anna \"\"Nan\"\" Berg\",\"+491701234\",\"0401\",\"\",\"\",\"\",\"anna@example.org\",\"\","
                  "\"line one\r\nline two, more\"\r\n"
                  "\"Ben\",\"0171\",\"\",\"0304\",\"0302\",\"0303\",\"\",\"https://example.org/?a=1,b=2\",\"\"\r\n");
    // Besides the folders of the environment just the export itself may be there, which shows that
    // no temporary file was left behind.
    EXPECT_EQ(test::FilesIn(env.dir.path()), (std::set<std::string>{"book.csv", "config", "data"}));
}

TEST_F(CsvExchange, NothingToExportWritesTheHeaderAloneAndSaysSo)
{
    const std::string path = env.dir / "empty.csv";
    env.Export(IECATEGORY_SMS, path);
    EXPECT_EQ(TempDir::readFile(path), kSmsHeader);
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, env.Text(textid::IDS_NO_PHONEBOOK_TO_EXPORT));
}

TEST_F(CsvExchange, AFileThatCannotBeWrittenIsToldAndLeavesTheOldOneAndNoPart)
{
    // With an entry present the one box expected below can come from the failed file alone and not
    // from the notice that there is nothing to export.
    env.Add(Entry("Anna", "0171"));
    env.Export(IECATEGORY_PHONEBOOK, env.dir / "missing-folder" / "book.csv");
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, env.Text(textid::IDS_IE_FILE_NOT_CREATED));
    // The export does not create a folder that is missing from the path.
    EXPECT_FALSE(std::filesystem::exists(env.dir / "missing-folder"));

    // A folder in the file's place cannot be replaced: it stays, and no
    // temporary file is left beside it.
    std::filesystem::create_directory(env.dir / "taken.csv");
    env.boxes.clear();
    env.Export(IECATEGORY_PHONEBOOK, env.dir / "taken.csv");
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, env.Text(textid::IDS_IE_FILE_NOT_CREATED));
    EXPECT_TRUE(std::filesystem::is_directory(env.dir / "taken.csv"));
    EXPECT_EQ(test::FilesIn(env.dir.path()), (std::set<std::string>{"taken.csv", "config", "data"}));
}

TEST_F(CsvExchange, MessageRowsCarryTheNameOfTheNumberTheTimeAndTheFoldedType)
{
    // The export looks up the name by number, so this entry supplies "Clara" for the messages
    // below; 0800 has no entry and gets an empty name.
    env.Add(Entry("Clara", "+4917055"));
    const COleDateTime at(2005, 8, 5, 9, 3, 41);
    // The received and stored types share their codes with the PRO types: 0 unread, 1 read, 2
    // unsent, 3 sent, and 4 stands for SMSTYPE_ALL. A value outside the enumeration, here 9, gives
    // an empty cell. Times are written to the minute, so 9:03:41 becomes 09-03 and the seconds are
    // lost.
    const struct {
        SMSTYPE type;
        COleDateTime time;
        const char* typeCell;
        const char* timeCell;
    } cases[] = {
        {SMSTYPE_REC_UNREAD, at, "0", "2005-08-05-09-03"},
        {SMSTYPE_PRO_UNREAD, at, "0", "2005-08-05-09-03"},
        {SMSTYPE_REC_READ, COleDateTime(2024, 12, 31, 23, 59, 0), "1", "2024-12-31-23-59"},
        {SMSTYPE_PRO_READ, Null(), "1", ""},
        {SMSTYPE_STO_UNSENT, Invalid(), "2", "  -1--1--1 -1:-1"},
        {SMSTYPE_PRO_UNSENT, at, "2", "2005-08-05-09-03"},
        {SMSTYPE_STO_SENT, at, "3", "2005-08-05-09-03"},
        {SMSTYPE_PRO_SENT, at, "3", "2005-08-05-09-03"},
        {SMSTYPE_ALL, at, "4", "2005-08-05-09-03"},
        {static_cast<SMSTYPE>(9), at, "", "2005-08-05-09-03"},
    };
    std::string expected = kSmsHeader;
    for (const auto& c : cases) {
        // The file and the expected text grow in the same order, since the export writes the
        // messages in the order they were added.
        env.Add(Message_("hi", "+4917055", c.type, c.time));
        expected += std::string("\"Clara\",\"+4917055\",\"") + c.timeCell + "\",\"hi\",\"" + c.typeCell + "\"\r\n";
    }
    env.Add(Message_("who?", "0800", SMSTYPE_REC_READ, at));
    expected += "\"\",\"0800\",\"2005-08-05-09-03\",\"who?\",\"1\"\r\n";
    const std::string path = env.dir / "sms.csv";
    env.Export(IECATEGORY_SMS, path);
    EXPECT_EQ(TempDir::readFile(path), expected);
}

TEST_F(CsvExchange, PhonebookColumnsAreFoundByEitherTableOfNamesAndTheRestIgnored)
{
    // The titles mix two spellings, such as "Home Tel1" beside "Other Tel.", differ in case and
    // stand in another order than in an exported file. "Company" belongs to no field and must be
    // passed over without shifting the others.
    const std::string path = env.File("other.csv",
        "Company,PhoneNumber,name,Home Tel1,Office_Tel1,faxno,Email1,Other Tel.\r\n"
        "Acme,0171 234 567,Dora,(040) 12-34,+49 30 1,0302,dora@example.org,p123\r\n"
        "Bolt,,Emil,,,,,\r\n");
    CIECSV& csv = env.Import(IECATEGORY_PHONEBOOK, path);
    // Positions count from 0 in the file's own order, so "name" as the third title is at 2; a
    // field without a column has -1.
    EXPECT_EQ(csv.GetColumnPosition(CIECSV::ColName), 2);
    EXPECT_EQ(csv.GetColumnPosition(CIECSV::ColURL), -1);
    const auto book = env.Pc<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_EQ(book.size(), 2u);
    long type = 0;
    EXPECT_EQ(book[0]->GetName(), "Dora");
    // Numbers are reduced to dial characters on the way in: the blanks go here, and "(040) 12-34"
    // becomes "0401234" below.
    EXPECT_EQ(book[0]->GetPhone(&type), "0171234567");
    EXPECT_EQ(type, CTelephone::kTypeOther);
    EXPECT_EQ(book[0]->GetHome(), "0401234");
    EXPECT_EQ(book[0]->GetOffice(&type), "+49301");
    EXPECT_EQ(type, CTelephone::kTypeInternational);
    EXPECT_EQ(book[0]->GetFax(), "0302");
    // The letter p is kept as a dial character and turned into a capital.
    EXPECT_EQ(book[0]->GetOther(), "P123");
    EXPECT_EQ(book[0]->GetEmail(), "dora@example.org");
    EXPECT_EQ(book[1]->GetName(), "Emil");
    EXPECT_EQ(book[1]->GetPhone(), "");

    // As in the Access import there is a range and one position per row, but the window is closed
    // by an IDOK command instead of WM_DESTROY.
    EXPECT_EQ(env.messages, (std::vector<Message>{{WM_IEWAIT_SETRANGE, 0, 2},
                                                  {WM_IEWAIT_SETPOS, 0, 1},
                                                  {WM_IEWAIT_SETPOS, 0, 2},
                                                  {WM_COMMAND, IDOK, 0}}));
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, "2 records were imported; 0 could not be saved.");
    EXPECT_EQ(csv.GetRowCount(), 0);   // the rows are used up
}

TEST_F(CsvExchange, TheFlagsSayWhatTheWizardTellsTheUser)
{
    // Each case gives the file's bytes, the flags expected, the rows kept and the boxes shown. A
    // header counts as mapped only once its line has ended, whereas a last data row may lack its
    // line end. A row of another width stops the reading: "A" before it is kept, but "C" after it
    // is not, so one row remains. An empty title refuses the file with a box and leaves no rows.
    const struct {
        const char* what;
        std::string bytes;
        bool mapped, noData, width;
        int rows;
        std::vector<unsigned> boxes;
    } cases[] = {
        {"two rows", "Name,Memo\r\nA,x\r\nB,y\r\n", true, false, false, 2, {}},
        {"the empty file", "", false, true, false, 0, {}},
        {"a header without a line end", "\"Name\",\"Memo\"", false, true, false, 0, {}},
        {"header only", "Name,Memo\r\n", true, true, false, 0, {}},
        {"the only row without its line end", "Name,Memo\r\nA,x", true, false, false, 0, {}},
        {"no column of the kind", "Company,Town\r\nAcme,Kiel\r\n", false, false, false, 0, {}},
        {"a row of another width", "Name,Memo\r\nA,x\r\nB\r\nC,z\r\n", true, false, true, 1, {}},
        {"an empty title", "\"Name\",\"\",\"Memo\"\r\nA,,x\r\n", false, false, false, 0,
         {textid::IDS_IE_EMPTY_HEADER_TITLE}},
    };
    for (const auto& c : cases) {
        env.boxes.clear();
        // With false as the last argument the file is read but its rows are not imported, so they
        // can still be counted here; after a full import the count is 0.
        CIECSV& csv = env.Import(IECATEGORY_PHONEBOOK, env.File("flags.csv", c.bytes), false);
        EXPECT_EQ(csv.IsMapped(), c.mapped) << c.what;
        EXPECT_EQ(csv.IsNoData(), c.noData) << c.what;
        EXPECT_EQ(csv.IsWidthError(), c.width) << c.what;
        EXPECT_EQ(csv.GetRowCount(), c.rows) << c.what;
        std::vector<std::string> texts, wanted;
        // Boxes are compared by text, so a case with an empty list also proves that reading the
        // file stayed silent.
        for (const Box& b : env.boxes)
            texts.push_back(b.text);
        for (unsigned id : c.boxes)
            wanted.push_back(env.Text(id));
        EXPECT_EQ(texts, wanted) << c.what;
    }
}

TEST_F(CsvExchange, AFileThatCannotBeReadIsToldOnce)
{
    // Unlike the empty file in the table above, which sets a flag without any box, a missing file
    // is reported to the user at once.
    CIECSV& csv = env.Import(IECATEGORY_PHONEBOOK, env.dir / "nowhere.csv", false);
    EXPECT_TRUE(csv.IsUnreadable());
    EXPECT_FALSE(csv.IsMapped());
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, env.Text(textid::IDS_IE_FILE_NOT_READ));
}

TEST_F(CsvExchange, MessageCellsGiveTimeTypeNumberAndText)
{
    // An empty date cell is given the time of the import. Two clock readings around the import
    // bracket that time, because the exact value cannot be known.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    const std::string path = env.File("sms.csv",
        "Name,Phone No.,Date,Message,Type\r\n"
        "Nobody,+49 170 55,,now,0\r\n"
        "Nobody,0800,2005-08-05,midnight,1\r\n"
        "Nobody,0800,2005-08-05-09-03,sent,3\r\n"
        "Nobody,0800,  -1--1--1 -1:-1,none,4\r\n"
        "Nobody,0800,2005-08-05-09-03,odd type,7\r\n"
        "Nobody,0800,2005-08-05-09-03,type 2,2\r\n");
    env.Import(IECATEGORY_SMS, path);
    const COleDateTime after = COleDateTime::GetCurrentTime();
    const auto sms = env.Pc<CSMSItem>(CSMS::Instance());
    ASSERT_EQ(sms.size(), 6u);
    long type = 0;
    EXPECT_EQ(sms[0]->GetPhone(&type), "+4917055");
    EXPECT_EQ(type, CTelephone::kTypeInternational);
    // Written as two negated comparisons, so a time equal to either end passes too. It also
    // follows that a null time does not survive a round trip: it is exported as an empty cell and
    // comes back as the time of the import.
    EXPECT_FALSE(sms[0]->GetTime() < before);
    EXPECT_FALSE(after < sms[0]->GetTime());
    EXPECT_EQ(sms[0]->GetType(), SMSTYPE_REC_UNREAD);
    // A date without hour and minute is accepted and means midnight.
    EXPECT_EQ(sms[1]->GetTime(), COleDateTime(2005, 8, 5, 0, 0, 0));
    EXPECT_EQ(sms[1]->GetType(), SMSTYPE_REC_READ);
    EXPECT_EQ(sms[2]->GetTime(), COleDateTime(2005, 8, 5, 9, 3, 0));
    EXPECT_EQ(sms[2]->GetType(), SMSTYPE_STO_SENT);
    // The text is what the export writes for an invalid time, and it comes back as invalid, not as
    // the current time.
    EXPECT_EQ(sms[3]->GetTime().GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(sms[3]->GetType(), SMSTYPE_ALL);
    EXPECT_EQ(sms[4]->GetType(), CSMSItem::kNewType);   // no code of the file: the new message's own
    EXPECT_EQ(sms[5]->GetType(), SMSTYPE_STO_UNSENT);
    EXPECT_EQ(sms[4]->GetMessage(), "odd type");
}

TEST_F(CsvExchange, RowsTheStoreRefusesAreCountedAndTold)
{
    // Refuses the second add, the row "B". The run goes on after it, so "C" is still saved.
    env.store.refuse = {2};
    env.Import(IECATEGORY_PHONEBOOK, env.File("three.csv", "Name\r\nA\r\nB\r\nC\r\n"));
    const auto book = env.Pc<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0]->GetName(), "A");
    EXPECT_EQ(book[1]->GetName(), "C");
    // The tally stays readable after the run has ended and agrees with the count shown in the box.
    EXPECT_EQ(env.controller.GetCSV().GetLastTally().saved, 2);
    EXPECT_EQ(env.controller.GetCSV().GetLastTally().failed, 1);
    // The data library tells why the store refused the row; the count comes last.
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(env.boxes[1].text, "2 records were imported; 1 could not be saved.");
    EXPECT_EQ(env.boxes[1].type, MB_OK | MB_ICONWARNING);
}

TEST_F(CsvExchange, ManyRefusedRowsShowTheFirstNoticeAndCountTheRestAtTheEnd)
{
    std::string file = "Name\r\n";
    // Two of three rows are refused, so the multiples of 3 are saved: 100 of 300. Row numbers can
    // serve as add numbers because the store is new in this test.
    for (int i = 1; i <= 300; ++i) {
        file += "Row " + std::to_string(i) + "\r\n";
        if (i % 3 != 0)
            env.store.refuse.insert(i);
    }
    env.Import(IECATEGORY_PHONEBOOK, env.File("bad.csv", file));
    EXPECT_EQ(env.Pc<CPhonebookItem>(CPhonebook::Instance()).size(), 100u);
    EXPECT_EQ(env.controller.GetCSV().GetLastTally().failed, 200);
    ASSERT_EQ(env.boxes.size(), 2u);
    EXPECT_EQ(env.boxes[0].text, "The local store could not save the change.");
    // Of 200 notices one was shown, so 199 are reported as held back.
    EXPECT_EQ(env.boxes[1].text, "100 records were imported; 200 could not be saved.\n"
                                 "199 further messages about rows that could not be saved were not shown.");
    EXPECT_EQ(env.boxes[1].type, MB_OK | MB_ICONWARNING);

    // The next run starts afresh, and outside an import every notice is shown.
    env.boxes.clear();
    // The store goes on counting its adds between runs, so the next one is adds + 1 and not 1.
    env.store.refuse = {env.store.adds + 1};
    env.Import(IECATEGORY_PHONEBOOK, env.File("one.csv", "Name\r\nX\r\n"));
    ASSERT_EQ(env.boxes.size(), 2u);
    // With a single refusal its notice is shown and nothing is held back, so the second line of
    // the text is missing.
    EXPECT_EQ(env.boxes[1].text, "0 records were imported; 1 could not be saved.");
    env.boxes.clear();
    // Two saves by hand outside an import must give two boxes; a suppression left on from the run
    // before would show fewer here.
    env.store.refuse = {env.store.adds + 1, env.store.adds + 2};
    for (int i = 0; i < 2; ++i) {
        auto e = Entry("by hand", "0171");
        EXPECT_FALSE(CPvItem::Save(e));
    }
    EXPECT_EQ(env.boxes.size(), 2u);
}

TEST_F(CsvExchange, ImportedEntriesTakeTheLowestFreeIdentifiers)
{
    // Leaves 3 as a gap below the highest identifier in use, which the import is expected to fill
    // first.
    for (long id : {1, 2, 4}) {
        auto e = Entry("old " + std::to_string(id), "0171");
        ASSERT_TRUE(e->SetID(id));
        env.Add(std::move(e));
    }
    // The three entries above were adds 1 to 3, so "A" is the fourth add and "B" the fifth.
    env.store.refuse = {5};   // the second row
    env.Import(IECATEGORY_PHONEBOOK, env.File("ids.csv", "Name\r\nA\r\nB\r\nC\r\nD\r\n"));
    std::vector<std::pair<std::string, long>> ids;
    for (const CPhonebookItem* e : env.Pc<CPhonebookItem>(CPhonebook::Instance()))
        ids.emplace_back(e->GetName(), e->PeekID());
    // A takes the gap at 3. B would have been 5, but its refusal leaves that number free, so C
    // gets 5 and D gets 6. The old entries keep both their identifiers and their places in front.
    EXPECT_EQ(ids, (std::vector<std::pair<std::string, long>>{
                       {"old 1", 1}, {"old 2", 2}, {"old 4", 4}, {"A", 3}, {"C", 5}, {"D", 6}}));
}

// Entries with German, Russian and Chinese texts, and every number field.
void AddWorldEntries(ImportEnvironment& env)
{
    // This entry fills all nine columns, with an international and a national number, the dial
    // characters * and #, and letters outside ASCII in the e-mail and the URL.
    auto a = Entry("Jürgen Groß", "+491701234567");
    a->SetHome("040 1", -1);
    a->SetOffice("+49402", -1);
    a->SetFax("0403", -1);
    a->SetOther("*21#", -1);
    a->SetEmail("jürgen@example.de");
    a->SetURL("https://example.de/grüße");
    // Comma, quotes and line break in one text test the quoting both ways: the break is CRLF in
    // the file and has to come back as a plain line feed.
    a->SetMemo("Grüße, \"Jürgen\"\nzweite Zeile");
    env.Add(std::move(a));
    auto b = Entry("Александр Пушкин", "+74951234567");
    b->SetMemo("Привет, мир");
    env.Add(std::move(b));
    auto c = Entry("王小明", "+8613800138000");
    c->SetEmail("wang@example.cn");
    c->SetMemo("你好，世界");
    env.Add(std::move(c));
}

TEST_F(CsvExchange, PhonebookAndMessagesComeBackTheSameThroughTheirFiles)
{
    AddWorldEntries(env);
    // This message cannot come back unchanged: the PRO type shares its code with the received one,
    // and the 41 seconds are not written.
    env.Add(Message_("Grüße aus Köln", "+491701234567", SMSTYPE_PRO_UNREAD, COleDateTime(2005, 8, 5, 9, 3, 41)));
    env.Add(Message_("Привет, \"друг\"\nкак дела?", "+74951234567", SMSTYPE_STO_SENT, COleDateTime(2024, 2, 29, 23, 59, 0)));
    env.Add(Message_("你好", "10086", SMSTYPE_ALL, Invalid()));
    // The fields are copied out before the reset, because the collections then hold other objects
    // and pointers to the old ones could not be used.
    std::vector<std::vector<std::string>> book;
    for (const CPhonebookItem* e : env.Pc<CPhonebookItem>(CPhonebook::Instance()))
        book.push_back(Fields(*e));
    struct Sms {
        std::string text, number;
        SMSTYPE type;
        COleDateTime time;
    };
    std::vector<Sms> sms;
    for (const CSMSItem* m : env.Pc<CSMSItem>(CSMS::Instance()))
        sms.push_back({m->GetMessage(), m->GetPhone(), m->GetType(), m->GetTime()});

    const std::string bookPath = env.dir / "book.csv", smsPath = env.dir / "sms.csv";
    env.Export(IECATEGORY_PHONEBOOK, bookPath);
    env.Export(IECATEGORY_SMS, smsPath);
    // Empties the collections between export and import, so whatever is compared below has come
    // from the two files.
    ImportEnvironment::Reset();
    env.Import(IECATEGORY_PHONEBOOK, bookPath);
    env.Import(IECATEGORY_SMS, smsPath);

    std::vector<std::vector<std::string>> bookBack;
    for (const CPhonebookItem* e : env.Pc<CPhonebookItem>(CPhonebook::Instance()))
        bookBack.push_back(Fields(*e));
    ExpectSameEntries(bookBack, book);
    const auto back = env.Pc<CSMSItem>(CSMS::Instance());
    ASSERT_EQ(back.size(), sms.size());
    // What the files can give back: the first type folded to the received one and the first time
    // cut to the full minute, while the other two messages return as they were.
    const SMSTYPE folded[] = {SMSTYPE_REC_UNREAD, SMSTYPE_STO_SENT, SMSTYPE_ALL};
    const COleDateTime times[] = {COleDateTime(2005, 8, 5, 9, 3, 0), COleDateTime(2024, 2, 29, 23, 59, 0), Invalid()};
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i]->GetMessage(), sms[i].text) << i;
        EXPECT_EQ(back[i]->GetPhone(), sms[i].number) << i;
        EXPECT_EQ(back[i]->GetType(), folded[i]) << i;
        // The status is compared for each message but the value just for valid times, since an
        // invalid time has no date to compare.
        EXPECT_EQ(back[i]->GetTime().GetStatus(), times[i].GetStatus()) << i;
        if (times[i].GetStatus() == COleDateTime::valid)
            EXPECT_EQ(back[i]->GetTime(), times[i]) << i;
    }
}

TEST(CsvExchangeGerman, APhonebookExportedUnderAnotherLanguageImportsBack)
{
    // The language is chosen when the environment is built, so this test makes its own instead of
    // using the fixture.
    ImportEnvironment env(IE_GERMAN_PATH);
    AddWorldEntries(env);
    std::vector<std::vector<std::string>> book;
    for (const CPhonebookItem* e : env.Pc<CPhonebookItem>(CPhonebook::Instance()))
        book.push_back(Fields(*e));
    const std::string path = env.dir / "telefonbuch.csv";
    env.Export(IECATEGORY_PHONEBOOK, path);
    // Forty bytes reach into the third title, enough to show that the header follows the language.
    EXPECT_EQ(TempDir::readFile(path).substr(0, 40), "\"Vorname Nachname\",\"Mobiltelefon\",\"Priva");
    ImportEnvironment::Reset();
    CIECSV& csv = env.Import(IECATEGORY_PHONEBOOK, path);
    // The memo is the ninth column, counted from 0, so the German titles were recognised again and
    // mapped in order.
    EXPECT_EQ(csv.GetColumnPosition(CIECSV::ColMemo), 8);
    std::vector<std::vector<std::string>> back;
    for (const CPhonebookItem* e : env.Pc<CPhonebookItem>(CPhonebook::Instance()))
        back.push_back(Fields(*e));
    ExpectSameEntries(back, book);
    ASSERT_FALSE(env.boxes.empty());
    // The count is the last box of the run, and it too appears in German.
    EXPECT_EQ(env.boxes.back().text, "3 Einträge übernommen, 0 nicht gespeichert.");
}

TEST_F(CsvExchange, TextsGoThroughTheLocalesCharacterSet)
{
    // Under a Latin-1 locale the file holds Latin-1 bytes and reads back as
    // UTF-8; what the set cannot hold is a question mark.
    codepage::SetAnsiCodeSetForTesting("ISO-8859-1");
    env.Add(Entry("Jürgen Пушкин", "0171"));
    const std::string path = env.dir / "latin1.csv";
    env.Export(IECATEGORY_PHONEBOOK, path);
    // The ü is the single byte FC, and the six Cyrillic letters of the surname become six question
    // marks, one per character and not one per UTF-8 byte.
    EXPECT_NE(TempDir::readFile(path).find("\"J\xFCrgen ??????\""), std::string::npos);
    ImportEnvironment::Reset();
    env.Import(IECATEGORY_PHONEBOOK, path);
    // Stands before the assertions on purpose: a failed ASSERT leaves the test at once, and a call
    // further down would then be skipped, with Latin-1 still set for the tests that follow.
    codepage::SetAnsiCodeSetForTesting("");
    const auto book = env.Pc<CPhonebookItem>(CPhonebook::Instance());
    ASSERT_EQ(book.size(), 1u);
    // The ü is restored by the conversion back, but the question marks stay, because the file no
    // longer holds the letters.
    EXPECT_EQ(book[0]->GetName(), "Jürgen ??????");
}

} // namespace
