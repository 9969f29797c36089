#pragma once
// Surrogate halves in UTF-16 texts, for the cuts that must not split a pair.
#include <string>

namespace pvlib {

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// True when keeping the first `keep` units would cut a surrogate pair in two.
inline bool SplitsSurrogatePair(const std::u16string& text, size_t keep)
{
    return keep > 0 && keep < text.size() && IsHighSurrogate(text[keep - 1]) && IsLowSurrogate(text[keep]);
}

} // namespace pvlib
