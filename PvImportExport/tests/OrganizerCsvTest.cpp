// The organizer's four kinds through their CSV files, and every kind's round
// trip through real files into an empty local store on a real file.
#include "ImportFixture.h"

#include "Resources/TextIds.h"

#include <filesystem>

namespace {

using test::ImportEnvironment;
using test::TempDir;
using test::Invalid;
using test::PcFields;

// Builds a schedule or anniversary item. T needs a constructor taking the store and the five
// setters used here. The caller owns the result until it is moved into env.Add. The dates are
// passed on unchecked, so Invalid() can stand for an item without a date.
template <typename T>
std::unique_ptr<T> Dated(const std::string& subject, const COleDateTime& date, bool alarm,
                         const COleDateTime& alarmTime, const std::string& memo)
{
    auto item = std::make_unique<T>(STORAGE_PC);
    item->SetSubject(subject);
    item->SetDate(date);
    item->SetAlarmFlag(alarm);
    item->SetAlarmTime(alarmTime);
    item->SetMemo(memo);
    return item;
}

// The date serves as the alarm time too, so the Date and Alarm time columns of an exported call
// read the same.
std::unique_ptr<CReservedCallItem> Call(const std::string& name, const std::string& number, const COleDateTime& date)
{
    auto item = std::make_unique<CReservedCallItem>(STORAGE_PC);
    item->SetName(name);
    item->SetPhone(number);
    item->SetDate(date);
    item->SetAlarmFlag(true);
    item->SetAlarmTime(date);
    item->SetMemo("call back");
    return item;
}

// One flag drives four fields, two directly and two inverted: true gives enabled, not done, due
// date set and alarm off; false gives the reverse. One call with each value thus covers both texts
// of these columns, and a mix-up of Enabled with Done would show.
std::unique_ptr<CToDoListItem> ToDo(const std::string& subject, TODOLEVEL level, bool flags)
{
    auto item = std::make_unique<CToDoListItem>(STORAGE_PC);
    item->SetSubject(subject);
    item->SetLevel(level);
    item->SetEnable(flags);
    item->SetState(!flags);
    item->SetUntilDateState(flags);
    item->SetAlarmFlag(!flags);
    // The three dates differ in day, hour and minute, so swapped columns cannot go unseen. In the
    // file they stand under Date, Done date and Alarm time in this order: the until date, 11:05,
    // is what the Alarm time column holds.
    item->SetWriteDate(COleDateTime(2005, 8, 5, 9, 3, 0));
    item->SetDoneDate(COleDateTime(2005, 8, 6, 10, 4, 0));
    item->SetUntilDate(COleDateTime(2005, 8, 7, 11, 5, 0));
    item->SetMemo("memo of " + subject);
    return item;
}

class OrganizerCsv : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so each gets its own env. The collections
    // behind Instance() are singletons and live on beyond it.
    ImportEnvironment env;
};

