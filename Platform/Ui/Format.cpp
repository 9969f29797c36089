/*
 * Expands printf-style text by parsing each placeholder itself and giving snprintf one checked
 * conversion and one value at a time. FormatText copies plain characters, gathers a placeholder
 * into a short spec and passes it to Convert with the next argument. When Convert returns nothing,
 * FormatText drops what it has built and returns the whole format as received, so a text is never
 * half filled. The other two functions wrap FormatText, one converting the result and one loading
 * the format by id.
 */
#include "Platform/Ui/Format.h"

#include "Platform/Win/ResourceLibrary.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace ui {

namespace {

constexpr size_t kMaxDigits = 3;

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Formats one conversion `spec` ("%-5d", "%s") with its value; nothing when the
// value does not fit the conversion.
std::optional<std::string> Convert(const std::string& spec, char conversion, const FormatArg& arg)
{
    char buffer[512];
    int n = -1;
    switch (conversion) {
    case 's':
        if (!arg.IsText())
            return std::nullopt;
        // The first call only measures, so a text of any length fits; the 512-byte buffer limits
        // the other conversions alone.
        n = std::snprintf(nullptr, 0, spec.c_str(), arg.Text().c_str());
        if (n >= 0) {
            std::string out(static_cast<size_t>(n), '\0');
            // The size passed counts the terminating null, which lands on the string's own
            // terminator.
            std::snprintf(out.data(), out.size() + 1, spec.c_str(), arg.Text().c_str());
            return out;
        }
        return std::nullopt;
    case 'c':
        if (arg.IsText())
            return std::nullopt;
        n = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(arg.Integer()));
        break;
    case 'd':
    case 'i':
        if (arg.IsText())
            return std::nullopt;
        // The value is a long long, so the length modifier goes in before the letter: "%-5d"
        // becomes "%-5lld". Without it snprintf would read the argument as an int.
        n = std::snprintf(buffer, sizeof buffer, (spec.substr(0, spec.size() - 1) + "ll" + conversion).c_str(),
                          arg.Integer());
        break;
    case 'u':
    case 'x':
    case 'X':
        if (arg.IsText())
            return std::nullopt;
        n = std::snprintf(buffer, sizeof buffer, (spec.substr(0, spec.size() - 1) + "ll" + conversion).c_str(),
                          static_cast<unsigned long long>(arg.Integer()));
        break;
    default:
        return std::nullopt;
    }
    // snprintf returns the length it needed, so "%600d" gives 600 and is refused rather than cut
    // off at 511 characters.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer)
        return std::nullopt;
    // Taking the length from n keeps a zero character that %c may have written.
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace

FormatArg::FormatArg(const QString& text) : m_isText(true), m_text(text.toStdString()) {}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args)
{
    const FormatArg* next = args.begin();
    std::string out;
    out.reserve(format.size() + 16);
    const std::string unchanged(format);
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // Flags, width, precision: the conversion handed to snprintf keeps only these,
        // so no '*' or '$' can make it read a value of its own.
        std::string spec = "%";
        size_t j = i + 1;
        while (j < format.size() && IsFlag(format[j]))
            spec += format[j++];
        size_t digits = 0;
        // Reads one digit past the limit so that the check below can tell "%123d" from "%1234d".
        // Leading zeros were already taken as flags and don't count here.
        while (j < format.size() && IsDigit(format[j]) && digits < kMaxDigits + 1) {
            spec += format[j++];
            ++digits;
        }
        if (digits > kMaxDigits)
            return unchanged;
        if (j < format.size() && format[j] == '.') {
            spec += format[j++];
            digits = 0;
            while (j < format.size() && IsDigit(format[j]) && digits < kMaxDigits + 1) {
                spec += format[j++];
                ++digits;
            }
            if (digits > kMaxDigits)
                return unchanged;
        }
        // Length modifiers are read and dropped: the value's own type decides.
        if (j + 1 < format.size() && format[j] == 'l' && format[j + 1] == 'l')
            j += 2;
        else if (j < format.size() && (format[j] == 'l' || format[j] == 'h'))
            ++j;
        // Covers both a format that ends inside a placeholder, such as "50%", and one with more
        // placeholders than values.
        if (j >= format.size() || next == args.end())
            return unchanged;
        const char conversion = format[j];
        spec += conversion;
        const auto converted = Convert(spec, conversion, *next);
        if (!converted)
            return unchanged;
        out += *converted;
        ++next;
        i = j + 1;
    }
    return out;
}

QString FormatQText(std::string_view format, std::initializer_list<FormatArg> args)
{
    return QString::fromStdString(FormatText(format, args));
}

std::string FormatResourceText(unsigned textId, std::initializer_list<FormatArg> args)
{
    std::string format;
    LoadResourceText(textId, format);
    return FormatText(format, args);
}

} // namespace ui
