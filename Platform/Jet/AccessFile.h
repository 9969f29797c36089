#pragma once
// Reading Access database files (.mdb, JET3 and JET4; the later ACE files as far
// as the reader knows them), read-only, for the Access-file import.
//
// libmdb reads the file in a program of its own (quillon-access-reader, next to
// the libraries), under a time limit: a damaged file can make libmdb crash or
// loop, and that must end as Damaged, not take the caller with it. A table is
// read whole when it is opened; its rows are then walked in memory.
//
// Tables are opened by name (without regard to ASCII case, as Access names them)
// and their columns addressed by ordinal from 1, in the table's column order, as
// the importer binds them. Texts and memos come as UTF-8, whatever the file's own
// coding; integers, booleans, floating-point numbers and dates (OLE dates) keep
// their values. A file that is missing, not an Access file, encrypted or damaged
// gives a failure that says so, never a crash and never a partial table passed
// off as whole.
#include "Platform/Jet/JetApi.h"
#include "Platform/Win/OleDate.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class AccessStatus {
    Ok,
    Unreadable,     // the file is missing or cannot be read
    NotAccess,      // the bytes are not an Access database (an encrypted ACE file is one)
    Damaged,        // it starts as one but its pages cannot be read
    NoTable,        // the file has no table of that name
    NotOpen,        // no file is open
};

struct AccessResult {
    AccessStatus status = AccessStatus::NotOpen;
    std::string detail;

    explicit operator bool() const { return status == AccessStatus::Ok; }
};

enum class AccessFormat { None, Jet3, Jet4, Ace };

enum class AccessType {
    Boolean, Byte, Integer, LongInteger, Currency, Single, Double, DateTime,
    Binary, Text, OleObject, Memo, ReplicationId, Decimal, Other,
};

struct AccessColumn {
    std::string name;
    AccessType type = AccessType::Other;
    int size = 0;            // bytes, as the file declares it (0 for memos)
};

// One value as the reader takes it from a file: null or not, its text (numbers
// in digits, booleans "1" or "0"), and for dates and floating-point numbers the
// number itself.
struct AccessValue {
    bool null = true;
    bool hasNumber = false;
    double number = 0.0;
    std::string text;
};

class CAccessTable;

class JET_API CAccessFile {
public:
    CAccessFile();
    ~CAccessFile();
    CAccessFile(const CAccessFile&) = delete;
    CAccessFile& operator=(const CAccessFile&) = delete;

    // Opens the file read-only; nothing is ever written to it.
    AccessResult Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    AccessFormat Format() const;

    // The names of the user's tables, in the file's order (no system tables).
    std::vector<std::string> TableNames() const;

    // Reads a table by name; its rows are then walked from the first.
    AccessResult OpenTable(const std::string& name, CAccessTable& table) const;

    // How long one read of the file may take before it counts as damaged (60 s).
    static void SetTimeLimit(std::chrono::milliseconds limit);

private:
    std::string path_;
    AccessFormat format_ = AccessFormat::None;
    std::vector<std::string> tables_;
};

class JET_API CAccessTable {
public:
    CAccessTable();
    ~CAccessTable();
    CAccessTable(const CAccessTable&) = delete;
    CAccessTable& operator=(const CAccessTable&) = delete;

    // Makes the table from rows given here instead of a file's: the importer's
    // tests use it for layouts that no Access file at hand has. Each row holds
    // one value per column.
    void Fill(std::string name, std::vector<AccessColumn> columns, std::vector<std::vector<AccessValue>> rows);

    const std::string& Name() const;
    // Column ordinal n is Columns()[n - 1].
    const std::vector<AccessColumn>& Columns() const;
    // The number of rows the table declares (a damaged table may hold fewer).
    size_t DeclaredRows() const;

    // Moves to the next row: true with a row, false at the end.
    bool Next();
    void Rewind();
    // After the last row: Damaged when the table held fewer rows than it declares
    // (its pages are cut short or unreadable). Ok before the end.
    AccessResult Status() const;

    // Values of the current row by ordinal (1 = the first column). An ordinal
    // outside the table, or no current row, reads as null.
    bool IsNull(int ordinal) const;
    // Any value as text: texts and memos as stored, numbers in digits, dates as
    // "2006-04-27 15:03:41", booleans "1" or "0".
    std::string Text(int ordinal) const;
    // Booleans, bytes, integers and long integers; other types and null: nullopt.
    std::optional<int32_t> Integer(int ordinal) const;
    // A boolean column (false when null); for other columns a non-zero number.
    bool Boolean(int ordinal) const;
    // Single and double columns, and integers widened.
    std::optional<double> Double(int ordinal) const;
    // A date column as the OLE date it holds.
    std::optional<COleDateTime> Date(int ordinal) const;

    struct Impl;

private:
    friend class CAccessFile;
    std::unique_ptr<Impl> t;
};
