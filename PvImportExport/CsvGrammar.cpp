// The cell grammar of the CSV files, read and written.
#include "PvImportExport/CsvGrammar.h"

#include <algorithm>
#include <cstdio>

namespace csv {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Where the grammar stands inside a text: at the start of a cell, or in a
// quoted cell that is open or closed, or in an unquoted cell.
struct CellState {
    bool atStart = true;
    bool unquoted = false;
    bool closed = true;
    std::string cell;

    // A delimiter (comma or line end) ends the cell only outside an open quote.
    bool Ends() const { return unquoted || closed; }

    void StartQuoted()
    {
        atStart = false;
        unquoted = false;
        closed = false;
    }
    void StartUnquoted(char first)
    {
        atStart = false;
        unquoted = true;
        closed = false;
        cell.push_back(first);
    }
    void Restart()
    {
        atStart = true;
        cell.clear();
    }

    // A quote inside a cell: a doubled one is one quote (the second is taken
    // too), one before a comma or a line end closes the cell, any other is
    // dropped. Returns how many characters it took.
    size_t Quote(const std::string& text, size_t i)
    {
        if (i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == '"') {
                cell.push_back('"');
                return 2;
            }
            if (next == ',' || IsLineEnd(next))
                closed = true;
        }
        return 1;
    }

    enum class Step { InCell, CellEnd, LineEnd };
    // One character inside a cell; i moves past what it took. A comma or a
    // line end outside an open quote ends the cell (its text stays in cell).
    Step InCell(const std::string& text, size_t& i)
    {
        char c = text[i];
        if (c == '"') {
            i += Quote(text, i);
            return Step::InCell;
        }
        ++i;
        if (c == ',' && Ends())
            return Step::CellEnd;
        if (IsLineEnd(c) && Ends())
            return Step::LineEnd;
        cell.push_back(c);
        return Step::InCell;
    }
};

} // namespace

std::string NormaliseText(const std::string& bytes)
{
    size_t begin = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t end = bytes.find('\0', begin);
    if (end == std::string::npos)
        end = bytes.size();
    std::string text;
    text.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        if (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    return text;
}

HeaderResult ParseHeader(const std::string& text, Row& names, size_t& start)
{
    names.clear();
    CellState s;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (s.atStart) {
            // Whatever else comes first, a comma or a line end too, begins an
            // unquoted title.
            if (c == '"')
                s.StartQuoted();
            else
                s.StartUnquoted(c);
            ++i;
            continue;
        }
        switch (s.InCell(text, i)) {
        case CellState::Step::InCell:
            break;
        case CellState::Step::CellEnd:
            if (s.cell.empty())
                return HeaderResult::EmptyTitle;
            names.push_back(s.cell);
            s.Restart();
            break;
        case CellState::Step::LineEnd:
            names.push_back(s.cell);
            start = i;
            return HeaderResult::Read;
        }
    }
    names.clear();
    return HeaderResult::NoLineEnd;
}

ContentResult ParseContents(const std::string& text, size_t start, size_t headerWidth, std::list<Row>& rows)
{
    rows.clear();
    ContentResult result;
    if (start >= text.size()) {
        result.noData = true;
        return result;
    }
    Row row;
    CellState s;
    // A completed row joins the rows when it is as wide as the header.
    auto complete = [&]() {
        if (row.size() != headerWidth) {
            result.width = true;
            return false;
        }
        rows.push_back(std::move(row));
        row.clear();
        return true;
    };
    for (size_t i = start; i < text.size();) {
        char c = text[i];
        if (s.atStart) {
            if (c == '"') {
                s.StartQuoted();
            } else if (c == ',') {
                row.emplace_back();
            } else if (IsLineEnd(c)) {
                // A blank line is no row; a line end after a trailing comma
                // completes the row with an empty last cell.
                if (!row.empty()) {
                    row.emplace_back();
                    if (!complete())
                        return result;
                }
            } else {
                s.StartUnquoted(c);
            }
            ++i;
            continue;
        }
        CellState::Step step = s.InCell(text, i);
        if (step == CellState::Step::InCell)
            continue;
        row.push_back(s.cell);
        s.Restart();
        if (step == CellState::Step::LineEnd && !complete())
            return result;
    }
    // A row the text ends in, without its line end, is not read.
    return result;
}

namespace {

std::string TitleKey(const std::string& title)
{
    std::string key;
    key.reserve(title.size());
    for (char c : title) {
        switch (c) {
        case ' ': case '.': case ',': case '_': case '"': case '\'':
            break;
        default:
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    return key;
}

// One place of the date: leading blanks, an optional sign and the digits up to
// the first other character; 0 when there are none.
int ReadPlace(const std::string& text, size_t first, size_t length)
{
    if (first >= text.size())
        return 0;
    size_t end = std::min(text.size(), first + length);
    size_t i = first;
    while (i < end && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int value = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace

int FindTitle(const Row& names, const std::string& title)
{
    const std::string wanted = TitleKey(title);
    for (size_t i = 0; i < names.size(); ++i) {
        if (TitleKey(names[i]) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

COleDateTime StringToDateTime(const std::string& text)
{
    COleDateTime date;
    date.SetDateTime(ReadPlace(text, 0, 4), ReadPlace(text, 5, 2), ReadPlace(text, 8, 2),
                     ReadPlace(text, 11, 2), ReadPlace(text, 14, 2), 0);
    return date;
}

std::string OrganizerDateCell(const COleDateTime& date)
{
    bool valid = date.GetStatus() == COleDateTime::valid;
    char cell[64];
    std::snprintf(cell, sizeof cell, "%4d-%2d-%2d %2d:%2d", valid ? date.GetYear() : -1,
                  valid ? date.GetMonth() : -1, valid ? date.GetDay() : -1, valid ? date.GetHour() : -1,
                  valid ? date.GetMinute() : -1);
    return cell;
}

void AppendRow(std::string& out, const Row& cells)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            out.push_back(',');
        out.push_back('"');
        for (char c : cells[i]) {
            if (c == '"')
                out.push_back('"');
            // Written as a text-mode file writes: every line feed as CR LF,
            // those inside a cell too; the reader takes each back as LF.
            if (c == '\n')
                out.push_back('\r');
            out.push_back(c);
        }
        out.push_back('"');
    }
    out += "\r\n";
}

} // namespace csv
