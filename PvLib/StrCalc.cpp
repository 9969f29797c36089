#include "PvLib/StrCalc.h"

#include "PvLib/GsmAlphabet.h"
#include "PvLib/Utf16Units.h"

#include <algorithm>
#include <atomic>

namespace {

// Read at every Fit; written by the main window only.
std::atomic<bool> g_use8182{false};

constexpr char16_t kCR = 0x000D;
constexpr char16_t kLF = 0x000A;

using Count = long long;
using Keep = std::optional<size_t>;

using pvlib::IsHighSurrogate;
using pvlib::IsLowSurrogate;

Count Size(const std::u16string& s) { return static_cast<Count>(s.size()); }

// The UTF-8 length of one unit taken on its own; a surrogate half counts as the
// replacement character it would become.
Count Utf8UnitLength(char16_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

// The UTF-8 length of a whole text: a surrogate pair is one 4-byte character.
Count Utf8Length(const std::u16string& s)
{
    Count n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            n += 4;
            ++i;
        } else {
            n += Utf8UnitLength(s[i]);
        }
    }
    return n;
}

Keep Utf8Rule(const std::u16string& F, const std::u16string& I, Count M)
{
    Count r = M - Utf8Length(F);
    if (r < 0)
        return 0;
    for (size_t k = 0; k < I.size(); ++k) {
        r -= Utf8UnitLength(I[k]);
        if (r < 0)
            return k;
    }
    return std::nullopt;
}

// One byte per character in the default alphabet; otherwise the whole name is
// UCS2 (coding 0x80): one header byte and two bytes per character.
Keep PlainSimRule(const std::u16string& F, const std::u16string& I, Count M)
{
    const Count nF = Size(F), nI = Size(I);
    const bool fixedDefault = std::all_of(F.begin(), F.end(), gsm::IsDefaultChar);
    const Count r = M - (fixedDefault ? nF : 2 * nF + 1);
    if (r < 0)
        return 0;
    if (!fixedDefault)
        return r >= 2 * nI ? Keep() : Keep(r / 2);
    for (size_t i = 0; i < I.size(); ++i) {
        const Count n = static_cast<Count>(i);
        if (gsm::IsDefaultChar(I[i])) {
            if (n >= r)
                return i;
            continue;
        }
        if (M >= 2 * (nF + nI) + 1)
            return std::nullopt;
        if (M < 2 * (nF + n) + 1)
            return i; // the part before stays in the default alphabet
        return (M - 2 * nF - 1) / 2;
    }
    return std::nullopt;
}

// The coding a SIM name needs under the 0x81/0x82 rule, from the lowest and the
// highest unit outside the default alphabet: 0x81 while they share one half-page
// of 128 below U+8000, 0x82 while they lie within 128 of each other, else 0x80.
class Ucs2Scheme {
public:
    enum Kind { None, S81, S82, S80 };

    Kind kind() const { return m_kind; }

    void Add(char16_t u)
    {
        if (m_kind == None) {
            m_lo = m_hi = u;
            m_kind = u >= 0x8000 ? S82 : S81;
            return;
        }
        m_lo = std::min(m_lo, u);
        m_hi = std::max(m_hi, u);
        const bool near = m_hi - m_lo < 128;
        if (m_kind == S81 && ((m_lo ^ m_hi) & 0xFF80) != 0)
            m_kind = near ? S82 : S80;
        else if (m_kind == S82 && !near)
            m_kind = S80;
    }

    // Header bytes of the 0x81 and 0x82 codings.
    static constexpr Count kHeader81 = 3;
    static constexpr Count kHeader82 = 4;

private:
    Kind m_kind = None;
    char16_t m_lo = 0, m_hi = 0;
};

// The euro is sent as the default alphabet's escape pair, two bytes, under 0x81
// and 0x82 as well as without UCS2; it never forces UCS2 by itself.
bool IsForeign8182(char16_t u) { return u != gsm::kEuroSign && !gsm::IsDefaultChar(u); }

