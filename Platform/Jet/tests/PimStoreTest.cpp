/*
 * Tests the local store through its public calls, with a raw SQLite connection where a test has to
 * see or make what those calls would not write. The fixture opens a new store in its own temporary
 * folder; tests add, rewrite or delete records, often reopen the file so that the values must come
 * from disk, and compare whole records. An id of 0 or less in Add asks the store to choose one,
 * and the result carries the id used. The PimStoreFile tests manage their own files, to check
 * where the store is made and what happens to a file that is damaged, foreign, empty or impossible
 * to create.
 */
#include "Platform/Jet/PimStore.h"
#include "Platform/Jet/Sqlite.h"

#include "tests/support/TempDir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Texts with a character outside the BMP (two UTF-16 units), CJK, Cyrillic and umlauts.
const std::string kWide = "Grüße Привет 你好 \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E";

// OLE dates worth keeping: the epoch, before it (negative, where the fraction
// still counts forward), fractions of a second, and the far ends.
const std::vector<double> kDates = {0.0, -1.25, -1.75, 45123.5, 36526.000011574, -657434.0, 2958465.999988426};

// The count is in units, not bytes: repeat("é", 100) is 100 characters in 200 bytes, which the
// limit tests rely on.
std::string repeat(const std::string& unit, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

class PimStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Open(file())) << store.Open(file()).detail; }

    std::string file() const { return (dir / "PIM.db").string(); }

    // Closing and opening again proves that the rows come from the file and not from anything the
    // open store holds.
    void reopen()
    {
        store.Close();
        const PimResult opened = store.Open(file());
        ASSERT_TRUE(opened) << opened.detail;
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a failed load the caller
    // still gets the rows, whatever they hold, and its own comparison follows.
    template <class R>
    std::vector<R> load()
    {
        std::vector<R> rows;
        const PimResult loaded = store.Load(rows);
        EXPECT_TRUE(loaded) << loaded.detail;
        return rows;
    }

    // Declared before the store and so destroyed after it: the file is closed by the time the
    // folder goes.
    test::TempDir dir;
    CPimStore store;
};

// Nearly all fields are set away from their defaults, so a column that is left out or swapped
// shows in the comparison. The argument goes into the mobile number and the name, which tells the
// rows of a series apart.
PimPhonebookRecord phonebookSample(int n)
{
    PimPhonebookRecord r;
    r.mobile = "+4917100000" + std::to_string(n);
    r.mobileType = 145;
    r.name = kWide + " " + std::to_string(n);
    r.home = "0301234567";
    r.homeType = 129;
    r.office = "0401";
    r.officeType = 161;
    r.fax = "004989123456789";
    r.faxType = 145;
    r.other = "*#06#P1234";
    r.otherType = 129;
    r.email = "name@example.org";
    r.url = "https://example.org/\xF0\x9F\x98\x80";
    r.memo = "memo " + kWide;
    r.groupIndex = 3;
    r.iconIndex = -1;
    r.alert = 2;
    r.callerGroupIndex = 7;
    r.melodyAppId = 0x7FFFFFFF;
    // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int.
    // With the highest value in the line above, both ends of the range are stored.
    r.melodyIndex = -2147483647 - 1;
    r.graphicIndex = 12;
    r.graphicAppId = 4;
    r.melodyFile = "Melodie \xF0\x9F\x8E\xB5.mmf";
    r.graphicFile = "Bild 你好.jpg";
    return r;
}

