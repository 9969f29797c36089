// The cell grammar, the header match and the date places, one line per file
// as it arrives.
#include "PvImportExport/CsvGrammar.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using csv::Row;

struct FileCase {
    const char* what;
    std::string bytes;
    csv::HeaderResult header;
    Row names;
    std::vector<Row> rows;
    bool noData;
    bool width;
};

std::vector<Row> ReadRows(const std::string& bytes, Row& names, csv::HeaderResult& header, csv::ContentResult& content)
{
    std::string text = csv::NormaliseText(bytes);
    size_t start = 0;
    header = csv::ParseHeader(text, names, start);
    std::list<Row> rows;
    if (header == csv::HeaderResult::Read)
        content = csv::ParseContents(text, start, names.size(), rows);
    return {rows.begin(), rows.end()};
}

TEST(CsvGrammarTest, FilesReadAsTheGrammarSays)
{
    using H = csv::HeaderResult;
    const FileCase cases[] = {
        {"the export's own form", "\"Name\",\"Phone No.\"\r\n\"Anna\",\"0171\"\r\n\"Ben\",\"+49\"\r\n", H::Read,
         {"Name", "Phone No."}, {{"Anna", "0171"}, {"Ben", "+49"}}, false, false},
        {"LF only", "\"a\",\"b\"\n\"1\",\"2\"\n", H::Read, {"a", "b"}, {{"1", "2"}}, false, false},
        {"CR only", "\"a\",\"b\"\r\"1\",\"2\"\r\"3\",\"4\"\r", H::Read, {"a", "b"}, {{"1", "2"}, {"3", "4"}}, false, false},
        {"unquoted cells", "a,b\n1,2\n", H::Read, {"a", "b"}, {{"1", "2"}}, false, false},
        {"a doubled quote is one quote", "\"a\"\n\"say \"\"hi\"\"\"\n", H::Read, {"a"}, {{"say \"hi\""}}, false, false},
        {"a lone quote disappears", "\"a\"\n\"it\"s\"\n", H::Read, {"a"}, {{"its"}}, false, false},
        {"comma and line feed inside a quoted cell", "\"a\",\"b\"\r\n\"x, y\",\"line1\r\nline2\"\r\n", H::Read,
         {"a", "b"}, {{"x, y", "line1\nline2"}}, false, false},
        {"a CR inside a quoted cell stays", "\"a\"\r\"one\rtwo\"\r", H::Read, {"a"}, {{"one\rtwo"}}, false, false},
        {"a last row without a line end is dropped", "\"a\"\n\"1\"\n\"2\"", H::Read, {"a"}, {{"1"}}, false, false},
        {"the only row without its line end", "\"a\",\"b\"\r\n\"1\",\"2\"", H::Read, {"a", "b"}, {}, false, false},
        {"the empty file", "", H::NoLineEnd, {}, {}, false, false},
        {"a header without a line end", "\"a\",\"b\"", H::NoLineEnd, {}, {}, false, false},
        {"header only", "\"a\",\"b\"\r\n", H::Read, {"a", "b"}, {}, true, false},
        {"an empty title before a comma", "\"a\",\"\",\"b\"\n\"1\",\"2\",\"3\"\n", H::EmptyTitle, {}, {}, false, false},
        {"an empty last title is a title", "\"a\",\"\"\n\"1\",\"2\"\n", H::Read, {"a", ""}, {{"1", "2"}}, false, false},
        {"blank lines are skipped", "\"a\",\"b\"\n\n\"1\",\"2\"\n\r\n\n\"3\",\"4\"\n", H::Read, {"a", "b"},
         {{"1", "2"}, {"3", "4"}}, false, false},
        {"empty cells between commas", "a,b,c\n,,\n1,,3\n", H::Read, {"a", "b", "c"}, {{"", "", ""}, {"1", "", "3"}},
         false, false},
        {"a short row stops the reading", "\"a\",\"b\"\n\"1\",\"2\"\n\"3\"\n\"5\",\"6\"\n", H::Read, {"a", "b"},
         {{"1", "2"}}, false, true},
        {"a long row stops the reading", "a,b\n1,2,3\n", H::Read, {"a", "b"}, {}, false, true},
        {"a trailing comma makes a row too wide", "a,b\n1,2,\n", H::Read, {"a", "b"}, {}, false, true},
        {"a trailing comma fills the last cell", "a,b\n1,\n", H::Read, {"a", "b"}, {{"1", ""}}, false, false},
        {"a byte-order mark is taken off", "\xEF\xBB\xBF\"Name\"\n\"x\"\n", H::Read, {"Name"}, {{"x"}}, false, false},
        {"the text ends at a NUL", std::string("a\n1\n2\0\n3\n", 9), H::Read, {"a"}, {{"1"}}, false, false},
        {"a quote before other text inside a quoted cell drops", "\"a\"\n\"x\"y\"\n", H::Read, {"a"}, {{"xy"}}, false,
         false},
        {"a header cell may start with a comma", "a,,b\n1,2\n", H::Read, {"a", ",b"}, {{"1", "2"}}, false, false},
    };
    for (const FileCase& c : cases) {
        Row names;
        csv::HeaderResult header;
        csv::ContentResult content;
        std::vector<Row> rows = ReadRows(c.bytes, names, header, content);
        EXPECT_EQ(header, c.header) << c.what;
        if (header != csv::HeaderResult::Read)
            continue;
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(content.noData, c.noData) << c.what;
        EXPECT_EQ(content.width, c.width) << c.what;
    }
}

