/*
 * Keeps seven tables of records in one SQLite file and gives them to callers as typed rows. The
 * CPimStore calls that touch the store's state take one mutex and hand over to Impl, whose openAt
 * makes the file, checks it or moves it aside, and whose prepare builds the statements that the
 * row calls reuse until the store closes. The column definitions from PimTables drive the CREATE
 * text, the SQL, the binding and the reading alike, so their order ties all four together. A write
 * runs in a transaction of its own, and the kept row count changes only after the commit.
 */
#include "Platform/Jet/PimStore.h"

#include "Platform/Jet/PimTables.h"
#include "Platform/Jet/Sqlite.h"
#include "Platform/Win/Paths.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace pimstore;

namespace {

// Marks a file as this store ("QPIM") and its layout's version.
constexpr int kApplicationId = 0x5150494D;
// isOurs accepts this number alone, so raising it makes openAt move existing stores aside unless
// they are converted first.
constexpr int kSchemaVersion = 1;
constexpr size_t kTableCount = 7;

// The enum's value is the index into Impl's statements and into the names of PimTableName, so it
// must stay below kTableCount.
size_t slot(PimTable table)
{
    return static_cast<size_t>(table);
}

PimResult ok(long id = 0)
{
    return {PimStatus::Ok, id, {}};
}

PimResult failure(PimStatus status, std::string detail, long id = 0)
{
    return {status, id, std::move(detail)};
}

// The prepared statements of one table, made once when the store opens.
struct TableStatements {
    const char* name = "";
    sqlite::Statement select;      // every row in insertion order
    sqlite::Statement insert;      // ?1 id, then the columns
    sqlite::Statement update;      // ?1 id, then the columns
    sqlite::Statement remove;      // ?1 id
    sqlite::Statement exists;      // ?1 id
    sqlite::Statement firstGap;    // the lowest id + 1 that is free, above a used id
    sqlite::Statement count;       // COUNT(*)
    sqlite::Statement maxId;       // MAX(id), from the index
    // The number of rows, counted once and kept by the writes: the store holds
    // the file alone while open.
    long rows = -1;
};

// Resets a statement when the call that ran it ends, whatever way it ends.
struct ResetOnExit {
    // Declared in an inner block by the writes, so that the statement is reset before the commit;
    // one left in mid-step would keep its transaction busy.
    sqlite::Statement& statement;
    ~ResetOnExit() { statement.Reset(); }
};

// A rename lasts through a power cut only when the folder itself is synced. It is done as far as
// possible: a folder that cannot be opened is passed over.
void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Strips the record type from the columns, so that CreateStatement needs only names and kinds.
template <class R>
std::vector<std::pair<std::string, Kind>> columnKinds()
{
    std::vector<std::pair<std::string, Kind>> kinds;
    for (const auto& column : Def<R>().columns)
        kinds.emplace_back(column.name, column.kind);
    return kinds;
}

// Each definition has a type of its own, so fn must be generic. The walk cannot be stopped early,
// which is why the callers carry a flag or result code that turns the remaining calls into no-ops.
template <class Fn>
void forEachTable(Fn&& fn)
{
    fn(Def<PimPhonebookRecord>());
    fn(Def<PimSmsRecord>());
    fn(Def<PimScheduleRecord>());
    fn(Def<PimAnniversaryRecord>());
    fn(Def<PimReservedCallRecord>());
    fn(Def<PimToDoRecord>());
    fn(Def<PimPresetMsgRecord>());
}

// Used both to make a table and to recognise it later, so a change in this text, even in its
// spacing, makes existing stores count as foreign.
template <class R>
std::string createStatement(const TableDef<R>& def)
{
    return CreateStatement(def.name, columnKinds<R>());
}

// What opening an existing file found.
enum class Found { Ours, Busy, Foreign, Failed };

} // namespace

// Nothing in here takes the lock; the CPimStore calls hold it already, and std::mutex cannot be
// taken twice by one thread. The tables are declared after db so that their statements are
// destroyed before the connection they belong to.
struct CPimStore::Impl {
    std::mutex lock;
    std::string path;
    sqlite::Database db;
    std::array<TableStatements, kTableCount> tables;
    // Closing does not clear this: it waits for TakeDamageReport even when the open that set it
    // failed.
    std::string damage;

    bool open() const { return db.IsOpen(); }

