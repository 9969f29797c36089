// The Access-file reader on a real Access file: test/fruit.mdb of the npm
// package mdb@0.1.0 (JET4), which the test set-up installs into the build tree,
// and on damaged copies of it made here.
#include "Platform/Jet/AccessFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Tests the Access reader on one real JET4 file, whose path comes from an environment variable,
// and on copies of it that are patched, zeroed or cut in memory and written to a temporary folder.
// The tests follow the reader's own path: Open a file, OpenTable into a CAccessTable, step with
// Next, read cells, then ask Status whether the rows ended whole. Cells are read by ordinals that
// count from 1, while Columns() is indexed from 0, so Columns()[6] describes the cell read as 7.
// The last test fills a table from rows in memory and needs no file.
std::string fruitFile()
{
    // getenv gives null for an unset variable, which std::string must not be built from; it
    // becomes the empty text on which SetUp skips the test.
    const char* path = std::getenv("QUILLON_FRUIT_MDB");
    return path != nullptr ? path : "";
}

class AccessFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fruitFile().empty())
            GTEST_SKIP() << "npm is not installed, so the Access test file (mdb@0.1.0, test/fruit.mdb) is missing";
        bytes = test::TempDir::readFile(fruitFile());
        // The damaged copies are cut from these bytes, so an unreadable or stunted file has to
        // stop the test here and not show up later as a puzzling result.
        ASSERT_GT(bytes.size(), 100000u) << fruitFile();
        // The limit is static and so shared by every file object. Setting it before each test
        // keeps the two seconds of the damage test from carrying over.
        CAccessFile::SetTimeLimit(std::chrono::seconds(60));
    }

    // All rows of a table, opened from a fresh file object.
    static bool readWhole(const std::string& path, const std::string& table, CAccessTable& into)
    {
        // The file object is gone when this returns, so the callers also show that a table can be
        // read after its file object is destroyed.
        CAccessFile file;
        return file.Open(path) && file.OpenTable(table, into);
    }

    std::string bytes;
    test::TempDir dir;
};

TEST_F(AccessFileTest, ListsTheUserTablesOfAJet4File)
{
    CAccessFile file;
    const AccessResult opened = file.Open(fruitFile());
    ASSERT_TRUE(opened) << opened.detail;
    EXPECT_EQ(file.Format(), AccessFormat::Jet4);
    // The list leaves out the catalog tables, though OpenTable still opens MSysObjects and its
    // like by name, as a later test does.
    EXPECT_EQ(file.TableNames(), (std::vector<std::string>{"Fruit", "Fruit Salad", "Veggie Salad", "Muffin/Bread", "Dried"}));
}

TEST_F(AccessFileTest, ReadsTextsAndIntegersByOrdinal)
{
    CAccessFile file;
    ASSERT_TRUE(file.Open(fruitFile()));
    CAccessTable fruit;
    const AccessResult opened = file.OpenTable("Fruit", fruit);
    ASSERT_TRUE(opened) << opened.detail;
    // Eleven columns make 1 to 11 the valid ordinals, which is why 12 and 0 are the out-of-range
    // probes below.
    ASSERT_EQ(fruit.Columns().size(), 11u);
    EXPECT_EQ(fruit.Columns()[0].name, "Fruit");
    EXPECT_EQ(fruit.Columns()[0].type, AccessType::Text);
    EXPECT_EQ(fruit.Columns()[6].name, "Vit C");
    EXPECT_EQ(fruit.Columns()[6].type, AccessType::LongInteger);

    // The fields stand for ordinals 1, 2, 3, 5, 6 and 7; ordinal 4 is not compared.
    struct Row {
        std::string fruit;
        int fiber, fat, sugar, vitaminA, vitaminC;
    };
    // The first rows as the file holds them.
    const std::vector<Row> expected = {
        {"Apple", 2, 0, 12, 2, 15},
        {"Apricot", 2, 0, 8, 420, 5},
        {"Avocado", 0, 10, 7, 20, 17},
        {"Banana", 3, 0, 20, 3, 10},
        {"Blackberry", 9, 0, 8, 30, 150},
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.fruit);
        ASSERT_TRUE(fruit.Next());
        EXPECT_EQ(fruit.Text(1), row.fruit);
        EXPECT_EQ(fruit.Integer(2), row.fiber);
        EXPECT_EQ(fruit.Integer(3), row.fat);
        EXPECT_EQ(fruit.Integer(5), row.sugar);
        EXPECT_EQ(fruit.Integer(6), row.vitaminA);
        EXPECT_EQ(fruit.Integer(7), row.vitaminC);
        // One integer cell is read in three ways: for Apple, ordinal 7 gives 15, 15.0 and "15".
        EXPECT_EQ(fruit.Double(7), static_cast<double>(row.vitaminC));
        EXPECT_EQ(fruit.Text(7), std::to_string(row.vitaminC));
        // A text is no integer; an ordinal outside the table reads as null.
        EXPECT_EQ(fruit.Integer(1), std::nullopt);
        EXPECT_TRUE(fruit.IsNull(12));
        EXPECT_TRUE(fruit.IsNull(0));
        EXPECT_EQ(fruit.Text(12), "");
    }
    // Five rows are already consumed, so the count starts at 5 and the loop must find 32 more to
    // reach 37.
    size_t rows = expected.size();
    while (fruit.Next())
        ++rows;
    EXPECT_EQ(rows, 37u);
    // The row count the file declares must equal the rows actually read; the damage test below
    // shows what Status says when rows are missing.
    EXPECT_EQ(fruit.DeclaredRows(), 37u);
    EXPECT_TRUE(fruit.Status());
    EXPECT_TRUE(fruit.IsNull(1));   // no current row after the end

    // Rewind must also work once Next has returned false, and start again before the first row.
    fruit.Rewind();
    ASSERT_TRUE(fruit.Next());
    EXPECT_EQ(fruit.Text(1), "Apple");
}

