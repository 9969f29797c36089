#pragma once
// Text conversions between UTF-8, UTF-16 and the ANSI code page, which on Linux is
// the character set of the user's locale (nl_langinfo(CODESET)). Everything goes
// through iconv, so that a legacy locale (ISO-8859-1, GBK) works as well as UTF-8.
//
// Invalid UTF-8 decodes with U+FFFD in place of each bad sequence; an unpaired
// surrogate in UTF-16 becomes U+FFFD too. A character the ANSI set cannot hold
// becomes '?'.
#include "Platform/Win/WinApi.h"

#include <memory>
#include <string>

namespace codepage {

WIN_API std::u16string Utf8ToUtf16(const std::string& utf8);
WIN_API std::string Utf16ToUtf8(const std::u16string& utf16);

WIN_API std::u16string AnsiToUtf16(const std::string& ansi);
WIN_API std::string Utf16ToAnsi(const std::u16string& utf16);

WIN_API std::string AnsiToUtf8(const std::string& ansi);
WIN_API std::string Utf8ToAnsi(const std::string& utf8);

// Bytes in a named character set ("ISO-8859-1", "windows-1252", "UTF-8") as UTF-8,
// each sequence the set does not define as U+FFFD. False, with `utf8` untouched,
// when iconv does not know the set.
WIN_API bool CharsetToUtf8(const std::string& bytes, const std::string& charset, std::string& utf8);

// The same for many texts in one set (the values of a file), opened once.
class WIN_API CharsetDecoder {
public:
    explicit CharsetDecoder(const std::string& charset);
    ~CharsetDecoder();
    CharsetDecoder(const CharsetDecoder&) = delete;
    CharsetDecoder& operator=(const CharsetDecoder&) = delete;

    // False when iconv does not know the set; nothing is converted then.
    bool ok() const;
    std::string ToUtf8(const std::string& bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The name of the ANSI set in use ("UTF-8", "ISO-8859-1", "GBK" ...).
WIN_API std::string AnsiCodeSet();
// Tests switch the ANSI set without changing the process locale; empty goes back
// to the locale's own.
WIN_API void SetAnsiCodeSetForTesting(const std::string& codeset);

} // namespace codepage
