#pragma once
// Internal: texts by id and the code-page steps of the CSV cells.
#include "PvLib/LocaleText.h"
#include "PvLib/TextConvert.h"

#include <string>

namespace ietext {

// The text of the id in the current language; empty when it has none.
inline std::string Title(unsigned id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

inline std::string Ansi(const std::string& utf8)
{
    std::string out;
    PVLIB_GetStrFromU8s(utf8, out);
    return out;
}

inline std::string Utf8(const std::string& ansi)
{
    std::string out;
    PVLIB_GetU8sFromStr(ansi, out);
    return out;
}

} // namespace ietext