// All four kinds are filled before the first export, so a row that slips into another kind's file
// breaks the comparison.
TEST_F(OrganizerCsv, EachKindsFileHoldsItsColumnsInOrder)
{
    // The 41 seconds are there to be lost: the file's dates end at the minute, and single digits
    // are padded with a blank, giving "2005- 8- 5  9: 3".
    const COleDateTime at(2005, 8, 5, 9, 3, 41);
    // Comma, quotes and line break test the quoting. Inside the quoted field each quote is doubled
    // and the lone \n becomes \r\n.
    env.Add(Dated<CScheduleItem>("Meeting, \"big\"", at, true, COleDateTime(2005, 8, 5, 8, 45, 0), "Raum 2\nBau B"));
    // An invalid date is written with -1 for each part, padded like a real one: the year takes
    // four places, the others two, which gives "  -1--1--1 -1:-1".
    env.Add(Dated<CScheduleItem>("no date", Invalid(), false, Invalid(), ""));
    env.Add(Dated<CAnniversaryItem>("Geburtstag", COleDateTime(1970, 12, 24, 0, 0, 0), false, at, "Кузина"));
    env.Add(Call("王小明", "+8613800138000", at));
    env.Add(ToDo("Steuer", TODOLEVEL_2, true));
    env.Add(ToDo("Auto", TODOLEVEL_3, false));

    // Whole files are compared, so header, column order, quoting and line ends all count. Rows
    // stand in the order the items were added, and the first column is the number of the kind, 1
    // to 4.
    const struct {
        int category;
        std::string file;
    } cases[] = {
        {IECATEGORY_SCHEDULE,
         "\"Type\",\"Date\",\"Alarm time\",\"Subject\",\"Alarm\",\"Memo\"\r\n"
         "\"1\",\"2005- 8- 5  9: 3\",\"2005- 8- 5  8:45\",\"Meeting, \"\"big\"\"\",\"1\",\"Raum 2\r\nBau B\"\r\n"
         "\"1\",\"  -1--1--1 -1:-1\",\"  -1--1--1 -1:-1\",\"no date\",\"0\",\"\"\r\n"},
        {IECATEGORY_ANNIVERSARY,
         "\"Type\",\"Date\",\"Alarm time\",\"Subject\",\"Alarm\",\"Memo\"\r\n"
         "\"2\",\"1970-12-24  0: 0\",\"2005- 8- 5  9: 3\",\"Geburtstag\",\"0\",\"Кузина\"\r\n"},
        {IECATEGORY_RESERVEDCALL,
         "\"Type\",\"Date\",\"Alarm time\",\"Subject\",\"Phone No.\",\"Alarm\",\"Memo\"\r\n"
         "\"3\",\"2005- 8- 5  9: 3\",\"2005- 8- 5  9: 3\",\"王小明\",\"+8613800138000\",\"1\",\"call back\"\r\n"},
        {IECATEGORY_TODO,
         "\"Type\",\"Enabled\",\"Done\",\"Priority\",\"Due date set\",\"Date\",\"Done date\",\"Alarm time\","
         "\"Subject\",\"Alarm\",\"Memo\"\r\n"
         "\"4\",\"Enabled\",\"Not done\",\"High\",\"Yes\",\"2005- 8- 5  9: 3\",\"2005- 8- 6 10: 4\","
         "\"2005- 8- 7 11: 5\",\"Steuer\",\"0\",\"memo of Steuer\"\r\n"
         "\"4\",\"Disabled\",\"Done\",\"Normal\",\"No\",\"2005- 8- 5  9: 3\",\"2005- 8- 6 10: 4\","
         "\"2005- 8- 7 11: 5\",\"Auto\",\"1\",\"memo of Auto\"\r\n"},
    };
    for (const auto& c : cases) {
        const std::string path = env.dir / ("kind" + std::to_string(c.category) + ".csv");
        env.Export(c.category, path);
        EXPECT_EQ(TempDir::readFile(path), c.file) << c.category;
    }
    EXPECT_TRUE(env.boxes.empty());
}

// Two cases of nothing to export: here another kind still has an item, so the file gets its header
// and no box appears. After the Reset below no kind has any, and the user is told.
TEST_F(OrganizerCsv, AKindWithNoItemsAmongOthersGivesTheHeaderWithoutAWord)
{
    env.Add(Dated<CScheduleItem>("only a schedule", COleDateTime(2005, 8, 5, 9, 3, 0), false, Invalid(), ""));
    const std::string path = env.dir / "anniversaries.csv";
    env.Export(IECATEGORY_ANNIVERSARY, path);
    EXPECT_EQ(TempDir::readFile(path), "\"Type\",\"Date\",\"Alarm time\",\"Subject\",\"Alarm\",\"Memo\"\r\n");
    EXPECT_TRUE(env.boxes.empty());

    ImportEnvironment::Reset();
    env.Export(IECATEGORY_TODO, path);
    // Stops the test here if no box came, since the next line reads boxes[0].
    ASSERT_EQ(env.boxes.size(), 1u);
    EXPECT_EQ(env.boxes[0].text, env.Text(textid::IDS_NO_PHONEBOOK_TO_EXPORT));
}