    // Extended codes keep the primary code in their low byte: 517 & 0xFF is 5, SQLITE_BUSY. The
    // message is the connection's latest error, so call this before anything else runs on db.
    PimResult sqliteFailure(int rc, const char* what) const
    {
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || (rc & 0xFF) == SQLITE_BUSY)
            return failure(PimStatus::Busy, std::string(what) + ": the store is in use by another process");
        return failure(PimStatus::Failed, std::string(what) + ": " + db.ErrorMessage());
    }

    // --- opening ---------------------------------------------------------

    // Opens the file for this process alone. The exclusive locking mode keeps the
    // lock from the first write transaction until the store closes, so a second
    // process (another login, a program left running) is told Busy at its open.
    Found openExisting(std::string& why)
    {
        // Without the create flag a missing file is an error and not a new empty database.
        // SQLite's own mutex can be left out because Impl's lock lets one call in at a time.
        int rc = db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (rc != SQLITE_OK) {
            why = db.ErrorMessage();
            db.Close();
            return Found::Failed;
        }
        // SQLite falls back to reading only when a file is write-protected and still reports
        // success, so this has to be asked.
        if (sqlite3_db_readonly(db.Handle(), "main") == 1) {
            why = "the file cannot be written";
            db.Close();
            return Found::Failed;
        }
        db.Execute("PRAGMA locking_mode = EXCLUSIVE");
        // Opening alone does not read the file. This empty transaction takes the write lock and
        // reads the header, so a rival process or a file that is no database shows up here.
        rc = db.Execute("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK)
            rc = db.Execute("COMMIT");
        // Decided before the Foreign cases, since a file that is in use must not be moved aside.
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
            db.Close();
            return Found::Busy;
        }
        // Foreign makes openAt move the file away, so of the codes from the empty transaction only
        // these two lead there; others, such as an I/O error, leave the file where it is.
        if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT) {
            why = db.ErrorMessage();
            db.Close();
            return Found::Foreign;
        }
        if (rc != SQLITE_OK) {
            why = db.ErrorMessage();
            db.Close();
            return Found::Failed;
        }
        if (!isOurs(why)) {
            db.Close();
            return Found::Foreign;
        }
        // With WAL, FULL syncs the log at every commit, so a committed write outlives a power cut.
        db.Execute("PRAGMA journal_mode = WAL");
        db.Execute("PRAGMA synchronous = FULL");
        if (!prepare(why)) {
            db.Close();
            return Found::Failed;
        }
        return Found::Ours;
    }

    // The flag is only ever turned off, so one variable can gather several calls. An SQLite file
    // that was never marked gives 0, which matches neither of the store's marks.
    int pragmaInt(const char* sql, bool& readable) const
    {
        sqlite::Statement s(db, sql);
        const int rc = s.Step();
        readable = readable && rc == SQLITE_ROW;
        return rc == SQLITE_ROW ? static_cast<int>(s.Int64(0)) : 0;
    }

    // The file is this store's: its marks, the seven tables as made here, and a
    // structure SQLite finds sound.
    bool isOurs(std::string& why) const
    {
        bool readable = true;
        const int appId = pragmaInt("PRAGMA application_id", readable);
        const int version = pragmaInt("PRAGMA user_version", readable);
        if (!readable) {
            why = db.ErrorMessage();
            return false;
        }
        if (appId != kApplicationId) {
            why = "it is not a store of this program";
            return false;
        }
        if (version != kSchemaVersion) {
            why = "its layout version is " + std::to_string(version);
            return false;
        }
        bool tablesMatch = true;
        // SQLite keeps the CREATE text of a table, so comparing texts checks the columns, their
        // order and their types at once. Additional tables are not looked for.
        forEachTable([&](const auto& def) {
            sqlite::Statement s(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
            s.Bind(1, std::string_view(def.name));
            // After the first mismatch the test short-circuits, and why keeps naming the first bad
            // table.
            if (!tablesMatch || s.Step() != SQLITE_ROW || s.Text(0) != createStatement(def)) {
                if (tablesMatch)
                    why = std::string("its table \"") + def.name + "\" is missing or different";
                tablesMatch = false;
            }
        });
        if (!tablesMatch)
            return false;
        // It answers with the single row "ok" or with one row per problem, of which the first goes
        // into the message. It has to read through the database, so the cheaper checks go first.
        sqlite::Statement check(db, "PRAGMA quick_check");
        if (check.Step() != SQLITE_ROW) {
            why = db.ErrorMessage();
            return false;
        }
        if (check.Text(0) != "ok") {
            why = "its structure is damaged (" + check.Text(0) + ")";
            return false;
        }
        return true;
    }

    // Makes a new store in a temporary file of the same folder and moves it into
    // place only when complete, never over a file that appeared meanwhile.
    // False with why when it could not; true also when another file took the place.
    bool createNew(std::string& why)
    {
        // The template lies next to the store because a rename cannot cross file systems. mkstemp
        // writes the chosen name into this string and creates the file, which reserves the name.
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            why = std::strerror(errno);
            return false;
        }
        ::close(fd);
        bool made = false;
        {
            // The block ends the transaction and the connection before the rename: closing the
            // last connection of a WAL database brings the log into the main file, and only the
            // main file is moved.
            sqlite::Database fresh;
            int rc = fresh.Open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            if (rc == SQLITE_OK)
                rc = fresh.Execute("PRAGMA journal_mode = WAL");
            if (rc == SQLITE_OK)
                rc = fresh.Execute("PRAGMA synchronous = FULL");
            sqlite::Transaction tx(fresh);
            // An earlier error is kept, and each later step runs only while the code is still Ok,
            // so the first failure decides.
            rc = rc == SQLITE_OK ? tx.Result() : rc;
            // Constant texts: the marks are this program's own numbers.
            const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId)
                                      + "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
            if (rc == SQLITE_OK)
                rc = fresh.Execute(marks.c_str());
            forEachTable([&](const auto& def) {
                if (rc == SQLITE_OK)
                    rc = fresh.Execute(createStatement(def).c_str());
            });
            if (rc == SQLITE_OK)
                rc = tx.Commit();
            made = rc == SQLITE_OK;
            if (!made)
                why = fresh.ErrorMessage();
        }
        // EEXIST counts as made: another process was quicker, and openAt goes on to open its file.
        // The unlink that follows removes the temporary file in that case; after a rename that
        // worked it finds nothing.
        if (made && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0
            && errno != EEXIST) {
            why = std::strerror(errno);
            made = false;
        }
        ::unlink(temp.c_str());
        std::error_code ignored;
        std::filesystem::remove(temp + "-wal", ignored);
        std::filesystem::remove(temp + "-shm", ignored);
        if (made)
            syncFolder(std::filesystem::path(path).parent_path());
        return made;
    }

    // Moves a damaged or foreign file (and its journal) aside; false when it stays.
    bool keepAside(const std::string& why)
    {
        // The main file moves first: if that fails, its journals are still beside it and nothing
        // has changed.
        const std::string aside = winpath::DamagedFileName(path);
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            damage = "The local store \"" + path + "\" cannot be used (" + why
                     + ") and could not be moved aside: " + std::strerror(errno) + ".";
            return false;
        }
        // SQLite finds a log by the database's name plus the suffix. The logs therefore take the
        // new name along with their file, and none stays behind to be taken for the new store's.
        for (const char* journal : {"-wal", "-journal"}) {
            if (std::filesystem::exists(path + journal))
                ::rename((path + journal).c_str(), (aside + journal).c_str());
        }
        // The -shm file is only an index of the log, which SQLite can build again.
        std::error_code ignored;
        std::filesystem::remove(path + "-shm", ignored);
        damage = "The local store \"" + path + "\" cannot be used (" + why + "). It was kept as \"" + aside
                 + "\" and a new, empty store was made.";
        return true;
    }

    // Makes the file if there is none, opens it, and repeats after a foreign file was moved aside.
    // For a foreign file, round one moves it away and round two creates a store and opens it. The
    // third round is for another foreign file turning up in between, and the limit keeps such a
    // case from looping.
    PimResult openAt(const std::string& where)
    {
        path = where;
        std::error_code ec;
        const std::filesystem::path file(path);
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        // An empty file holds nothing to keep: a store whose making was cut short.
        if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0
            && !std::filesystem::exists(path + "-wal", ec))
            std::filesystem::remove(file, ec);

        std::string why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!std::filesystem::exists(file, ec) && !createNew(why))
                return failure(PimStatus::Failed, "The local store \"" + path + "\" cannot be made: " + why);
            switch (openExisting(why)) {
            case Found::Ours:
                return ok();
            case Found::Busy:
                return failure(PimStatus::Busy, "The local store \"" + path + "\" is in use by another process.");
            case Found::Failed:
                return failure(PimStatus::Failed, "The local store \"" + path + "\" cannot be opened: " + why);
            case Found::Foreign:
                // On failure keepAside has already put the full message into damage, which serves
                // as the detail here too.
                if (!keepAside(why))
                    return failure(PimStatus::Failed, damage);
                break;
            }
        }
        return failure(PimStatus::Failed, "The local store \"" + path + "\" cannot be opened: " + why);
    }

    // Builds the SQL from the column list. For columns a and b the pieces are "id, a, b", "?1, ?2,
    // ?3" and "a = ?2, b = ?3", so insert and update share their numbering and bindColumns serves
    // both.
    template <class R>
    bool prepareTable(const TableDef<R>& def, std::string& why)
    {
        TableStatements& t = tables[slot(def.table)];
        t.name = def.name;
        const std::string table = std::string("\"") + def.name + "\"";
        std::string names = "id", values = "?1", sets;
        int index = 2;
        for (const auto& column : def.columns) {
            names += std::string(", ") + column.name;
            values += ", ?" + std::to_string(index);
            sets += (sets.empty() ? "" : ", ") + std::string(column.name) + " = ?" + std::to_string(index);
            ++index;
        }
        t.select = sqlite::Statement(db, "SELECT " + names + " FROM " + table + " ORDER BY seq", true);
        t.insert = sqlite::Statement(db, "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")", true);
        // The id stands only in the WHERE part, so a rewrite cannot renumber a row.
        t.update = sqlite::Statement(db, "UPDATE " + table + " SET " + sets + " WHERE id = ?1", true);
        t.remove = sqlite::Statement(db, "DELETE FROM " + table + " WHERE id = ?1", true);
        t.exists = sqlite::Statement(db, "SELECT 1 FROM " + table + " WHERE id = ?1", true);
        // For ids 1, 2 and 5, the row with 1 is skipped because 2 exists, and the row with 2 gives
        // 3. Id 1 itself is never offered, so nextId tests it separately.
        t.firstGap = sqlite::Statement(db, "SELECT a.id + 1 FROM " + table + " AS a WHERE NOT EXISTS (SELECT 1 FROM "
                                               + table + " AS b WHERE b.id = a.id + 1) ORDER BY a.id LIMIT 1", true);
        t.count = sqlite::Statement(db, "SELECT COUNT(*) FROM " + table, true);
        t.maxId = sqlite::Statement(db, "SELECT COALESCE(MAX(id), 0) FROM " + table, true);
        for (const sqlite::Statement* s :
             {&t.select, &t.insert, &t.update, &t.remove, &t.exists, &t.firstGap, &t.count, &t.maxId}) {
            if (!s->Valid()) {
                why = db.ErrorMessage();
                return false;
            }
        }
        return true;
    }

    // The first table that fails stops the preparing of the rest, and why keeps its message.
    bool prepare(std::string& why)
    {
        bool prepared = true;
        forEachTable([&](const auto& def) { prepared = prepared && prepareTable(def, why); });
        return prepared;
    }

    // The statements go first, since SQLite does not fully close a connection that still has some.
    // Replacing them also sets the row counts back to -1, so the next store is counted afresh.
    // Open calls this whether or not a store is open.
    void close()
    {
        for (auto& t : tables)
            t = TableStatements{};
        db.Close();
    }

    // --- rows --------------------------------------------------------------

    template <class R>
    static std::optional<std::string> tooLong(const TableDef<R>& def, const R& row)
    {
        // Needed because SQLite does not enforce declared text lengths. Only the text members are
        // looked at: Ansi columns are measured in bytes, the others by Utf16Units, and the first
        // one over its limit is reported. A text exactly at the limit passes.
        for (const auto& column : def.columns) {
            if (const auto* text = std::get_if<std::string R::*>(&column.field)) {
                const std::string& value = row.*(*text);
                const size_t length = column.kind == Kind::Ansi ? value.size() : Utf16Units(value);
                if (length > static_cast<size_t>(column.limit))
                    return std::string(def.name) + "." + column.name + " holds at most " + std::to_string(column.limit)
                           + (column.kind == Kind::Ansi ? " bytes" : " characters") + ", the text has "
                           + std::to_string(length);
            }
        }
        return std::nullopt;
    }

    // Placeholder 1 is the id, which the caller binds, so the columns start at 2. Each column
    // holds a pointer to a record member, and visit picks the binding by that member's type: dates
    // go in as their number, booleans as 1 or 0.
    template <class R>
    static void bindColumns(const TableDef<R>& def, const R& row, sqlite::Statement& s)
    {
        int index = 2;
        for (const auto& column : def.columns) {
            std::visit([&](auto member) {
                using T = std::remove_cvref_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                    s.Bind(index, std::string_view(row.*member));
                else if constexpr (std::is_same_v<T, COleDateTime>)
                    s.Bind(index, (row.*member).m_dt);
                else if constexpr (std::is_same_v<T, bool>)
                    s.Bind(index, int64_t{(row.*member) ? 1 : 0});
                else
                    s.Bind(index, int64_t{row.*member});
            }, column.field);
            ++index;
        }
    }

    // The mirror of bindColumns: result columns count from 0, so the id is 0 and the first column
    // is 1. A new member type needs its own branch in both, or it falls into the integer one.
    template <class R>
    static R readRow(const TableDef<R>& def, const sqlite::Statement& s)
    {
        R row{};
        row.id = static_cast<long>(s.Int64(0));
        int index = 1;
        for (const auto& column : def.columns) {
            std::visit([&](auto member) {
                using T = std::remove_cvref_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<T, std::string>)
                    row.*member = s.Text(index);
                else if constexpr (std::is_same_v<T, COleDateTime>)
                    row.*member = COleDateTime(s.Double(index));
                else if constexpr (std::is_same_v<T, bool>)
                    row.*member = s.Int64(index) != 0;
                else
                    row.*member = static_cast<int32_t>(s.Int64(index));
            }, column.field);
            ++index;
        }
        return row;
    }

    // Gives all rows or none: the caller's list is emptied at the start, and again when a step
    // fails halfway.
    template <class R>
    PimResult load(std::vector<R>& rows)
    {
        const TableDef<R>& def = Def<R>();
        rows.clear();
        if (!open())
            return failure(PimStatus::NotOpen, std::string(def.name) + ": the store is not open");
        sqlite::Statement& s = tables[slot(def.table)].select;
        ResetOnExit reset{s};
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW)
            rows.push_back(readRow(def, s));
        if (rc != SQLITE_DONE) {
            rows.clear();
            return sqliteFailure(rc, def.name);
        }
        // A full read yields the exact count, which spares a later COUNT(*).
        tables[slot(def.table)].rows = static_cast<long>(rows.size());
        return ok();
    }

    // The lowest free id, inside the caller's transaction.
    PimResult nextId(PimTable table)
    {
        // Goes from the cheap test to the dear one. Ids 2, 3: 1 is free, so 1. Ids 1, 2, 3: the
        // count 3 equals the highest id, so 4. Ids 1, 2, 5: the count 3 is not 5, so the gap
        // search gives 3. The middle step holds only because ids are unique and at least 1.
        TableStatements& t = tables[slot(table)];
        {
            ResetOnExit reset{t.exists};
            t.exists.Bind(1, int64_t{1});
            const int rc = t.exists.Step();
            if (rc == SQLITE_DONE)
                return ok(1);
            if (rc != SQLITE_ROW)
                return sqliteFailure(rc, t.name);
        }
        {
            // Ids 1..n without a gap: the next is n + 1.
            long rows = 0;
            const PimResult counted = count(table, rows);
            if (!counted)
                return counted;
            ResetOnExit reset{t.maxId};
            const int rc = t.maxId.Step();
            if (rc != SQLITE_ROW)
                return sqliteFailure(rc, t.name);
            if (t.maxId.Int64(0) == rows)
                return ok(rows + 1);
        }
        ResetOnExit reset{t.firstGap};
        const int rc = t.firstGap.Step();
        // No row would be an error here: id 1 exists by now, and the highest id always has a free
        // number above it.
        if (rc != SQLITE_ROW)
            return sqliteFailure(rc, t.name);
        return ok(static_cast<long>(t.firstGap.Int64(0)));
    }

    // A negative count means not read yet, so the table is counted once and later calls are
    // answered from memory. The caller's variable is set only on success.
    PimResult count(PimTable table, long& rows)
    {
        TableStatements& t = tables[slot(table)];
        if (t.rows < 0) {
            ResetOnExit reset{t.count};
            const int rc = t.count.Step();
            if (rc != SQLITE_ROW)
                return sqliteFailure(rc, t.name);
            t.rows = static_cast<long>(t.count.Int64(0));
        }
        rows = t.rows;
        return ok();
    }

    // After a committed write; a count not read yet stays unread.
    void counted(PimTable table, long change)
    {
        long& rows = tables[slot(table)].rows;
        if (rows >= 0)
            rows += change;
    }

    // Refuses a text that is too long before any transaction starts, then inserts, commits, and
    // only then raises the count. Returns the id that the row was given.
    template <class R>
    PimResult add(const R& row)
    {
        const TableDef<R>& def = Def<R>();
        if (!open())
            return failure(PimStatus::NotOpen, std::string(def.name) + ": the store is not open");
        if (auto why = tooLong(def, row))
            return failure(PimStatus::TextTooLong, *why);
        sqlite::Transaction tx(db);
        if (tx.Result() != SQLITE_OK)
            return sqliteFailure(tx.Result(), def.name);
        long id = row.id;
        // Zero or a negative id asks for a free one. It is looked up inside the insert's
        // transaction, so no other write can take it in between.
        if (id <= 0) {
            const PimResult next = nextId(def.table);
            if (!next)
                return next;
            id = next.id;
        }
        sqlite::Statement& s = tables[slot(def.table)].insert;
        {
            ResetOnExit reset{s};
            s.Bind(1, int64_t{id});
            bindColumns(def, row, s);
            const int rc = s.Step();
            // This is an extended result code; other constraint errors go on to sqliteFailure and
            // come out as Failed.
            if (rc == SQLITE_CONSTRAINT_UNIQUE)
                return failure(PimStatus::DuplicateId, std::string(def.name) + ": id " + std::to_string(id)
                                                           + " is already used", id);
            if (rc != SQLITE_DONE)
                return sqliteFailure(rc, def.name);
        }
        const int rc = tx.Commit();
        if (rc != SQLITE_OK)
            return sqliteFailure(rc, def.name);
        counted(def.table, +1);
        return ok(id);
    }

    // Replaces every column of the row with that id, so the caller must pass a complete record.
    // The number of rows stays the same, and the kept count is left alone.
    template <class R>
    PimResult rewrite(const R& row)
    {
        const TableDef<R>& def = Def<R>();
        if (!open())
            return failure(PimStatus::NotOpen, std::string(def.name) + ": the store is not open");
        if (row.id < 1)
            return failure(PimStatus::InvalidId, std::string(def.name) + ": no row has id " + std::to_string(row.id), row.id);
        if (auto why = tooLong(def, row))
            return failure(PimStatus::TextTooLong, *why, row.id);
        sqlite::Transaction tx(db);
        if (tx.Result() != SQLITE_OK)
            return sqliteFailure(tx.Result(), def.name);
        sqlite::Statement& s = tables[slot(def.table)].update;
        {
            ResetOnExit reset{s};
            s.Bind(1, int64_t{row.id});
            bindColumns(def, row, s);
            const int rc = s.Step();
            if (rc != SQLITE_DONE)
                return sqliteFailure(rc, def.name);
            // An update that matches nothing still ends in SQLITE_DONE, so the change count has to
            // tell. SQLite counts matched rows, so writing the same values again also gives 1.
            if (db.Changes() != 1)
                return failure(PimStatus::NotFound, std::string(def.name) + ": no row has id " + std::to_string(row.id),
                               row.id);
        }
        const int rc = tx.Commit();
        if (rc != SQLITE_OK)
            return sqliteFailure(rc, def.name);
        return ok(row.id);
    }

    // A deleted id becomes free again: after removing 2 from 1, 2, 3, the next Add without an id
    // gets 2.
    PimResult remove(PimTable table, long id)
    {
        // The name comes from PimTableName here because the statements' own name is empty while
        // the store is closed.
        if (!open())
            return failure(PimStatus::NotOpen, std::string(PimTableName(table)) + ": the store is not open");
        TableStatements& t = tables[slot(table)];
        if (id < 1)
            return failure(PimStatus::InvalidId, std::string(t.name) + ": no row has id " + std::to_string(id), id);
        sqlite::Transaction tx(db);
        if (tx.Result() != SQLITE_OK)
            return sqliteFailure(tx.Result(), t.name);
        {
            ResetOnExit reset{t.remove};
            t.remove.Bind(1, int64_t{id});
            const int rc = t.remove.Step();
            if (rc != SQLITE_DONE)
                return sqliteFailure(rc, t.name);
            if (db.Changes() != 1)
                return failure(PimStatus::NotFound, std::string(t.name) + ": no row has id " + std::to_string(id), id);
        }
        const int rc = tx.Commit();
        if (rc != SQLITE_OK)
            return sqliteFailure(rc, t.name);
        counted(table, -1);
        return ok(id);
    }
};

