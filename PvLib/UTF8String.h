#pragma once
// An ANSI text kept within a budget of UTF-8 bytes.
#include "PvLib/PvLibApi.h"
#include "Platform/Win/WinTypes.h"

#include <string>

class PVLIB_API CUTF8String : public std::string {
public:
    CUTF8String() = default;
    CUTF8String(const std::string& text) : std::string(text) {}
    CUTF8String(const char* text) : std::string(text ? text : "") {}

    // Keeps the longest start of the text (up to its first NUL) whose UTF-8
    // length fits n bytes, with the euro counted as two. TRUE when the text
    // already fit and is unchanged, FALSE when it was cut.
    BOOL Truncate(int n);
};
