#pragma once
// The ANSI side of the library's conversions: precomposed on the way in, and
// composed before the way out so that a letter with a combining accent reaches
// a legacy set as the one letter it can hold.
#include <string>

namespace pvlib {

std::u16string AnsiToWide(const std::string& ansi);
std::string WideToAnsi(const std::u16string& text);

} // namespace pvlib