TEST_F(PimStoreTest, EveryColumnOfEveryTableRoundTripsThroughTheFile)
{
    // The default record beside the full one checks that empty texts and unset values round-trip
    // too.
    std::vector<PimPhonebookRecord> phonebook = {phonebookSample(1), PimPhonebookRecord{}};
    std::vector<PimSmsRecord> sms;
    std::vector<PimScheduleRecord> schedule;
    std::vector<PimAnniversaryRecord> anniversary;
    std::vector<PimReservedCallRecord> reserved;
    std::vector<PimToDoRecord> todo;
    std::vector<PimPresetMsgRecord> preset;
    for (size_t i = 0; i < kDates.size(); ++i) {
        const double d = kDates[i];
        // The second date is taken three places on, wrapping at seven: i = 0 pairs 0.0 with
        // 45123.5, and i = 5 pairs -657434.0 with -1.25. The two always differ, so swapped date
        // columns are noticed.
        const double other = kDates[(i + 3) % kDates.size()];
        const bool flag = i % 2 == 0;
        sms.push_back({0, static_cast<int32_t>(i), "+33612345678", flag ? 145 : 129, COleDateTime(d), kWide});
        // 200 times "ü" fills the schedule memo to its limit of 200 UTF-16 units while taking 400
        // bytes.
        schedule.push_back({0, COleDateTime(d), flag, COleDateTime(other), "Termin " + kWide, repeat("ü", 200)});
        PimAnniversaryRecord a;
        // The assignment goes through the base record, whose fields the anniversary shares. Dates
        // and flag are crossed against the schedule row of the same round, so rows that end up in
        // the wrong table do not compare equal.
        static_cast<PimScheduleRecord&>(a) = {0, COleDateTime(other), !flag, COleDateTime(d), "Jahrestag", kWide};
        anniversary.push_back(a);
        reserved.push_back({0, COleDateTime(d), flag, COleDateTime(other), "+8610123456", "名字", "memo " + kWide});
        // Neighbouring flags hold opposite values where they can, so that a swap shows. The memo
        // is 100 characters outside the BMP, which make 200 UTF-16 units and 400 bytes.
        todo.push_back({0, flag, !flag, static_cast<int32_t>(i % 3), !flag, flag, COleDateTime(d), COleDateTime(other),
                        COleDateTime(-d), "Aufgabe " + kWide, repeat("\xF0\x9F\x98\x80", 100)});
        preset.push_back({0, "Betreff " + kWide, repeat("x", 255)});
    }

    // Writes the id the store chose back into the expected row, since the later comparison covers
    // the id too. The ASSERT leaves only this lambda, so the test goes on after a failed add.
    auto addAll = [&](auto& rows) {
        for (auto& row : rows) {
            const PimResult added = store.Add(row);
            ASSERT_TRUE(added) << added.detail;
            row.id = added.id;
        }
    };
    addAll(phonebook);
    addAll(sms);
    addAll(schedule);
    addAll(anniversary);
    addAll(reserved);
    addAll(todo);
    addAll(preset);
    reopen();

    // Vectors compare in order, so this also checks that rows load in the order they were added.
    EXPECT_EQ(load<PimPhonebookRecord>(), phonebook);
    EXPECT_EQ(load<PimSmsRecord>(), sms);
    EXPECT_EQ(load<PimScheduleRecord>(), schedule);
    EXPECT_EQ(load<PimAnniversaryRecord>(), anniversary);
    EXPECT_EQ(load<PimReservedCallRecord>(), reserved);
    EXPECT_EQ(load<PimToDoRecord>(), todo);
    EXPECT_EQ(load<PimPresetMsgRecord>(), preset);
    // The dates come back as the very same values, the negative ones included.
    const auto back = load<PimSmsRecord>();
    // Compares the raw doubles as well, so the result does not rest on how two COleDateTime
    // objects compare.
    for (size_t i = 0; i < kDates.size(); ++i) {
        EXPECT_EQ(back[i].time.m_dt, kDates[i]);
        EXPECT_EQ(back[i].time.GetStatus(), COleDateTime::valid);
    }
}

TEST_F(PimStoreTest, RewriteChangesEveryColumnButTheIdentifierAndKeepsThePlace)
{
    PimToDoRecord first{0, true, false, 1, false, true, COleDateTime(1.5), COleDateTime(2.5), COleDateTime(3.5), "a", "b"};
    // Two equal rows: if the rewrite hit the wrong one, only the position and the id could tell.
    PimToDoRecord second = first;
    ASSERT_TRUE(store.Add(first));
    ASSERT_TRUE(store.Add(second));
    // Every field but the id differs from the first row, so a column missing from the update keeps
    // its old value and fails the comparison. Id 1 is the one the first add received in the empty
    // table.
    PimToDoRecord changed{1, false, true, 2, true, false, COleDateTime(-4.25), COleDateTime(0.0), COleDateTime(9.75),
                          "neu " + kWide, repeat("ж", 200)};
    ASSERT_TRUE(store.Rewrite(changed));
    reopen();
    const auto rows = load<PimToDoRecord>();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], changed);
    // The second row keeps its id and its place behind the rewritten one.
    EXPECT_EQ(rows[1].id, 2);
}

