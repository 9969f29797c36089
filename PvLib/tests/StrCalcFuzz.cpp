// Random texts through every rule: each cut is a start that fits by the rule's
// own count, Fit's result carries CR LF, and the byte-budget cuts stay within
// their budget.
#include "PvLib/StrCalc.h"
#include "PvLib/TextConvert.h"
#include "PvLib/tests/StrCalcProperty.h"
#include "Platform/Win/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

// The halves of a surrogate pair are separate entries, and so are CR and LF, so the texts hold
// lone and reversed halves as well as whole pairs.
const char16_t kAlphabet[] = {u'a', u'@', 0x00F3, 0x00F2, u'{', u'[', 0x2022, 0x20AC, 0x0410, 0x0416, 0x0470,
                              0x0480, 0x0500, 0x4E2D, 0x9000, 0xD83D, 0xDE00, u'\r', u'\n', 0x00E9, 0xFFFD, 0x7F};

void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    // The abort is what makes the fuzzer report the input as a failure.
    std::abort();
}

// Fit may add a CR before an LF, so texts are compared with the CRs taken out on both sides.
std::u16string WithoutCR(const std::u16string& s)
{
    std::u16string out;
    for (char16_t u : s)
        if (u != u'\r')
            out += u;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const CALC_MODE mode = static_cast<CALC_MODE>(data[0] % 4);
    const bool use8182 = data[0] & 0x10;
    // Gives -2 to 61, so zero and negative limits are tried too.
    const int max = static_cast<int>(data[1] % 64) - 2;
    // Ranges from 0 to the number of text bytes, so either part can be empty: of 10 bytes 7 are
    // text, and the split is 0 to 7.
    const size_t split = size > 3 ? data[2] % (size - 2) : 0;
    std::u16string F, I;
    for (size_t i = 3; i < size; ++i)
        (i - 3 < split ? F : I) += kAlphabet[data[i] % std::size(kAlphabet)];

    CStrCalc calc(mode);
    calc.SetMax(max);
    calc.SetUse8182(use8182);
    const std::string wrong = strcalc_property::Check(calc, use8182, F, I);
    if (!wrong.empty())
        Fail(wrong);

    std::u16string inserted = I;
    if (calc.Fit(F, inserted)) {
        const std::u16string plain = WithoutCR(inserted);
        if (WithoutCR(I).compare(0, plain.size(), plain) != 0)
            Fail("Fit kept no start of the inserted part");
        for (size_t i = 0; i < inserted.size(); ++i)
            if (inserted[i] == u'\n' && (i == 0 || inserted[i - 1] != u'\r'))
                Fail("Fit left an LF without its CR");
    } else if (inserted != I) {
        Fail("Fit changed a text it did not cut");
    }

    // The raw bytes as a UTF-8 text, damaged or not.
    const std::string raw(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::string text = raw;
    if (PVLIB_TruncUTF8(text, max)) {
        // A negative limit counts as a budget of 0 bytes.
        if (static_cast<long long>(text.size()) > std::max(max, 0))
            Fail("PVLIB_TruncUTF8 went over its budget");
        // Damaged bytes would not come back the same from UTF-16, so an equal round trip shows
        // that no character was cut in half.
        if (codepage::Utf16ToUtf8(codepage::Utf8ToUtf16(text)) != text)
            Fail("PVLIB_TruncUTF8 left damaged UTF-8");
    } else if (text != raw) {
        Fail("PVLIB_TruncUTF8 changed a text that fit");
    }
    return 0;
}
