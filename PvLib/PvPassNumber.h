#pragma once
// Masks the PIN and password groups of the handset's supplementary-service codes
// ("**04*1234*5678*5678#" shows as "**04*----*----*----#"), for the number edits
// and for numbers shown in lists.
#include "PvLib/PvLibApi.h"

#include <memory>
#include <string>

// One node of the shared pattern tree: its character, the pattern's next
// character and another pattern character at the same position. 'H' stands for
// a hidden group (masked), 'C' for a clear group (kept); any other character
// must match itself.
class PVLIB_API CPvPassNumber {
public:
    CPvPassNumber() = default;
    CPvPassNumber(const CPvPassNumber&) = delete;
    CPvPassNumber& operator=(const CPvPassNumber&) = delete;

    // Adds the service patterns to the shared tree; adding them again changes
    // nothing. The library calls it when it loads.
    static void CreateTree();
    // Masks a NUL-terminated text in place.
    static void Convert(char* text);
    // A masked copy.
    static std::string Convert(const std::string& text);

    // The shared tree.
    static CPvPassNumber PassNumber;

    // The supplementary-service patterns the shared tree holds.
    static constexpr int kPatternCount = 22;
    static const char* const kPatterns[kPatternCount];

    // Adds one pattern below this node (for trees of one's own, as in tests).
    void AddPattern(const char* pattern);
    // Masks text[0, length) along this tree.
    void ConvertWith(char* text, size_t length) const;

private:
    void _AddPattern(const char* pattern);
    void _Convert(char* text, size_t length, size_t pos) const;

    char m_ch = 0;
    std::unique_ptr<CPvPassNumber> m_pNext;
    std::unique_ptr<CPvPassNumber> m_pAlt;
};