TEST_F(PimStoreTest, LoadOrderIsInsertionOrderAfterDeletesAndReusedIds)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(store.Add(PimPresetMsgRecord{0, "s" + std::to_string(i), "m"}).id, i);
    // Ids 1, 3 and 4 remain, so the next two adds take 2 and then 5.
    ASSERT_TRUE(store.Delete(PimTable::PresetMsg, 2));
    ASSERT_TRUE(store.Delete(PimTable::PresetMsg, 5));
    // The lowest free id is 2: the new row takes it but comes last.
    EXPECT_EQ(store.Add(PimPresetMsgRecord{0, "new", "m"}).id, 2);
    EXPECT_EQ(store.Add(PimPresetMsgRecord{0, "newer", "m"}).id, 5);
    // A rewrite must not move the row to the end; "edited" is still expected first.
    ASSERT_TRUE(store.Rewrite(PimPresetMsgRecord{1, "edited", "m"}));
    reopen();
    std::vector<std::string> subjects;
    std::vector<long> ids;
    for (const auto& row : load<PimPresetMsgRecord>()) {
        subjects.push_back(row.subject);
        ids.push_back(row.id);
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"edited", "s3", "s4", "new", "newer"}));
    // The order follows the inserts and not the ids: 2 was reused late and so stands after 4.
    EXPECT_EQ(ids, (std::vector<long>{1, 3, 4, 2, 5}));
}