// The list must follow the order of PimTable's values, since slot picks the entry. The pointers
// are to constant texts and stay valid.
const char* PimTableName(PimTable table)
{
    static constexpr std::array<const char*, kTableCount> names{
        "Phonebook", "SMS", "Schedule", "Anniversary", "ReservedCall", "ToDoList", "PresetMsg"};
    return names[slot(table)];
}

CPimStore::CPimStore() : m(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
CPimStore::~CPimStore() = default;

std::string CPimStore::DefaultPath()
{
    return winpath::UserDataDir() + "/" + kFileName;
}

// The store that was open is closed first, and stays closed if the new one fails. An empty path
// means the default one.
PimResult CPimStore::Open(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m->lock);
    m->close();
    PimResult result = m->openAt(path.empty() ? DefaultPath() : path);
    if (!result)
        m->close();
    return result;
}

void CPimStore::Close()
{
    std::lock_guard<std::mutex> guard(m->lock);
    m->close();
}

bool CPimStore::IsOpen() const
{
    std::lock_guard<std::mutex> guard(m->lock);
    return m->open();
}

std::string CPimStore::Path() const
{
    std::lock_guard<std::mutex> guard(m->lock);
    // Still the last path tried after Close or a failed Open, so it does not tell whether a store
    // is open.
    return m->path;
}