TEST_F(AccessFileTest, TablesAreFoundByNameWithoutRegardToCase)
{
    CAccessTable table;
    ASSERT_TRUE(readWhole(fruitFile(), "muffin/BREAD", table));
    size_t rows = 0;
    while (table.Next())
        ++rows;
    EXPECT_EQ(rows, 13u);

    CAccessFile file;
    ASSERT_TRUE(file.Open(fruitFile()));
    CAccessTable missing;
    const AccessResult none = file.OpenTable("pc", missing);
    EXPECT_EQ(none.status, AccessStatus::NoTable);
    // The reason quotes the name that was asked for, so a user can tell which table is missing.
    EXPECT_NE(none.detail.find("\"pc\""), std::string::npos) << none.detail;
    // After a failed OpenTable the output table has no rows to step through.
    EXPECT_FALSE(missing.Next());
}

// The file's own catalog has the other types: dates, booleans, bytes, short
// integers and memos.
TEST_F(AccessFileTest, ReadsDatesBooleansBytesAndMemos)
{
    CAccessTable objects;
    ASSERT_TRUE(readWhole(fruitFile(), "MSysObjects", objects));
    ASSERT_GE(objects.Columns().size(), 9u);
    // The type checks come first, so that a changed column order fails here and not as a wrong
    // value below.
    ASSERT_EQ(objects.Columns()[4].type, AccessType::DateTime);
    ASSERT_EQ(objects.Columns()[3].type, AccessType::Integer);
    ASSERT_EQ(objects.Columns()[8].type, AccessType::Memo);
    ASSERT_TRUE(objects.Next());
    EXPECT_EQ(objects.Text(3), "Tables");
    EXPECT_EQ(objects.Integer(4), 3);
    const auto created = objects.Date(5);
    ASSERT_TRUE(created.has_value());
    // 2006-04-27 15:03:41.47, kept to the fraction the file holds.
    EXPECT_EQ(created->Format("%Y-%m-%d %H:%M:%S"), "2006-04-27 15:03:41");
    EXPECT_EQ(objects.Text(5), "2006-04-27 15:03:41");
    // The whole part, 38834, is the days since 1899-12-30. The fraction times 86400 is about
    // 54221.47 seconds, which is 15:03:41.47.
    EXPECT_NEAR(created->m_dt, 38834.627563287038, 1e-9);
    // Rounding to whole seconds would turn 54221.47 into 54221 and give another double. A date
    // parsed back from its text would have lost that fraction.
    EXPECT_NE(created->m_dt, std::round(created->m_dt * 86400) / 86400) << "the raw value, not the text, is read";
    EXPECT_EQ(objects.Date(3), std::nullopt);   // a text is no date
    EXPECT_TRUE(objects.IsNull(9));             // an empty memo
    EXPECT_TRUE(objects.Status());

    CAccessTable queries;
    ASSERT_TRUE(readWhole(fruitFile(), "MSysQueries", queries));
    ASSERT_EQ(queries.Columns()[1].type, AccessType::Byte);
    ASSERT_EQ(queries.Columns()[5].type, AccessType::Memo);
    std::vector<int> attributes;
    std::string longestMemo;
    while (queries.Next()) {
        // Integer gives an empty optional for a null cell, so such rows add nothing to the list.
        if (const auto a = queries.Integer(2))
            attributes.push_back(*a);
        if (!queries.IsNull(6) && queries.Text(6).size() > longestMemo.size())
            longestMemo = queries.Text(6);
    }
    // 255 shows that a byte is read as unsigned; read as signed it would be -1.
    EXPECT_NE(std::find(attributes.begin(), attributes.end(), 255), attributes.end());
    EXPECT_FALSE(longestMemo.empty()) << "no memo read from the query definitions";

    CAccessTable aces;
    ASSERT_TRUE(readWhole(fruitFile(), "MSysACEs", aces));
    ASSERT_EQ(aces.Columns()[3].type, AccessType::Boolean);
    size_t trues = 0, falses = 0;
    while (aces.Next()) {
        EXPECT_FALSE(aces.IsNull(4));
        (aces.Boolean(4) ? trues : falses)++;
        // A boolean cell also answers Integer, as exactly 1 or 0.
        EXPECT_EQ(aces.Integer(4), aces.Boolean(4) ? 1 : 0);
    }
    EXPECT_EQ(trues + falses, 127u);
}

