#pragma once
// The tests' view of the English texts: every constant with its id, in the
// order of Resources/PvRes/AllTexts.inc.
namespace englishtable {

struct Entry {
    const char* name;
    unsigned id;
};

#define QUILLON_TEXT(name, id, english) {#name, id},
inline constexpr Entry kTable[] = {
#include "Resources/PvRes/AllTexts.inc"
};
#undef QUILLON_TEXT

} // namespace englishtable