TEST_F(OrganizerCsv, ToDoRowsStartFromNowAndTakeOnlyTheirOwnValueTexts)
{
    // The file has no date columns, so the import must fill the dates from the clock. Taking the
    // time before and after gives bounds for that. The checks below allow equality, so an import
    // within the same second passes.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    // Subject comes first here and Type is missing, unlike in an exported file, so values must be
    // matched to fields by the header's names and not by position.
    env.Import(IECATEGORY_TODO, env.File("todo.csv",
        "Subject,Enabled,Done,Priority,Due date set,Alarm\r\n"
        "plain,,,,,\r\n"
        "all set,Enabled,Done,Low,No,1\r\n"
        "others,Disabled,Not done,High,Yes,0\r\n"
        "unknown,enabled,DONE,Urgent,maybe,yes\r\n"));
    const COleDateTime after = COleDateTime::GetCurrentTime();
    const auto todo = env.Pc<CToDoListItem>(CToDoList::Instance());
    ASSERT_EQ(todo.size(), 4u);
    for (const CToDoListItem* t : todo) {
        EXPECT_FALSE(t->GetWriteDate() < before) << t->GetSubject();
        EXPECT_FALSE(after < t->GetDoneDate()) << t->GetSubject();
        EXPECT_FALSE(t->GetUntilDate() < before) << t->GetSubject();
        EXPECT_EQ(t->GetMemo(), "") << t->GetSubject();
    }
    const struct {
        bool enable, state;
        TODOLEVEL level;
        bool until, alarm;
    } expected[] = {
        {false, false, TODOLEVEL_0, true, false},
        {true, true, TODOLEVEL_0, false, true},
        {false, false, TODOLEVEL_2, true, false},
        {false, false, TODOLEVEL_0, true, false},   // no exact text: as a new item has it
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(todo[i]->GetEnable(), expected[i].enable) << i;
        EXPECT_EQ(todo[i]->GetState(), expected[i].state) << i;
        EXPECT_EQ(todo[i]->GetLevel(), expected[i].level) << i;
        EXPECT_EQ(todo[i]->GetUntilDateState(), expected[i].until) << i;
        EXPECT_EQ(todo[i]->GetAlarmFlag(), expected[i].alarm) << i;
    }
}

// The category passed to Import decides the kind, not the Type column: both rows say 1, the
// schedule's number, and still become anniversaries.
TEST_F(OrganizerCsv, AScheduleFileImportsAsAnniversariesAndDatesReadByTheirPlaces)
{
    env.Import(IECATEGORY_ANNIVERSARY, env.File("schedule.csv",
        "\"Type\",\"Date\",\"Alarm time\",\"Subject\",\"Alarm\",\"Memo\"\r\n"
        "\"1\",\"2005- 8- 5  9: 3\",\"  -1--1--1 -1:-1\",\"Treffen\",\"1\",\"Raum\"\r\n"
        "\"1\",\"2005-08-05\",\"\",\"nur Datum\",\"ja\",\"\"\r\n"));
    EXPECT_TRUE(env.Pc<CScheduleItem>(CSchedule::Instance()).empty());
    const auto ann = env.Pc<CAnniversaryItem>(CAnniversary::Instance());
    ASSERT_EQ(ann.size(), 2u);
    // Month and day sit at the same places in both spellings: " 8" and "08" each follow the
    // four-digit year and a dash. A text that ends after the day gives midnight, as the second
    // item shows.
    EXPECT_EQ(ann[0]->GetDate(), COleDateTime(2005, 8, 5, 9, 3, 0));
    EXPECT_EQ(ann[0]->GetAlarmTime().GetStatus(), COleDateTime::invalid);
    EXPECT_TRUE(ann[0]->GetAlarmFlag());
    EXPECT_EQ(ann[0]->GetSubject(), "Treffen");
    EXPECT_EQ(ann[1]->GetDate(), COleDateTime(2005, 8, 5, 0, 0, 0));
    // "ja" is not the "1" that an export writes for a set alarm, so the flag stays off.
    EXPECT_FALSE(ann[1]->GetAlarmFlag());
}

