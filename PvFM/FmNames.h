#pragma once
// File names of the file manager: their parts, the free names proposed for a
// collision, the UTF-8 budgets of the phone, and which names may become a file
// on the PC or go into a phone request.
#include "PvFM/PvFMApi.h"

#include <functional>
#include <string>

// The text after the last '/' (a PC path); the whole text without one.
PVFM_API std::string GetFileNameFromPath(const std::string& path);
// The text after the last dot; the whole text without one.
PVFM_API std::string GetFileExtension(const std::string& name);
// Cuts a name so that it takes at most `budget` UTF-8 bytes, before the first
// character that would pass it (names on the PC are UTF-8).
PVFM_API void TruncateAnsiToUtf8Length(std::string& name, int budget);

// A name's base and extension for the free-name rule: split at the last dot;
// without a dot, or with only a leading one, the whole name is the base.
PVFM_API void SplitNameAtDot(const std::string& name, std::string& base, std::string& extension);

// Where a collision's target lies: the PC folder (budget in characters, not
// cut) or the phone folder (the base cut to the budget in UTF-8 bytes).
enum class FmSide { Phone = 0, Pc = 1 };
using FmNameTaken = std::function<bool(const std::string& name)>;

// "base(n).ext" with the first n of the width (3: 1-9, 4: 10-99, ... 7:
// 10000-99999) that is not taken; false when every one is.
PVFM_API bool MakeFreeName(const std::string& name, std::string& out, int width, FmSide side, int budget,
                           const FmNameTaken& taken);
// The first free name over the widths 3 to 7; the name stays when none is free.
PVFM_API bool ProposeFreeName(std::string& name, FmSide side, int budget, const FmNameTaken& taken);

// A phone file name that may become a file in the chosen PC folder: not empty,
// not "." or "..", and without '/', '\', NUL or control characters.
PVFM_API bool IsSafeLocalName(const std::string& name);
// A PC name that may go between quotes in a phone request: no double quote and
// no control character (CR and LF among them).
PVFM_API bool IsSafeRequestName(const std::string& name);
// A name typed for a file: safe in both senses.
PVFM_API bool IsSafeTypedName(const std::string& name);
