#include "Platform/Contacts/VCardLines.h"

#include <algorithm>
#include <cctype>

namespace contacts::lines {
namespace {

constexpr size_t kFoldBytes = 75;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Whether the part of a line before its first colon names quoted-printable; only
// such a line continues after a soft line break.
// Only the first kMaxHeadBytes are looked at, so a huge line costs no more.
constexpr size_t kMaxHeadBytes = 1024;

bool IsQuotedPrintable(std::string_view line)
{
    line = line.substr(0, kMaxHeadBytes);
    const std::string upper = Upper(line.substr(0, line.find(':')));
    return upper.find("QUOTED-PRINTABLE") != std::string::npos;
}

// A parameter value without its surrounding quotes.
std::string Unquote(std::string_view v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

} // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> Unfold(std::string_view text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    bool continues = false; // the last line ended in a quoted-printable soft break
    bool qp = false;        // the current logical line is quoted-printable
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view physical = text.substr(pos, end - pos);
        pos = end + 1;
        if (!physical.empty() && physical.back() == '\r')
            physical.remove_suffix(1);
        if (continues) {
            out.back().append(physical);
        } else if (!out.empty() && !physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
            out.back().append(physical.substr(1));
            qp = qp || (out.back().size() - physical.size() + 1 < kMaxHeadBytes && IsQuotedPrintable(out.back()));
        } else {
            out.emplace_back(physical);
            qp = IsQuotedPrintable(out.back());
        }
        std::string& line = out.back();
        continues = qp && !line.empty() && line.back() == '=';
        if (continues)
            line.pop_back();
    }
    return out;
}

bool Split(std::string_view line, ContentLine& out)
{
    out = ContentLine{};
    size_t i = 0;
    auto readName = [&]() {
        const size_t start = i;
        while (i < line.size() && IsNameChar(line[i]))
            ++i;
        return line.substr(start, i - start);
    };
    std::string_view name = readName();
    if (i < line.size() && line[i] == '.') {
        out.group = std::string(name);
        ++i;
        name = readName();
    }
    if (name.empty())
        return false;
    out.name = Upper(name);
    while (i < line.size() && line[i] == ';') {
        ++i;
        const size_t start = i;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"')
                quoted = !quoted;
            ++i;
        }
        const std::string_view param = line.substr(start, i - start);
        if (param.empty())
            continue;
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos) {
            // 2.1 names the type or the encoding alone: "TEL;CELL;VOICE", "PHOTO;BASE64".
            const std::string value = Upper(param);
            const bool encoding = value == "QUOTED-PRINTABLE" || value == "BASE64" || value == "8BIT" || value == "7BIT" || value == "B";
            out.params.emplace_back(encoding ? "ENCODING" : "TYPE", std::string(param));
        } else {
            const std::string_view paramName = param.substr(0, eq);
            // A name that is no name (a damaged line) drops that parameter only.
            if (!paramName.empty() && std::all_of(paramName.begin(), paramName.end(), IsNameChar))
                out.params.emplace_back(Upper(paramName), Unquote(param.substr(eq + 1)));
        }
    }
    if (i >= line.size() || line[i] != ':')
        return false;
    out.value = std::string(line.substr(i + 1));
    return true;
}

const std::string* Param(const ContentLine& line, std::string_view name)
{
    for (const auto& [n, v] : line.params)
        if (n == name)
            return &v;
    return nullptr;
}

std::vector<std::string> Types(const ContentLine& line)
{
    std::vector<std::string> types;
    for (const auto& [n, v] : line.params) {
        if (n != "TYPE")
            continue;
        size_t start = 0;
        while (start <= v.size()) {
            size_t comma = v.find(',', start);
            if (comma == std::string::npos)
                comma = v.size();
            std::string type = Lower(Unquote(std::string_view(v).substr(start, comma - start)));
            if (!type.empty())
                types.push_back(std::move(type));
            start = comma + 1;
        }
    }
    return types;
}

std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'n' || next == 'N') {
            out += '\n';
            ++i;
        } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
            out += next;
            ++i;
        } else {
            out += '\\';
        }
    }
    return out;
}

std::vector<std::string> SplitStructured(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;
            continue;
        }
        if (i == text.size() || text[i] == ';') {
            parts.push_back(Unescape(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

std::string Escape(std::string_view text, bool commas, bool backslashes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\\n";
        } else if ((backslashes && c == '\\') || (commas && (c == ',' || c == ';'))) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

void AppendFolded(std::string& out, std::string_view line)
{
    size_t limit = kFoldBytes;
    while (line.size() > limit) {
        size_t cut = limit;
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = kFoldBytes - 1; // the blank that begins a continuation counts
    }
    out.append(line);
    out += "\r\n";
}

} // namespace contacts::lines