std::string CPimStore::TakeDamageReport()
{
    std::lock_guard<std::mutex> guard(m->lock);
    // Taking the report empties it, so it is handed out once.
    return std::exchange(m->damage, std::string());
}

// Impl's templates are out of a caller's reach, so each record type gets three plain overloads
// that lock and forward. Anniversaries need their own: their record derives from the schedule's,
// and would otherwise convert to it and be written to the Schedule table.
#define PIM_STORE_ROW_CALLS(Record)                                                         \
    PimResult CPimStore::Load(std::vector<Record>& rows)                                    \
    {                                                                                       \
        std::lock_guard<std::mutex> guard(m->lock);                                         \
        return m->load(rows);                                                               \
    }                                                                                       \
    PimResult CPimStore::Add(const Record& row)                                             \
    {                                                                                       \
        std::lock_guard<std::mutex> guard(m->lock);                                         \
        return m->add(row);                                                                 \
    }                                                                                       \
    PimResult CPimStore::Rewrite(const Record& row)                                         \
    {                                                                                       \
        std::lock_guard<std::mutex> guard(m->lock);                                         \
        return m->rewrite(row);                                                             \
    }

// A new record type needs a line here as well as in forEachTable and PimTableName, and a higher
// kTableCount.
PIM_STORE_ROW_CALLS(PimPhonebookRecord)
PIM_STORE_ROW_CALLS(PimSmsRecord)
PIM_STORE_ROW_CALLS(PimScheduleRecord)
PIM_STORE_ROW_CALLS(PimAnniversaryRecord)
PIM_STORE_ROW_CALLS(PimReservedCallRecord)
PIM_STORE_ROW_CALLS(PimToDoRecord)
PIM_STORE_ROW_CALLS(PimPresetMsgRecord)

#undef PIM_STORE_ROW_CALLS

PimResult CPimStore::Delete(PimTable table, long id)
{
    std::lock_guard<std::mutex> guard(m->lock);
    return m->remove(table, id);
}

// Reserves nothing: the answer stays the same until a write changes the table, and an Add in
// between can take the id. Add with id 0 finds and uses one in a single call.
PimResult CPimStore::NextId(PimTable table)
{
    std::lock_guard<std::mutex> guard(m->lock);
    // nextId does not test this itself, and its statements exist only while the store is open.
    if (!m->open())
        return failure(PimStatus::NotOpen, std::string(PimTableName(table)) + ": the store is not open");
    return m->nextId(table);
}

PimResult CPimStore::Count(PimTable table, long& rows)
{
    std::lock_guard<std::mutex> guard(m->lock);
    // Set before the checks, so the caller reads 0 and not an old value when the call fails.
    rows = 0;
    if (!m->open())
        return failure(PimStatus::NotOpen, std::string(PimTableName(table)) + ": the store is not open");
    return m->count(table, rows);
}
