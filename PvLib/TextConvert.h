#pragma once
// Cutting UTF-8 texts to the phone's byte budgets, and the conversions between
// UTF-8, UTF-16 and the ANSI code page (the character set of the user's locale).
#include "PvLib/PvLibApi.h"

#include <string>

// Fits a UTF-8 text into maxBytes UTF-8 bytes. True when it was cut (the text
// is then the kept start, within the budget, with its own line ends); false when
// it already fit, and the text is left byte for byte as it was.
PVLIB_API bool PVLIB_TruncUTF8(std::string& text, int maxBytes);
// The same with the SIM alpha-field rule: GSM default alphabet, else UCS2, with
// the 0x81/0x82 codings while the process-wide switch is on.
PVLIB_API bool PVLIB_TruncGsmUCS2(std::string& text, int maxBytes);

PVLIB_API void PVLIB_GetWcsFromU8s(const std::string& utf8, std::u16string& out);
PVLIB_API void PVLIB_GetU8sFromWcs(const std::u16string& text, std::string& out);
// UTF-8 to the ANSI code page; a character the set cannot hold becomes '?'.
PVLIB_API void PVLIB_GetStrFromU8s(const std::string& utf8, std::string& out);
// The ANSI code page to UTF-8.
PVLIB_API void PVLIB_GetU8sFromStr(const std::string& ansi, std::string& out);
