/*
 * Masks the secret groups of service codes by walking a text along a tree of patterns. The shared
 * tree is filled from kPatterns when the library loads; m_pNext leads to the next pattern
 * character, m_pAlt to another choice at the same position. Both Convert overloads go through
 * ConvertWith to _Convert, which overwrites characters in place, so the length never changes.
 */
#include "PvLib/PvPassNumber.h"

#include <cstring>

namespace {

constexpr char kHidden = 'H';
constexpr char kClear = 'C';
constexpr char kMask = '-';

bool EndsNumber(char c) { return c == ';' || c == ',' || c == '\r' || c == '\n'; }

} // namespace

const char* const CPvPassNumber::kPatterns[kPatternCount] = {
    "**04*H*H*H#", "**042*H*H*H#", "**05*H*H*H#", "**052*H*H*H#", "*33*H*C#",
    "#33*H*C#", "*331*H*C#", "#331*H*C#", "*332*H*C#", "#332*H*C#",
    "*35*H*C#", "#35*H*C#", "*351*H*C#", "#351*H*C#", "#330*H*C#",
    "#333*H*C#", "#353*H*C#", "*03*C*H*H*H#", "**03*C*H*H*H#", "*7465625*C*H*H*H#",
    "*7465625*C*H*H#", "#7465625*C*H#",
};

// Defined above g_treeBuilder, so it is ready before the builder fills it and is destroyed after
// it.
CPvPassNumber CPvPassNumber::PassNumber;

namespace {
// Fills the shared tree when the library loads; the tree's nodes free their
// children when it unloads.
struct TreeBuilder {
    TreeBuilder() { CPvPassNumber::CreateTree(); }
} g_treeBuilder;
} // namespace

void CPvPassNumber::CreateTree()
{
    for (const char* pattern : kPatterns)
        PassNumber.AddPattern(pattern);
}

void CPvPassNumber::AddPattern(const char* pattern)
{
    if (pattern != nullptr && *pattern != '\0')
        _AddPattern(pattern);
}

void CPvPassNumber::_AddPattern(const char* pattern)
{
    CPvPassNumber* node = this;
    while (true) {
        // A node holding 0 is new and takes the character. "**04*" and "**042*" share the nodes of
        // "**04"; the '2' then goes to the m_pAlt of the '*' that follows.
        if (node->m_ch == 0)
            node->m_ch = *pattern;
        if (node->m_ch == *pattern) {
            ++pattern;
            if (*pattern == '\0')
                return;
            if (!node->m_pNext)
                node->m_pNext = std::make_unique<CPvPassNumber>();
            node = node->m_pNext.get();
        } else {
            if (!node->m_pAlt)
                node->m_pAlt = std::make_unique<CPvPassNumber>();
            node = node->m_pAlt.get();
        }
    }
}

void CPvPassNumber::Convert(char* text)
{
    if (text != nullptr)
        PassNumber.ConvertWith(text, std::strlen(text));
}

std::string CPvPassNumber::Convert(const std::string& text)
{
    std::string copy = text;
    PassNumber.ConvertWith(copy.data(), copy.size());
    return copy;
}

void CPvPassNumber::ConvertWith(char* text, size_t length) const
{
    if (m_ch != 0)
        _Convert(text, length, 0);
}

void CPvPassNumber::_Convert(char* text, size_t length, size_t pos) const
{
    const CPvPassNumber* node = this;
    // The text may end before the pattern does, so an unfinished code is masked as far as it goes:
    // "**04*12" becomes "**04*--".
    while (pos < length) {
        const char c = text[pos];
        if (EndsNumber(c))
            return;
        // Spaces match nothing and are kept, even inside a hidden group: "12 34" there becomes "--
        // --".
        if (c == ' ') {
            ++pos;
            continue;
        }
        bool groupEnds = false;
        if (node->m_ch == kClear) {
            if (c == '#' || c == '*')
                groupEnds = true;
            else
                ++pos;
        } else if (node->m_ch == kHidden) {
            // A '*' right before the pattern's final '#' belongs to the password.
            const CPvPassNumber* next = node->m_pNext.get();
            const bool lastGroup = next != nullptr && next->m_ch == '#' && !next->m_pNext;
            // In "**04*1*2*3*4#" the first two groups end at their '*', but the third runs up to
            // '#', giving "**04*-*-*---#".
            if (c == '#' || (c == '*' && !lastGroup)) {
                groupEnds = true;
            } else {
                text[pos] = kMask;
                ++pos;
            }
        } else if (c == node->m_ch) {
            ++pos;
            node = node->m_pNext.get();
            if (node == nullptr)
                return;
        } else {
            node = node->m_pAlt.get();
            if (node == nullptr)
                return;
        }
        if (groupEnds) {
            // Another pattern may take this character where the group ends.
            if (node->m_pAlt)
                node->m_pAlt->_Convert(text, length, pos);
            // The position has not moved, so the next node must match the character that ended the
            // group.
            node = node->m_pNext.get();
            if (node == nullptr)
                return;
        }
    }
}
