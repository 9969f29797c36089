#pragma once
// The cell grammar of the CSV files: the text as the reader sees it, the
// header row, the data rows, the header-title match and the date places.
//
// The files are the ones the export writes (every cell quoted, doubled quotes,
// CR LF), but files of other programs are read by the same rules: a quoted
// cell may hold commas and line ends, a doubled quote inside any cell is one
// quote, a lone quote is dropped, and a quoted cell closes at the quote right
// before a comma or a line end.
#include "PvImportExport/PvImportExportApi.h"

#include "Platform/Win/OleDate.h"

#include <list>
#include <string>
#include <vector>

namespace csv {

using Row = std::vector<std::string>;

// The file's bytes as the grammar reads them: a UTF-8 byte-order mark taken
// off, cut at the first NUL, every CR LF pair made one LF (a lone CR stays a
// line end).
PVIMPORTEXPORT_API std::string NormaliseText(const std::string& bytes);

enum class HeaderResult {
    Read,          // the header ended with a line end
    EmptyTitle,    // a title before a comma was empty
    NoLineEnd,     // the text ended before the header did (an empty text too)
};

// Reads the header from the start of the text into names; on Read, start is
// where the data begin.
PVIMPORTEXPORT_API HeaderResult ParseHeader(const std::string& text, Row& names, size_t& start);

struct ContentResult {
    bool noData = false;   // the start is at or behind the end of the text
    bool width = false;    // a row had another number of cells than the header
};

// Reads the complete data rows from start. A blank line is skipped; a row of
// another width than the header stops the reading with the width flag (the
// rows before it stay); a last row without a line end is dropped.
PVIMPORTEXPORT_API ContentResult ParseContents(const std::string& text, size_t start, size_t headerWidth,
                                               std::list<Row>& rows);

// The position of the first name that matches the title once blanks, full
// stops, commas, underscores, double quotes and apostrophes are taken out of
// both and letter case is ignored; -1 for none.
PVIMPORTEXPORT_API int FindTitle(const Row& names, const std::string& title);

// The date and time at the fixed places of the text: year 1-4, month 6-7, day
// 9-10, hour 12-13, minute 15-16 (places past the end are empty and read 0),
// seconds 0. Invalid when the five do not make a date and time.
PVIMPORTEXPORT_API COleDateTime StringToDateTime(const std::string& text);

// The cell written for a date in the organizer's form "%4d-%2d-%2d %2d:%2d";
// a date that is not valid has -1 in all five places.
PVIMPORTEXPORT_API std::string OrganizerDateCell(const COleDateTime& date);

// One row of the file: every cell quoted with its quotes doubled, joined by
// commas, ended by CR LF; every line feed is written as CR LF.
PVIMPORTEXPORT_API void AppendRow(std::string& out, const Row& cells);

} // namespace csv