TEST(CsvGrammarTest, WrittenRowsReadBack)
{
    const Row cells = {"plain", "with \"quotes\"", "a, comma", "two\nlines", "", "\"", "\r\n", "tab\there"};
    std::string file;
    csv::AppendRow(file, {"1", "2", "3", "4", "5", "6", "7", "8"});
    csv::AppendRow(file, cells);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    EXPECT_NE(file.find("\"with \"\"quotes\"\"\""), std::string::npos);
    Row names;
    csv::HeaderResult header;
    csv::ContentResult content;
    std::vector<Row> rows = ReadRows(file, names, header, content);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(file.find("\"two\r\nlines\""), std::string::npos);
    EXPECT_EQ(rows[0], cells);
}

TEST(CsvGrammarTest, TitlesMatchWithoutBlanksStopsCommasUnderscoresQuotesOrCase)
{
    const Row names = {"Company", "Phone_No", "home tel", "'Fax' No", "E,mail", "Name", "NAME"};
    struct { const char* title; int position; } cases[] = {
        {"Phone No.", 1}, {"phone no", 1}, {"Home Tel.", 2}, {"Fax No", 3}, {"E-Mail", -1}, {"Email", 4},
        {"Name", 5},   // the first of two equal titles
        {"Memo", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv::FindTitle(names, c.title), c.position) << c.title;
}

TEST(CsvGrammarTest, DatesReadFromTheirPlaces)
{
    struct { const char* text; bool valid; int y, mo, d, h, mi; } cases[] = {
        {"2005- 8- 5  9: 3", true, 2005, 8, 5, 9, 3},      // the organizer form
        {"2005-08-05-09-03", true, 2005, 8, 5, 9, 3},      // the SMS form
        {"2005-08-05", true, 2005, 8, 5, 0, 0},            // a date alone is midnight
        {"2005/08/05 23:59", true, 2005, 8, 5, 23, 59},    // what stands between is not read
        {"  -1--1--1 -1:-1", false, 0, 0, 0, 0, 0},        // the form of a date that is none
        {"2005-02-30 10:00", false, 0, 0, 0, 0, 0},
        {"2005-08-05 24:00", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
        {"yesterday", false, 0, 0, 0, 0, 0},
        {"2005-8", false, 0, 0, 0, 0, 0},
        {"2005-+8-+5 +9:+3", true, 2005, 8, 5, 9, 3},     // a sign in front of a place
    };
    for (const auto& c : cases) {
        COleDateTime d = csv::StringToDateTime(c.text);
        ASSERT_EQ(d.GetStatus() == COleDateTime::valid, c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(d.GetYear(), c.y) << c.text;
        EXPECT_EQ(d.GetMonth(), c.mo) << c.text;
        EXPECT_EQ(d.GetDay(), c.d) << c.text;
        EXPECT_EQ(d.GetHour(), c.h) << c.text;
        EXPECT_EQ(d.GetMinute(), c.mi) << c.text;
        EXPECT_EQ(d.GetSecond(), 0) << c.text;
    }
}

TEST(CsvGrammarTest, OrganizerDatesAreWrittenPaddedWithBlanks)
{
    EXPECT_EQ(csv::OrganizerDateCell(COleDateTime(2005, 8, 5, 9, 3, 41)), "2005- 8- 5  9: 3");
    EXPECT_EQ(csv::OrganizerDateCell(COleDateTime(2024, 12, 31, 23, 59, 0)), "2024-12-31 23:59");
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(csv::OrganizerDateCell(invalid), "  -1--1--1 -1:-1");
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(csv::OrganizerDateCell(none), "  -1--1--1 -1:-1");
}

} // namespace
