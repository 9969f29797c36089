#include "PvLib/TextConvert.h"

#include "PvLib/AnsiText.h"
#include "PvLib/StrCalc.h"
#include "Platform/Win/CodePage.h"

#include <QString>

#include <algorithm>

namespace pvlib {
namespace {

// Only a text with combining marks can change by composing, so the others are
// passed as they are (compatibility singletons stay untouched).
std::u16string Composed(std::u16string text)
{
    const QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    if (std::none_of(q.begin(), q.end(), [](QChar c) { return c.isMark(); }))
        return text;
    const QString composed = q.normalized(QString::NormalizationForm_C);
    return std::u16string(reinterpret_cast<const char16_t*>(composed.utf16()), static_cast<size_t>(composed.size()));
}

} // namespace

std::u16string AnsiToWide(const std::string& ansi) { return Composed(codepage::AnsiToUtf16(ansi)); }

std::string WideToAnsi(const std::u16string& text) { return codepage::Utf16ToAnsi(Composed(text)); }

} // namespace pvlib

namespace {

bool Truncate(std::string& text, int maxBytes, CALC_MODE mode)
{
    // Invalid bytes decode as U+FFFD, so a damaged text is counted and cut like
    // any other.
    const std::u16string wide = codepage::Utf8ToUtf16(text);
    CStrCalc calc(mode);
    calc.SetMax(maxBytes);
    // Every unit counts as it stands, CR included, so the result keeps the
    // caller's line ends and stays within the budget.
    auto keep = calc.Keep(std::u16string(), wide);
    if (!keep)
        return false;
    // Nor does a cut leave half of a CR LF pair behind.
    if (*keep > 0 && *keep < wide.size() && wide[*keep - 1] == u'\r' && wide[*keep] == u'\n')
        --*keep;
    text = codepage::Utf16ToUtf8(wide.substr(0, *keep));
    return true;
}

} // namespace

bool PVLIB_TruncUTF8(std::string& text, int maxBytes) { return Truncate(text, maxBytes, CALC_UTF8); }

bool PVLIB_TruncGsmUCS2(std::string& text, int maxBytes) { return Truncate(text, maxBytes, CALC_GSMUCS2); }

void PVLIB_GetWcsFromU8s(const std::string& utf8, std::u16string& out) { out = codepage::Utf8ToUtf16(utf8); }

void PVLIB_GetU8sFromWcs(const std::u16string& text, std::string& out) { out = codepage::Utf16ToUtf8(text); }

void PVLIB_GetStrFromU8s(const std::string& utf8, std::string& out)
{
    out = pvlib::WideToAnsi(codepage::Utf8ToUtf16(utf8));
}

void PVLIB_GetU8sFromStr(const std::string& ansi, std::string& out)
{
    out = codepage::Utf16ToUtf8(pvlib::AnsiToWide(ansi));
}