TEST_F(AccessFileTest, FilesThatAreNoAccessFileAreRefused)
{
    std::string unknownVersion = bytes;
    // The file is otherwise whole, so nothing but the version check at offset 0x14 can refuse it.
    unknownVersion[0x14] = 0x20;
    struct Case {
        const char* what;
        std::string bytes;
        AccessStatus expected;
    };
    // The compound document is padded to 8 + 4088 = 4096 bytes, so it is not refused for being
    // short. The last case keeps a valid start of 100 bytes and must give Damaged, not NotAccess:
    // the format was recognised but the rest is gone.
    const std::vector<Case> cases = {
        {"an empty file", "", AccessStatus::NotAccess},
        {"a CSV file", "\"Name\",\"Mobile\"\r\n\"Anna\",\"0171\"\r\n", AccessStatus::NotAccess},
        {"an encrypted ACE file (a compound document)",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4088, '\0'), AccessStatus::NotAccess},
        {"an Access version not known", unknownVersion, AccessStatus::NotAccess},
        {"the header alone, cut short", bytes.substr(0, 100), AccessStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same path, and a new file object opens it, so no state passes
        // from one case to the next.
        const auto path = dir / "file.mdb";
        test::TempDir::writeFile(path, c.bytes);
        CAccessFile file;
        const AccessResult opened = file.Open(path.string());
        EXPECT_EQ(opened.status, c.expected) << opened.detail;
        EXPECT_FALSE(opened.detail.empty());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.TableNames().empty());
    }
    CAccessFile file;
    // A missing file is told apart from one with the wrong content. The failed Open leaves the
    // object closed, so OpenTable then answers NotOpen.
    EXPECT_EQ(file.Open((dir / "missing.mdb").string()).status, AccessStatus::Unreadable);
    CAccessTable table;
    EXPECT_EQ(file.OpenTable("Fruit", table).status, AccessStatus::NotOpen);
}

