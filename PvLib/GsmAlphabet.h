#pragma once
// The two character tables behind the SIM and SMS length rules, as sorted UTF-16
// code units. A character outside the Basic Multilingual Plane is two units, both
// outside both tables.
#include <cstddef>

namespace gsm {

// The GSM default alphabet without its escape code, with U+00F3 in the place
// where the standard alphabet has U+00F2 (the handsets show ó there).
bool IsDefaultChar(char16_t unit);
// The characters an SMS counts as two septets: the Windows-1252 repertoire
// outside the default alphabet, less the six of kUcs2OnlyChars.
bool IsDoubleChar(char16_t unit);

constexpr size_t kDefaultCharCount = 127;
constexpr size_t kDoubleCharCount = 128;

// In neither table, so each makes an SMS or a SIM name UCS2: [ \ ] ^ (which the
// standard could send as escape pairs), the grave accent and the bullet.
constexpr char16_t kUcs2OnlyChars[] = {0x005B, 0x005C, 0x005D, 0x005E, 0x0060, 0x2022};

constexpr char16_t kEuroSign = 0x20AC;

} // namespace gsm