TEST_F(PimStoreTest, NewIdentifierIsTheLowestFreeFromOne)
{
    struct Case {
        const char* what;
        std::vector<long> stored;
        long expected;
    };
    const std::vector<Case> cases = {
        {"empty table", {}, 1},
        {"ids 1, 2 and 4", {1, 2, 4}, 3},
        {"ids without a gap", {1, 2, 3}, 4},
        {"1 missing", {2, 3}, 1},
        {"first gap of two", {1, 3, 5}, 2},
        {"stored out of order", {4, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows of the previous case are removed first, because all cases share one store.
        std::vector<PimPresetMsgRecord> rows;
        ASSERT_TRUE(store.Load(rows));
        for (const auto& row : rows)
            ASSERT_TRUE(store.Delete(PimTable::PresetMsg, row.id));
        // A positive id is stored as given, which lets a case build gaps and any order.
        for (long id : c.stored)
            ASSERT_TRUE(store.Add(PimPresetMsgRecord{id, "s", "m"}));
        // NextId only reports the id and does not reserve it, so the Add that follows gets the
        // same one. For the stored ids 4, 1 and 2, both give 3.
        EXPECT_EQ(store.NextId(PimTable::PresetMsg).id, c.expected);
        EXPECT_EQ(store.Add(PimPresetMsgRecord{-1, "new", "m"}).id, c.expected);
    }
}

TEST_F(PimStoreTest, IdentifiersAreUniqueAndPositive)
{
    ASSERT_TRUE(store.Add(PimSmsRecord{7, 1, "123", 129, {}, "a"}));
    // The second add must be refused and not overwrite; the message "a" is checked below.
    const PimResult twice = store.Add(PimSmsRecord{7, 1, "456", 129, {}, "b"});
    EXPECT_EQ(twice.status, PimStatus::DuplicateId);
    // Add reads 0 as a request for a new id, but Rewrite has to name an existing row, so there 0
    // is an error.
    EXPECT_EQ(store.Rewrite(PimSmsRecord{0, 1, "1", 129, {}, "c"}).status, PimStatus::InvalidId);
    EXPECT_EQ(store.Delete(PimTable::SMS, -3).status, PimStatus::InvalidId);
    const auto rows = load<PimSmsRecord>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "a");

    // The file itself refuses what the calls would never write.
    store.Close();
    sqlite::Database raw;
    // Opened without the create flag, so a missing file fails here and is not silently made anew.
    ASSERT_EQ(raw.Open(file(), SQLITE_OPEN_READWRITE), SQLITE_OK);
    // Database turns extended codes on, so the low byte is taken to get the primary code: 275, for
    // instance, becomes 19, SQLITE_CONSTRAINT.
    EXPECT_EQ(raw.Execute("INSERT INTO SMS (id) VALUES (0)") & 0xFF, SQLITE_CONSTRAINT);
    EXPECT_EQ(raw.Execute("INSERT INTO SMS (id) VALUES (7)") & 0xFF, SQLITE_CONSTRAINT);
    // A row without an id is refused even when its seq is given.
    EXPECT_EQ(raw.Execute("INSERT INTO SMS (seq) VALUES (99)") & 0xFF, SQLITE_CONSTRAINT);
}

TEST_F(PimStoreTest, TextLongerThanItsColumnFailsAndWritesNothing)
{
    struct Case {
        const char* what;
        PimPhonebookRecord row;
        PimStatus expected;
    };
    // Starts from a default record and changes one field, so no other column can be the reason for
    // a refusal.
    auto with = [](auto set) {
        PimPhonebookRecord r;
        set(r);
        return r;
    };
    // The name counts UTF-16 units: 100 times "é" fits although it takes 200 bytes, and 50 emoji
    // make 100 units, while a 51st brings 102. Phone numbers count bytes, up to 50. File names
    // hold 255.
    const std::vector<Case> cases = {
        {"name of 100 characters", with([](auto& r) { r.name = repeat("é", 100); }), PimStatus::Ok},
        {"name of 101 characters", with([](auto& r) { r.name = repeat("a", 101); }), PimStatus::TextTooLong},
        {"name of 50 characters outside the BMP (100 units)",
         with([](auto& r) { r.name = repeat("\xF0\x9F\x98\x80", 50); }), PimStatus::Ok},
        {"name of 51 characters outside the BMP (102 units)",
         with([](auto& r) { r.name = repeat("\xF0\x9F\x98\x80", 51); }), PimStatus::TextTooLong},
        {"mobile number of 50 bytes", with([](auto& r) { r.mobile = repeat("1", 50); }), PimStatus::Ok},
        {"mobile number of 51 bytes", with([](auto& r) { r.mobile = repeat("1", 51); }), PimStatus::TextTooLong},
        {"fax number of 51 bytes", with([](auto& r) { r.fax = repeat("9", 51); }), PimStatus::TextTooLong},
        {"melody file name of 255 characters", with([](auto& r) { r.melodyFile = repeat("m", 255); }), PimStatus::Ok},
        {"graphic file name of 256 characters", with([](auto& r) { r.graphicFile = repeat("g", 256); }),
         PimStatus::TextTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long before = 0, after = 0;
        // Accepted rows stay in the table from case to case, so the check is on the difference:
        // one more row, or none.
        ASSERT_TRUE(store.Count(PimTable::Phonebook, before));
        const PimResult added = store.Add(c.row);
        EXPECT_EQ(added.status, c.expected) << added.detail;
        ASSERT_TRUE(store.Count(PimTable::Phonebook, after));
        EXPECT_EQ(after, before + (c.expected == PimStatus::Ok ? 1 : 0));
        if (c.expected != PimStatus::Ok) {
            // The reason names the table and leads on to the column, so the caller can tell which
            // text was too long.
            EXPECT_NE(added.detail.find("Phonebook."), std::string::npos) << added.detail;
        }
    }

    // A rewrite that is too long leaves the row as it was.
    PimScheduleRecord memo{0, {}, false, {}, "s", repeat("a", 200)};
    const long id = store.Add(memo).id;
    ASSERT_GT(id, 0);
    // The new memo is a single unit over the limit of 200. The row is refused as a whole, and the
    // old memo is not replaced by a shortened one.
    EXPECT_EQ(store.Rewrite(PimScheduleRecord{id, {}, false, {}, "s", repeat("b", 201)}).status, PimStatus::TextTooLong);
    EXPECT_EQ(load<PimScheduleRecord>().at(0).memo, repeat("a", 200));
}

// The cases the store must get right for the data library.
TEST_F(PimStoreTest, MelodyFileNameOfTwentyCharactersIsKeptOnAddAndRewrite)
{
    PimPhonebookRecord entry = phonebookSample(1);
    entry.melodyFile = "Frühlingsmelodie.mmf";  // 20 characters, 21 bytes
    // The id has to be kept in the record, because the Rewrite below finds its row by it.
    entry.id = store.Add(entry).id;
    EXPECT_EQ(load<PimPhonebookRecord>().at(0).melodyFile, entry.melodyFile);
    entry.melodyFile = "Herbstmelodie 01.mmf";
    ASSERT_TRUE(store.Rewrite(entry));
    EXPECT_EQ(load<PimPhonebookRecord>().at(0).melodyFile, "Herbstmelodie 01.mmf");
}

TEST_F(PimStoreTest, FaxNumberLongerThanTheOfficeNumberIsKeptWholeOnRewrite)
{
    PimPhonebookRecord entry;
    entry.office = "12";
    entry.fax = "3";
    entry.id = store.Add(entry).id;
    // The new fax number has 21 characters and the office number 2. A write that measured the fax
    // by the office number would leave "+4".
    entry.fax = "+49 89 1234567890 123";
    ASSERT_TRUE(store.Rewrite(entry));
    const auto back = load<PimPhonebookRecord>().at(0);
    EXPECT_EQ(back.office, "12");
    EXPECT_EQ(back.fax, "+49 89 1234567890 123");
}

TEST_F(PimStoreTest, ScheduleMemoOfHundredFiftyCharactersIsKeptWholeOnAddAndRewrite)
{
    // 150 times "ä" is 150 UTF-16 units but 300 bytes. It fits the limit of 200 only when units
    // are counted, so a limit taken in bytes would fail here.
    PimScheduleRecord entry{0, COleDateTime(45000.5), true, COleDateTime(45000.25), "Termin", repeat("ä", 150)};
    entry.id = store.Add(entry).id;
    EXPECT_EQ(load<PimScheduleRecord>().at(0).memo, repeat("ä", 150));
    entry.memo = repeat("ö", 150);
    ASSERT_TRUE(store.Rewrite(entry));
    EXPECT_EQ(load<PimScheduleRecord>().at(0).memo, repeat("ö", 150));
}

TEST_F(PimStoreTest, VanishedRowGivesNotFoundAndChangesNothing)
{
    const long kept = store.Add(PimReservedCallRecord{0, {}, false, {}, "1", "kept", ""}).id;
    const long gone = store.Add(PimReservedCallRecord{0, {}, false, {}, "2", "gone", ""}).id;
    ASSERT_TRUE(store.Delete(PimTable::ReservedCall, gone));
    // A rewrite of a missing row must report it and not insert it; the row count below would show
    // a row that came back.
    EXPECT_EQ(store.Rewrite(PimReservedCallRecord{gone, {}, false, {}, "3", "back", ""}).status, PimStatus::NotFound);
    EXPECT_EQ(store.Delete(PimTable::ReservedCall, gone).status, PimStatus::NotFound);
    const auto rows = load<PimReservedCallRecord>();
    ASSERT_EQ(rows.size(), 1u);
    // Also checks that neither failed call touched the neighbouring row.
    EXPECT_EQ(rows[0].id, kept);
    EXPECT_EQ(rows[0].name, "kept");
}

TEST_F(PimStoreTest, SmsNumberTypeColumnKeepsWhatWasWritten)
{
    // The data library derives the type from the number on load; the store keeps
    // the column as it was written.
    ASSERT_TRUE(store.Add(PimSmsRecord{0, 3, "0171234567", 145, COleDateTime(45000.0), "text"}));
    const auto back = load<PimSmsRecord>().at(0);
    EXPECT_EQ(back.number, "0171234567");
    EXPECT_EQ(back.numberType, 145);
}

TEST_F(PimStoreTest, EmptyTablesLoadEmpty)
{
    EXPECT_TRUE(load<PimPhonebookRecord>().empty());
    EXPECT_TRUE(load<PimSmsRecord>().empty());
    EXPECT_TRUE(load<PimScheduleRecord>().empty());
    EXPECT_TRUE(load<PimAnniversaryRecord>().empty());
    EXPECT_TRUE(load<PimReservedCallRecord>().empty());
    EXPECT_TRUE(load<PimToDoRecord>().empty());
    EXPECT_TRUE(load<PimPresetMsgRecord>().empty());
    // Starts at -1, so the 0 expected below must have been written by Count.
    long rows = -1;
    ASSERT_TRUE(store.Count(PimTable::ToDoList, rows));
    EXPECT_EQ(rows, 0);
}

TEST_F(PimStoreTest, NullColumnsReadAsEmptyOrDefault)
{
    // Row 1 is filled with values other than the defaults, so that anything carried over from it
    // into the almost empty row 2 would show.
    ASSERT_TRUE(store.Add(PimToDoRecord{0, true, true, 2, true, true, COleDateTime(1.0), COleDateTime(2.0),
                                        COleDateTime(3.0), "first", "memo"}));
    store.Close();
    {
        // A row with nothing but its identifier, as another tool might leave one.
        sqlite::Database raw;
        ASSERT_EQ(raw.Open(file(), SQLITE_OPEN_READWRITE), SQLITE_OK);
        ASSERT_EQ(raw.Execute("INSERT INTO ToDoList (id) VALUES (2)"), SQLITE_OK);
    }
    reopen();
    const auto rows = load<PimToDoRecord>();
    ASSERT_EQ(rows.size(), 2u);
    // A NULL column has to leave the field as a default record has it, so the expected row is a
    // default record with only its id set.
    PimToDoRecord expected;
    expected.id = 2;
    EXPECT_EQ(rows[1], expected);
    EXPECT_EQ(rows[0].subject, "first");
}

TEST_F(PimStoreTest, ClosedStoreAnswersNotOpen)
{
    store.Close();
    std::vector<PimSmsRecord> rows;
    EXPECT_EQ(store.Load(rows).status, PimStatus::NotOpen);
    EXPECT_EQ(store.Add(PimSmsRecord{}).status, PimStatus::NotOpen);
    PimSmsRecord stored;
    // With a valid id the answer NotOpen can come only from the closed store and not from the id
    // check.
    stored.id = 1;
    EXPECT_EQ(store.Rewrite(stored).status, PimStatus::NotOpen);
    EXPECT_EQ(store.Delete(PimTable::SMS, 1).status, PimStatus::NotOpen);
}

TEST(PimStoreFile, IsMadeInTheUsersDataFolder)
{
    test::TempDir dir(true);
    CPimStore store;
    // Without an argument the store chooses its own path and makes the missing folders on the way.
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.Path(), (dir / "data" / "Velmora" / "Quillon" / "PIM.db").string());
    ASSERT_TRUE(store.Add(PimPresetMsgRecord{0, "kept", "m"}));
    store.Close();
    ASSERT_TRUE(store.Open());
    std::vector<PimPresetMsgRecord> rows;
    ASSERT_TRUE(store.Load(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].subject, "kept");
    EXPECT_EQ(store.TakeDamageReport(), "");
    // Nothing but the store is left in the folder once it is closed.
    store.Close();
    // Any journal or lock file SQLite keeps beside the database must be gone after Close, so that
    // the one file is the whole store.
    EXPECT_EQ(test::FilesIn(dir / "data" / "Velmora" / "Quillon"), (std::set<std::string>{"PIM.db"}));
}

// Files that are not this store, and what must happen to each.
TEST(PimStoreFile, DamagedOrForeignFileIsKeptAsideAndANewStoreMade)
{
    test::TempDir source;
    const std::string good = (source / "good.db").string();
    {
        CPimStore store;
        ASSERT_TRUE(store.Open(good));
        // 400 full rows make the file large enough for the cut and the overwritten page in its
        // middle to hit table data.
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(store.Add(phonebookSample(i)));
    }
    // Read after the store's block has ended, so that all writes have reached the file.
    const std::string goodBytes = test::TempDir::readFile(good);
    ASSERT_GT(goodBytes.size(), 64u * 1024);

    auto damaged = [&](size_t from, size_t length) {
        std::string bytes = goodBytes;
        // The filler changes with the position, so the damage is no run of one value: offset 16
        // gets 0xB5 and offset 17 gets 0xB4. The second condition stops it at the end of the file.
        for (size_t i = from; i < from + length && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(0xA5 ^ i);
        return bytes;
    };
    std::string foreign;
    {
        test::TempDir other;
        sqlite::Database db;
        ASSERT_EQ(db.Open((other / "x.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
        // The foreign file has a table named like one of the store's but with other columns, so a
        // table name alone must not make a file pass as the store.
        ASSERT_EQ(db.Execute("CREATE TABLE Phonebook (name TEXT); INSERT INTO Phonebook VALUES ('someone')"), SQLITE_OK);
        db.Close();
        foreign = test::TempDir::readFile(other / "x.db");
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The Access text contains zero bytes, so its length of 20 is given; with 4076 more it fills
    // 4096 bytes. The header case spares the first 16 bytes, SQLite's signature, and the schema
    // case spares the whole 100-byte header, so each gets past the check before the one it is
    // meant for.
    const std::vector<Case> cases = {
        {"a text file", "Name;Number\nAnna;0171\n"},
        {"an Access file", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(4076, '\0')},
        {"another program's SQLite file", foreign},
        {"the store cut short", goodBytes.substr(0, goodBytes.size() / 2)},
        {"the header damaged", damaged(16, 80)},
        {"a table page overwritten", damaged(goodBytes.size() / 2, 4096)},
        {"the schema page overwritten", damaged(100, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string file = (dir / "PIM.db").string();
        test::TempDir::writeFile(file, c.bytes);
        CPimStore store;
        // The open succeeds because a new store takes the file's place. What happened is told only
        // by the damage report.
        const PimResult opened = store.Open(file);
        ASSERT_TRUE(opened) << opened.detail;
        const std::string report = store.TakeDamageReport();
        EXPECT_NE(report.find("cannot be used"), std::string::npos) << report;
        // Taking the report clears it, so the user is told once.
        EXPECT_EQ(store.TakeDamageReport(), "");
        // The old bytes are kept, whole, beside the new store.
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("PIM.db.damaged-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        // The bytes are compared whole, which shows that the old file was moved or copied before
        // anything was written to it.
        EXPECT_EQ(test::TempDir::readFile(aside[0]), c.bytes);
        EXPECT_NE(report.find(aside[0].string()), std::string::npos) << report;
        std::vector<PimPhonebookRecord> rows;
        ASSERT_TRUE(store.Load(rows));
        EXPECT_TRUE(rows.empty());
        // The replacement must be a working store and not merely an empty file that opens.
        EXPECT_TRUE(store.Add(phonebookSample(1)));
    }
}

TEST(PimStoreFile, EmptyFileIsTakenAsNoStore)
{
    test::TempDir dir;
    const std::string file = (dir / "PIM.db").string();
    // SQLite takes a file of zero length as an empty database, so there is nothing to set aside
    // and no report.
    test::TempDir::writeFile(file, "");
    CPimStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_EQ(store.TakeDamageReport(), "");
    EXPECT_TRUE(store.Add(PimPresetMsgRecord{0, "a", "b"}));
}

TEST(PimStoreFile, FolderThatCannotHoldTheStoreFailsTheOpen)
{
    test::TempDir dir;
    // A plain file stands where the folder would have to be, which makes the path impossible
    // whatever rights the test runs with.
    test::TempDir::writeFile(dir / "plain", "x");
    CPimStore store;
    const PimResult opened = store.Open((dir / "plain" / "PIM.db").string());
    EXPECT_EQ(opened.status, PimStatus::Failed);
    // A failed open leaves the object closed, and the reason says that the store could not be
    // made.
    EXPECT_FALSE(store.IsOpen());
    EXPECT_NE(opened.detail.find("cannot be made"), std::string::npos) << opened.detail;
}

} // namespace
