#pragma once
// The local store: the file "PIM.db" in the user's data folder, one SQLite
// database with seven tables, one per PC-side kind ("Phonebook", "SMS",
// "Schedule", "Anniversary", "ReservedCall", "ToDoList", "PresetMsg").
//
// - Rows load in insertion order; a rewrite keeps a row's place.
// - Identifiers are unique and at least 1 in every table (constraints of the
//   file), and rows are found by identifier through its index.
// - Every add, rewrite and delete is one transaction in a WAL journal, synced
//   before it reports success: a call that returned Ok is in the file after a
//   crash or a power cut, and a killed process never leaves a damaged file.
// - A text longer than its column fails the write with TextTooLong; nothing is
//   cut. Limits count UTF-16 units for the character columns and bytes for the
//   numbers (ANSI columns).
// - One process at a time: the store holds the file exclusively while open, and
//   a second opener gets Busy.
// - A damaged or foreign file is never overwritten: it is kept next to itself as
//   "PIM.db.damaged-<time>", a new store is made and the damage is reported once
//   through TakeDamageReport.
// Calls are serialised inside; callers may use the store from any thread.
#include "Platform/Jet/JetApi.h"
#include "Platform/Jet/PimRecords.h"

#include <memory>
#include <string>
#include <vector>

enum class PimTable { Phonebook, SMS, Schedule, Anniversary, ReservedCall, ToDoList, PresetMsg };

enum class PimStatus {
    Ok,
    NotOpen,       // the store is not open (or could not be opened)
    NotFound,      // no row has that identifier
    TextTooLong,   // a text is longer than its column; nothing was written
    InvalidId,     // an identifier below 1
    DuplicateId,   // another row already has that identifier
    Busy,          // another process has the store open
    Failed,        // SQLite refused: the detail says why
};

struct PimResult {
    PimStatus status = PimStatus::Failed;
    long id = 0;           // the row's identifier: the new one after an add
    std::string detail;    // English, for the log: which column, SQLite's words

    explicit operator bool() const { return status == PimStatus::Ok; }
};

JET_API const char* PimTableName(PimTable table);

class JET_API CPimStore {
public:
    static constexpr const char* kFileName = "PIM.db";

    CPimStore();
    ~CPimStore();
    CPimStore(const CPimStore&) = delete;
    CPimStore& operator=(const CPimStore&) = delete;

    // "PIM.db" in the user's data folder (made when missing).
    static std::string DefaultPath();

    // Opens the store at path (DefaultPath when empty), making it when missing.
    // Ok, Busy (another process has it; the file is left alone) or Failed.
    PimResult Open(const std::string& path = {});
    void Close();
    bool IsOpen() const;
    std::string Path() const;

    // The message about a damaged or foreign file that was kept aside, once; empty otherwise.
    std::string TakeDamageReport();

    // Every row of the table in insertion order (rows replaced, not appended).
    PimResult Load(std::vector<PimPhonebookRecord>& rows);
    PimResult Load(std::vector<PimSmsRecord>& rows);
    PimResult Load(std::vector<PimScheduleRecord>& rows);
    PimResult Load(std::vector<PimAnniversaryRecord>& rows);
    PimResult Load(std::vector<PimReservedCallRecord>& rows);
    PimResult Load(std::vector<PimToDoRecord>& rows);
    PimResult Load(std::vector<PimPresetMsgRecord>& rows);

    // Inserts the row as the table's last. An id of 1 or more is used as given (the
    // data library's lowest id free in memory); an id of 0 or less takes NextId.
    // On success the result carries the row's id.
    PimResult Add(const PimPhonebookRecord& row);
    PimResult Add(const PimSmsRecord& row);
    PimResult Add(const PimScheduleRecord& row);
    PimResult Add(const PimAnniversaryRecord& row);
    PimResult Add(const PimReservedCallRecord& row);
    PimResult Add(const PimToDoRecord& row);
    PimResult Add(const PimPresetMsgRecord& row);

    // Rewrites every column but the identifier of the row with row.id, in its place.
    PimResult Rewrite(const PimPhonebookRecord& row);
    PimResult Rewrite(const PimSmsRecord& row);
    PimResult Rewrite(const PimScheduleRecord& row);
    PimResult Rewrite(const PimAnniversaryRecord& row);
    PimResult Rewrite(const PimReservedCallRecord& row);
    PimResult Rewrite(const PimToDoRecord& row);
    PimResult Rewrite(const PimPresetMsgRecord& row);

    PimResult Delete(PimTable table, long id);

    // The lowest identifier from 1 up that no row of the table uses (ids 1, 2, 4
    // give 3), in the result's id.
    PimResult NextId(PimTable table);
    // How many rows the table holds.
    PimResult Count(PimTable table, long& rows);

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};
