#pragma once
// The cutting rules checked against their own counts, written out independently
// of the calculator: shared by the property test and the fuzz target.
#include "PvLib/GsmAlphabet.h"
#include "PvLib/StrCalc.h"

#include <algorithm>
#include <string>

namespace strcalc_property {

inline bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// What the rule charges for fixed + inserted (inserted already cut).
inline long long Cost(CALC_MODE mode, bool use8182, const std::u16string& F, const std::u16string& I)
{
    const std::u16string all = F + I;
    const long long n = static_cast<long long>(all.size());
    if (mode == CALC_GSMUCS2 && !use8182)
        return std::all_of(all.begin(), all.end(), gsm::IsDefaultChar) ? n : 2 * n + 1;
    if (mode == CALC_GSMUCS2) {
        long long euros = 0;
        int scheme = 0; // 0 none, 1 0x81, 2 0x82, 3 0x80
        char16_t lo = 0, hi = 0;
        for (char16_t u : all) {
            if (u == gsm::kEuroSign) {
                ++euros;
                continue;
            }
            if (gsm::IsDefaultChar(u) || scheme == 3)
                continue;
            if (scheme == 0) {
                lo = hi = u;
                scheme = u >= 0x8000 ? 2 : 1;
                continue;
            }
            lo = std::min(lo, u);
            hi = std::max(hi, u);
            if (scheme == 1 && ((lo ^ hi) & 0xFF80))
                scheme = hi - lo < 128 ? 2 : 3;
            else if (scheme == 2 && hi - lo >= 128)
                scheme = 3;
        }
        const long long header[] = {0, 3, 4};
        return scheme == 3 ? 1 + 2 * n : header[scheme] + n + euros;
    }
    if (mode == CALC_SMS) {
        // In bits; the budget is 7 bits per septet.
        long long bits = 0;
        for (char16_t u : all) {
            if (gsm::IsDefaultChar(u))
                bits += 7;
            else if (gsm::IsDoubleChar(u))
                bits += 14;
            else
                return 16 * n;
        }
        return bits;
    }
    // UTF-8: the fixed part as one text, the inserted part unit by unit.
    long long bytes = 0;
    for (size_t i = 0; i < F.size(); ++i) {
        if (IsHigh(F[i]) && i + 1 < F.size() && IsLow(F[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            bytes += F[i] < 0x80 ? 1 : F[i] < 0x800 ? 2 : 3;
        }
    }
    for (char16_t u : I)
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    return bytes;
}

inline long long Budget(CALC_MODE mode, int max) { return mode == CALC_SMS ? 7LL * max : max; }

// Checks one run of Keep; returns what is wrong, or an empty text.
inline std::string Check(const CStrCalc& calc, bool use8182, const std::u16string& F, const std::u16string& I)
{
    const CALC_MODE mode = calc.GetMode();
    const long long M = Budget(mode, calc.GetMax());
    const auto keep = calc.Keep(F, I);
    if (!keep) {
        if (Cost(mode, use8182, F, I) <= M || (mode == CALC_SMS && I.empty()))
            return {};
        return "reported no cut for a text over the budget";
    }
    if (*keep > I.size() || (!I.empty() && *keep == I.size()))
        return "kept more than the inserted part";
    if (*keep > 0 && *keep < I.size() && IsHigh(I[*keep - 1]) && IsLow(I[*keep]))
        return "cut inside a surrogate pair";
    if (*keep > 0 && Cost(mode, use8182, F, I.substr(0, *keep)) > M)
        return "kept a start over the budget";
    // The UTF-8 and the plain SIM rules keep the longest start that fits.
    if ((mode != CALC_SMS && mode != CALC_GSMUCS2) || (mode == CALC_GSMUCS2 && !use8182)) {
        size_t next = *keep + 1;
        if (next < I.size() && IsHigh(I[next - 1]) && IsLow(I[next]))
            ++next;
        if (next <= I.size() && Cost(mode, use8182, F, I.substr(0, next)) <= M)
            return "a longer start would have fit";
    }
    return {};
}

} // namespace strcalc_property
