#pragma once
// Texts that are printf formats (a count, a name, a size), filled with only the
// values the caller hands over. The formats come from the language libraries,
// so a translation may carry a placeholder its caller does not fill, or one of
// another type: the text is then shown as it stands, never formatted from
// values that are not there.
#include "Platform/Ui/UiApi.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class QString;

namespace ui {

// One value for a placeholder: an integer (%d %i %u %x %X %c) or a UTF-8 text (%s).
class UI_API FormatArg {
public:
    FormatArg(int value) : m_integer(value) {}
    FormatArg(unsigned value) : m_integer(value) {}
    FormatArg(long value) : m_integer(value) {}
    FormatArg(unsigned long value) : m_integer(static_cast<long long>(value)) {}
    FormatArg(long long value) : m_integer(value) {}
    FormatArg(const char* text) : m_isText(true), m_text(text ? text : "") {}
    FormatArg(const std::string& text) : m_isText(true), m_text(text) {}
    FormatArg(std::string_view text) : m_isText(true), m_text(text) {}
    FormatArg(const QString& text);

    bool IsText() const { return m_isText; }
    long long Integer() const { return m_integer; }
    const std::string& Text() const { return m_text; }

private:
    bool m_isText = false;
    long long m_integer = 0;
    std::string m_text;
};

// The format with its placeholders filled in order ("%%" is a percent sign).
// Flags, a width and a precision of up to three digits each, and the length
// modifiers h, l and ll are taken. A placeholder without its value, of another
// type, or of a kind not listed above gives the format text unchanged; values
// left over are ignored, as printf does.
UI_API std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);
UI_API QString FormatQText(std::string_view format, std::initializer_list<FormatArg> args);

// The text of an id from the current language library, formatted the same way.
UI_API std::string FormatResourceText(unsigned textId, std::initializer_list<FormatArg> args);

} // namespace ui