Keep Rule8182(const std::u16string& F, const std::u16string& I, Count M)
{
    const Count nF = Size(F), nI = Size(I);
    auto asUcs80 = [&]() -> Keep {
        const Count r = M - 2 * nF - 1;
        if (r < 0)
            return 0;
        return r >= 2 * nI ? Keep() : Keep(r / 2);
    };

    Ucs2Scheme scheme;
    Count euros = 0;
    for (char16_t u : F) {
        if (u == gsm::kEuroSign)
            ++euros;
        else if (IsForeign8182(u))
            scheme.Add(u);
        if (scheme.kind() == Ucs2Scheme::S80)
            return asUcs80();
    }
    const Count header = scheme.kind() == Ucs2Scheme::S81   ? Ucs2Scheme::kHeader81
                         : scheme.kind() == Ucs2Scheme::S82 ? Ucs2Scheme::kHeader82
                                                            : 0;
    Count r = M - nF - euros - header;
    if (r < 0)
        return 0;
    for (size_t n = 0; n < I.size(); ++n) {
        const char16_t u = I[n];
        Count charge = 1;
        if (u == gsm::kEuroSign) {
            charge = 2;
        } else if (IsForeign8182(u)) {
            const Ucs2Scheme::Kind before = scheme.kind();
            scheme.Add(u);
            if (scheme.kind() == Ucs2Scheme::S80)
                return asUcs80();
            if (before == Ucs2Scheme::None)
                charge = 1 + (scheme.kind() == Ucs2Scheme::S81 ? Ucs2Scheme::kHeader81 : Ucs2Scheme::kHeader82);
            else if (before != scheme.kind())
                charge = 2; // 0x81 becomes 0x82: one more header byte
        }
        r -= charge;
        if (r < 0)
            return n;
    }
    return std::nullopt;
}

constexpr Count kSeptetBits = 7;
constexpr Count kDoubleBits = 14;
constexpr Count kUcs2Bits = 16;

// Septets of the default alphabet, escape pairs for the double characters, and
// UCS2 for the whole message as soon as one character is in neither table. Once
// UCS2, the cut is made in UCS2 terms.
Keep SmsRule(const std::u16string& F, const std::u16string& I, Count M)
{
    const Count nF = Size(F), nI = Size(I);
    const Count B = kSeptetBits * M;
    Count cost = 0;
    bool fixedUcs2 = false;
    for (char16_t u : F) {
        if (gsm::IsDefaultChar(u)) {
            cost += kSeptetBits;
        } else if (gsm::IsDoubleChar(u)) {
            cost += kDoubleBits;
        } else {
            fixedUcs2 = true;
            cost = kUcs2Bits * nF;
            break;
        }
    }
    Count r = B - cost;
    if (fixedUcs2) {
        if (kUcs2Bits * nI <= r)
            return std::nullopt;
        if (r < 0)
            return 0;
        return r / kUcs2Bits;
    }
    for (size_t j = 0; j < I.size(); ++j) {
        const char16_t u = I[j];
        if (gsm::IsDefaultChar(u)) {
            if (r < kSeptetBits)
                return j;
            r -= kSeptetBits;
        } else if (gsm::IsDoubleChar(u)) {
            if (r < kDoubleBits)
                return j;
            r -= kDoubleBits;
        } else {
            if (B >= kUcs2Bits * (nF + nI))
                return std::nullopt;
            if (B < kUcs2Bits * nF)
                return 0;
            return (B - kUcs2Bits * nF) / kUcs2Bits;
        }
    }
    return std::nullopt;
}

std::u16string WithoutCR(const std::u16string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (char16_t u : s)
        if (u != kCR)
            out += u;
    return out;
}

} // namespace

std::optional<size_t> CStrCalc::Keep(const std::u16string& fixed, const std::u16string& inserted) const
{
    const Count M = m_max;
    ::Keep keep;
    switch (m_mode) {
    case CALC_GSMUCS2:
        keep = (m_use8182 || g_use8182.load(std::memory_order_relaxed)) ? Rule8182(fixed, inserted, M)
                                                                          : PlainSimRule(fixed, inserted, M);
        break;
    case CALC_SMS:
        keep = SmsRule(fixed, inserted, M);
        break;
    default:
        keep = Utf8Rule(fixed, inserted, M);
        break;
    }
    // A cut never separates the halves of a surrogate pair.
    if (keep && pvlib::SplitsSurrogatePair(inserted, *keep))
        --*keep;
    return keep;
}

bool CStrCalc::Fit(const std::u16string& fixed, std::u16string& inserted) const
{
    const std::u16string F = WithoutCR(fixed);
    const std::u16string I = WithoutCR(inserted);
    const auto keep = Keep(F, I);
    if (!keep)
        return false;
    std::u16string cut;
    cut.reserve(*keep + *keep / 8);
    for (size_t i = 0; i < *keep; ++i) {
        if (I[i] == kLF)
            cut += kCR;
        cut += I[i];
    }
    inserted = std::move(cut);
    return true;
}

void PVLIB_StrCalcUse8182(bool on) { g_use8182.store(on, std::memory_order_relaxed); }
