/*
 * Describes the PIM tables as data and supplies two helpers for working with that data. For each
 * record type, a specialisation of Def() returns one shared, constant definition that ties each
 * column's name, kind and text limit to the record member holding its value. CreateStatement turns
 * a list of column names and kinds into the SQL that makes a table, and Utf16Units measures UTF-8
 * text in the unit the character limits use. Nothing here opens or touches a database.
 */
#include "Platform/Jet/PimTables.h"

namespace pimstore {

// Limits of the text columns: numbers are ASCII in 50 bytes; the other texts are
// counted in characters as the item dialogs count them.
constexpr int kNumberBytes = 50;
constexpr int kPhonebookText = 100;
constexpr int kFileNameText = 255;
constexpr int kSmsText = 160;
// Also limits the name in ReservedCall, so a 60-unit name that fits Phonebook (100) is over the
// limit there.
constexpr int kSubjectText = 50;
constexpr int kMemoText = 200;
constexpr int kPresetText = 255;

// The record type alone selects the specialisation, and with no argument to deduce it from,
// callers must write Def<PimPhonebookRecord>(). The static is built on the first call, and the
// returned reference stays valid until the program shuts down.
template <>
const TableDef<PimPhonebookRecord>& Def()
{
    using R = PimPhonebookRecord;
    // A limit of 0 marks a column that holds no text, not a text that must be empty.
    static const TableDef<R> def{PimTable::Phonebook, "Phonebook", {
        {"mobile", Kind::Ansi, kNumberBytes, &R::mobile},
        {"mobile_type", Kind::Integer, 0, &R::mobileType},
        {"name", Kind::Wide, kPhonebookText, &R::name},
        {"home", Kind::Ansi, kNumberBytes, &R::home},
        {"home_type", Kind::Integer, 0, &R::homeType},
        {"office", Kind::Ansi, kNumberBytes, &R::office},
        {"office_type", Kind::Integer, 0, &R::officeType},
        {"fax", Kind::Ansi, kNumberBytes, &R::fax},
        {"fax_type", Kind::Integer, 0, &R::faxType},
        {"other", Kind::Ansi, kNumberBytes, &R::other},
        {"other_type", Kind::Integer, 0, &R::otherType},
        {"email", Kind::Wide, kPhonebookText, &R::email},
        {"url", Kind::Wide, kPhonebookText, &R::url},
        {"memo", Kind::Wide, kPhonebookText, &R::memo},
        {"group_index", Kind::Integer, 0, &R::groupIndex},
        {"icon_index", Kind::Integer, 0, &R::iconIndex},
        {"alert", Kind::Integer, 0, &R::alert},
        {"caller_group_index", Kind::Integer, 0, &R::callerGroupIndex},
        {"melody_app_id", Kind::Integer, 0, &R::melodyAppId},
        {"melody_index", Kind::Integer, 0, &R::melodyIndex},
        {"graphic_index", Kind::Integer, 0, &R::graphicIndex},
        {"graphic_app_id", Kind::Integer, 0, &R::graphicAppId},
        {"melody_file", Kind::Wide, kFileNameText, &R::melodyFile},
        {"graphic_file", Kind::Wide, kFileNameText, &R::graphicFile},
    }};
    return def;
}

template <>
const TableDef<PimSmsRecord>& Def()
{
    using R = PimSmsRecord;
    // The message limit counts UTF-16 units, not bytes: 160 Hangul syllables fit although they
    // take 480 bytes in UTF-8, but only 80 emoji of two units each do.
    static const TableDef<R> def{PimTable::SMS, "SMS", {
        {"type", Kind::Integer, 0, &R::type},
        {"number", Kind::Ansi, kNumberBytes, &R::number},
        {"number_type", Kind::Integer, 0, &R::numberType},
        {"time", Kind::Date, 0, &R::time},
        {"message", Kind::Wide, kSmsText, &R::message},
    }};
    return def;
}

// Schedule and Anniversary share their columns.
template <class R>
std::vector<Column<R>> datedNoteColumns()
{
    // Pointers to members belong to one record type, so the list is a template built once per type
    // rather than one shared vector. Both records must have all five members, and a column added
    // here goes into both tables.
    return {
        {"date", Kind::Date, 0, &R::date},
        {"alarm", Kind::Boolean, 0, &R::alarm},
        {"alarm_time", Kind::Date, 0, &R::alarmTime},
        {"subject", Kind::Wide, kSubjectText, &R::subject},
        {"memo", Kind::Wide, kMemoText, &R::memo},
    };
}

template <>
const TableDef<PimScheduleRecord>& Def()
{
    static const TableDef<PimScheduleRecord> def{PimTable::Schedule, "Schedule",
                                                 datedNoteColumns<PimScheduleRecord>()};
    return def;
}

template <>
const TableDef<PimAnniversaryRecord>& Def()
{
    static const TableDef<PimAnniversaryRecord> def{PimTable::Anniversary, "Anniversary",
                                                    datedNoteColumns<PimAnniversaryRecord>()};
    return def;
}

template <>
const TableDef<PimReservedCallRecord>& Def()
{
    using R = PimReservedCallRecord;
    static const TableDef<R> def{PimTable::ReservedCall, "ReservedCall", {
        {"date", Kind::Date, 0, &R::date},
        {"alarm", Kind::Boolean, 0, &R::alarm},
        {"alarm_time", Kind::Date, 0, &R::alarmTime},
        {"number", Kind::Ansi, kNumberBytes, &R::number},
        {"name", Kind::Wide, kSubjectText, &R::name},
        {"memo", Kind::Wide, kMemoText, &R::memo},
    }};
    return def;
}

template <>
const TableDef<PimToDoRecord>& Def()
{
    using R = PimToDoRecord;
    // The three date columns do not carry their members' names: until_date, done_date and
    // written_date map to until, done and written.
    static const TableDef<R> def{PimTable::ToDoList, "ToDoList", {
        {"enable", Kind::Boolean, 0, &R::enable},
        {"state", Kind::Boolean, 0, &R::state},
        {"level", Kind::Integer, 0, &R::level},
        {"until_flag", Kind::Boolean, 0, &R::untilFlag},
        {"alarm", Kind::Boolean, 0, &R::alarm},
        {"until_date", Kind::Date, 0, &R::until},
        {"done_date", Kind::Date, 0, &R::done},
        {"written_date", Kind::Date, 0, &R::written},
        {"subject", Kind::Wide, kSubjectText, &R::subject},
        {"memo", Kind::Wide, kMemoText, &R::memo},
    }};
    return def;
}

template <>
const TableDef<PimPresetMsgRecord>& Def()
{
    using R = PimPresetMsgRecord;
    static const TableDef<R> def{PimTable::PresetMsg, "PresetMsg", {
        {"subject", Kind::Wide, kPresetText, &R::subject},
        {"message", Kind::Wide, kPresetText, &R::message},
    }};
    return def;
}

// For PresetMsg the columns part ends as "CHECK (id >= 1), subject TEXT, message TEXT) STRICT".
// Column names go in unquoted, so they must be plain identifiers that SQL does not reserve. The
// text limits are not part of the input, so the table itself does not enforce them.
std::string CreateStatement(const char* table, const std::vector<std::pair<std::string, Kind>>& columns)
{
    // seq is the row's place (insertion order, kept by rewrites); id is the
    // item's identifier, unique and at least 1, with its own index.
    std::string sql = std::string("CREATE TABLE \"") + table
                      + "\" (seq INTEGER PRIMARY KEY, id INTEGER NOT NULL UNIQUE CHECK (id >= 1)";
    // seq and id always come first, so each column can start with a comma and an empty list still
    // gives a valid statement.
    for (const auto& [name, kind] : columns) {
        sql += ", " + name;
        // A new Kind needs a case here: without one the column gets no type, and SQLite refuses an
        // untyped column in a STRICT table.
        switch (kind) {
        case Kind::Integer:
        // STRICT tables have no boolean type, so flags are stored as integers.
        case Kind::Boolean: sql += " INTEGER"; break;
        case Kind::Date: sql += " REAL"; break;
        case Kind::Ansi:
        case Kind::Wide: sql += " TEXT"; break;
        }
    }
    return sql + ") STRICT";
}

// Counts without decoding, so the input must be valid UTF-8; malformed bytes are not detected.
// Empty text gives 0. The bytes 41, C3 A9, F0 9F 98 80 give 1 + 1 + 2 = 4 units.
size_t Utf16Units(const std::string& utf8)
{
    size_t units = 0;
    // The bytes must be unsigned: as a signed char, F0 would be -16, the test against 0xF0 would
    // fail and a surrogate pair would count as one unit.
    for (const unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            ++units;          // a lead byte or a byte of its own
        if (c >= 0xF0)
            ++units;          // four-byte sequence: a surrogate pair
    }
    return units;
}

} // namespace pimstore