TEST_F(AccessFileTest, DamagedCopiesGiveDamagedNeverACrashOrAHang)
{
    // Damage that makes libmdb crash or loop is found with a short time limit.
    CAccessFile::SetTimeLimit(std::chrono::seconds(2));
    // Each call changes one byte in a fresh copy, so damage does not add up across cases.
    auto patched = [&](size_t offset, char value) {
        std::string b = bytes;
        b[offset] = value;
        return b;
    };
    std::string catalogZeroed = bytes;
    // Pages are 4096 bytes and count from 0, so this clears page 2, bytes 8192 to 12287. The patch
    // at offset 8247 below falls into the same page.
    catalogZeroed.replace(2 * 4096, 4096, std::string(4096, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut to its first page", bytes.substr(0, 4096)},
        {"cut to three pages", bytes.substr(0, 3 * 4096)},
        {"its table list zeroed", catalogZeroed},
        {"one byte of its table list changed, which makes libmdb crash", patched(8247, static_cast<char>(202))},
        {"one byte of a property page changed, which makes libmdb loop", patched(210860, static_cast<char>(102))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "damaged.mdb";
        test::TempDir::writeFile(path, c.bytes);
        CAccessFile file;
        const AccessResult opened = file.Open(path.string());
        // Whether libmdb crashes, loops or reports an error, the caller sees the same status and a
        // closed file.
        EXPECT_EQ(opened.status, AccessStatus::Damaged) << opened.detail;
        EXPECT_FALSE(opened.detail.empty());
        EXPECT_FALSE(file.IsOpen());
    }

    // A file cut in the middle of its tables: the tables whose pages survive are
    // whole, the others say that rows are missing.
    const auto path = dir / "quarter.mdb";
    test::TempDir::writeFile(path, bytes.substr(0, bytes.size() / 4));
    CAccessFile file;
    ASSERT_TRUE(file.Open(path.string()));
    CAccessTable fruit, objects;
    // Opening a table can succeed although rows are missing. Next returns false at the damage just
    // as at a proper end, so only Status tells the two apart.
    ASSERT_TRUE(file.OpenTable("Fruit", fruit));
    while (fruit.Next()) {}
    EXPECT_TRUE(fruit.Status());
    ASSERT_TRUE(file.OpenTable("MSysObjects", objects));
    while (objects.Next()) {}
    const AccessResult status = objects.Status();
    EXPECT_EQ(status.status, AccessStatus::Damaged);
    // The reason names the declared count of 41 rows, so the user can see how much was lost.
    EXPECT_NE(status.detail.find("of its 41 rows"), std::string::npos) << status.detail;
}

// A table made in the test, in the "SMS" layout of the import, reads as a file's does.
TEST(AccessTable, MadeFromRowsReadsAsAFilesTable)
{
    // Both flags stay false and the number stays 0.0, so the -7 and the true expected below can
    // come only from parsing the text.
    auto text = [](std::string t) { return AccessValue{false, false, 0.0, std::move(t)}; };
    const AccessValue null;
    const std::vector<AccessColumn> columns = {
        {"a", AccessType::Text, 50},      {"b", AccessType::Text, 50},        {"Number", AccessType::Text, 50},
        {"Date", AccessType::Text, 50},   {"Status", AccessType::Text, 50},   {"Message", AccessType::Memo, 0},
        {"g", AccessType::Text, 50},      {"Flag", AccessType::Boolean, 0},   {"Index", AccessType::LongInteger, 4},
        {"When", AccessType::DateTime, 8},
    };
    CAccessTable sms;
    sms.Fill("SMS", columns, {
        {text(""), null, text("+491711234567"), text("2024/03/01,12:30:00"), text("READ"), text("Grüße 你好"), null,
         text("1"), text("-7"), AccessValue{false, true, -1.25, "1899-12-29 06:00:00"}},
        {null, null, text("0171"), null, text("sent")},   // a short row: the rest reads as null
    });
    EXPECT_EQ(sms.Name(), "SMS");
    ASSERT_EQ(sms.Columns().size(), 10u);
    ASSERT_TRUE(sms.Next());
    EXPECT_EQ(sms.Text(3), "+491711234567");
    EXPECT_EQ(sms.Text(6), "Grüße 你好");
    EXPECT_TRUE(sms.Boolean(8));
    EXPECT_EQ(sms.Integer(9), -7);
    // The whole part -1 is 1899-12-29 and the fraction .25 still counts forward, giving 06:00, in
    // line with the text of that cell.
    EXPECT_EQ(sms.Date(10)->m_dt, -1.25);
    // The column is of type Text, so even a text made of digits gives no integer.
    EXPECT_EQ(sms.Integer(3), std::nullopt);
    ASSERT_TRUE(sms.Next());
    EXPECT_EQ(sms.Text(5), "sent");
    // The second row has five cells for ten columns, so ordinals 6 to 10 are null, and a null
    // boolean reads as false.
    EXPECT_TRUE(sms.IsNull(6));
    EXPECT_FALSE(sms.Boolean(8));
    EXPECT_FALSE(sms.Next());
    EXPECT_TRUE(sms.Status());
}

} // namespace
