#pragma once
// The field tables of the local store: for every table its name and its columns
// after the identifier, in order, each with its type, its limit and the record
// field it holds. One table drives the schema, the reads and the writes.
#include "Platform/Jet/PimRecords.h"
#include "Platform/Jet/PimStore.h"

#include <string>
#include <variant>
#include <vector>

namespace pimstore {

enum class Kind {
    Integer,   // 32-bit integer, INTEGER
    Boolean,   // 0 or 1, INTEGER; any non-zero value reads as true
    Date,      // OLE date, REAL
    Ansi,      // number text, TEXT; the limit counts bytes
    Wide,      // text, TEXT; the limit counts UTF-16 units
};

template <class R>
struct Column {
    const char* name;
    Kind kind;
    int limit;   // texts only
    std::variant<int32_t R::*, bool R::*, COleDateTime R::*, std::string R::*> field;
};

template <class R>
struct TableDef {
    PimTable table;
    const char* name;
    std::vector<Column<R>> columns;
};

// The definition of each record's table.
template <class R> const TableDef<R>& Def();

// The statement that makes a table; also what an existing file must hold.
std::string CreateStatement(const char* table, const std::vector<std::pair<std::string, Kind>>& columns);

// The length of a UTF-8 text in UTF-16 units: a character outside the BMP counts 2.
size_t Utf16Units(const std::string& utf8);

} // namespace pimstore
