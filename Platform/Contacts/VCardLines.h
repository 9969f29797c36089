#pragma once
// The content-line layer of vCard (internal): unfolding, splitting a line into
// group, name, parameters and value, quoted-printable, escapes, folding.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace contacts::lines {

struct ContentLine {
    std::string group;
    std::string name;                                         // upper case
    std::vector<std::pair<std::string, std::string>> params;  // name upper case; one entry per value list
    std::string value;
};

// The logical lines of a text: CRLF or LF line ends, a line that begins with a
// blank or a tab continues the one before, and a quoted-printable line that ends
// with "=" continues on the next line whatever it begins with.
std::vector<std::string> Unfold(std::string_view text);

// False for a line that is no content line (no name, no colon).
bool Split(std::string_view line, ContentLine& out);

// The value of the first parameter of that name; null when there is none.
const std::string* Param(const ContentLine& line, std::string_view name);
// The comma-separated TYPE values of every TYPE parameter, lower case.
std::vector<std::string> Types(const ContentLine& line);

// Quoted-printable to bytes. "=" with two hex digits is a byte; anything else
// after "=" stands as it is.
std::string DecodeQuotedPrintable(std::string_view text);

// Text escapes: "\\" "\," "\;" "\:" and "\n" or "\N" (a line break); a
// backslash before any other character stands as it is.
std::string Unescape(std::string_view text);
// The components of a structured value (N), split at unescaped ";", unescaped.
std::vector<std::string> SplitStructured(std::string_view text);

// A text value escaped for writing; `commas` false for values that are no text
// (numbers, URLs), where only backslashes and line breaks are escaped;
// `backslashes` false for a kept value whose own escapes stand as they are, so
// only its line breaks become "\n".
std::string Escape(std::string_view text, bool commas = true, bool backslashes = true);

// Appends one line, folded at 75 bytes without cutting a UTF-8 sequence, with CRLF.
void AppendFolded(std::string& out, std::string_view line);

// Case-insensitive ASCII comparison.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

} // namespace contacts::lines