// Fills a store, exports each kind, starts over with an empty store, imports the files and
// compares field by field. Both sides of the comparison are read back from the store, so a loss in
// saving or loading after the import shows as well.
TEST_F(OrganizerCsv, EveryKindComesBackTheSameIntoAnEmptyStoreOnAFile)
{
    env.UseRealStore();
    auto a = std::make_unique<CPhonebookItem>(STORAGE_PC);
    a->SetName("Jürgen Groß");
    a->SetPhone("+491701234567", -1);
    a->SetHome("0401", -1);
    a->SetEmail("juergen@example.de");
    a->SetURL("https://example.de/grüße");
    a->SetMemo("Grüße, \"Jürgen\"\nzweite Zeile");
    env.Add(std::move(a));
    auto b = std::make_unique<CPhonebookItem>(STORAGE_PC);
    b->SetName("Александр Пушкин");
    b->SetPhone("+74951234567", -1);
    b->SetMemo("Привет, мир");
    env.Add(std::move(b));
    auto c = std::make_unique<CPhonebookItem>(STORAGE_PC);
    c->SetName("王小明");
    c->SetOffice("+8613800138000", -1);
    c->SetMemo("你好，世界");
    env.Add(std::move(c));
    // The first element names std::pair so that the list's type can be deduced from it; the other
    // two are then converted from plain braces.
    for (const auto& [text, type] : {std::pair{"Grüße aus Köln", SMSTYPE_REC_UNREAD}, {"Привет, \"друг\"", SMSTYPE_STO_SENT},
                                     {"你好\n再见", SMSTYPE_ALL}}) {
        auto m = std::make_unique<CSMSItem>(STORAGE_PC);
        m->SetMessage(text);
        m->SetPhone("+491701234567", -1);
        m->SetType(type);
        m->SetTime(COleDateTime(2024, 2, 29, 23, 59, 0));
        env.Add(std::move(m));
    }
    // Seconds are 0 in the organizer's dates, since its CSV format drops them and other values
    // could not come back equal.
    env.Add(Dated<CScheduleItem>("Besprechung „Köln“", COleDateTime(2005, 8, 5, 9, 3, 0), true,
                                 COleDateTime(2005, 8, 5, 8, 45, 0), "Raum 2, Bau B"));
    env.Add(Dated<CScheduleItem>("Встреча", Invalid(), false, Invalid(), "без даты"));
    env.Add(Dated<CAnniversaryItem>("生日", COleDateTime(1970, 12, 24, 0, 0, 0), false, Invalid(), "妈妈"));
    env.Add(Call("Пётр", "+74951234567", COleDateTime(2006, 1, 2, 3, 4, 0)));
    env.Add(ToDo("Steuererklärung", TODOLEVEL_2, true));
    env.Add(ToDo("任务", TODOLEVEL_0, false));
    env.Add(ToDo("Задача", TODOLEVEL_1, true));

    // What the store holds, as the user sees it after a restart.
    env.ReloadFromStore();
    // Indexed as before[kind][item][field], with the kinds in the order of Collections().
    std::vector<std::vector<std::vector<std::string>>> before;
    for (CPvCollection* kind : ImportEnvironment::Collections())
        before.push_back(PcFields(*kind));
    const int categories[] = {IECATEGORY_PHONEBOOK, IECATEGORY_SMS, IECATEGORY_SCHEDULE,
                              IECATEGORY_ANNIVERSARY, IECATEGORY_RESERVEDCALL, IECATEGORY_TODO};
    for (int category : categories)
        env.Export(category, env.dir / ("kind" + std::to_string(category) + ".csv"));
    ASSERT_TRUE(env.boxes.empty());

    // An empty store on a new file.
    ImportEnvironment::Reset();
    // The order matters: the data layer lets go of the store before it is closed, and it is closed
    // before its file is removed, since Windows does not delete a file that is still held open in
    // the usual way.
    PvDataSetPimStore(nullptr);
    env.real.Close();
    // remove() returns false without throwing if there is no such file, so the check of the
    // collections below is what proves the new start is empty.
    std::filesystem::remove(env.dir / "PIM.db");
    env.UseRealStore();
    for (const CPvCollection* kind : ImportEnvironment::Collections())
        ASSERT_TRUE(kind->Items().empty());
    for (int category : categories)
        env.Import(category, env.dir / ("kind" + std::to_string(category) + ".csv"));
    // Drops what the import left in memory and reads it from the new file.
    env.ReloadFromStore();

    for (size_t k = 0; k < before.size(); ++k) {
        const auto after = PcFields(*ImportEnvironment::Collections()[k]);
        // Stops on a differing count, as the loop below indexes before[k] by the new items.
        ASSERT_EQ(after.size(), before[k].size()) << "kind " << k;
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[k][i]) << "kind " << k << ", item " << i;
    }
}

} // namespace
