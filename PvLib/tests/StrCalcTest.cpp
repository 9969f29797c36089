/*
 * Checks how CStrCalc cuts an inserted text so that it fits a budget together with a fixed text,
 * counted as SMS, SIM name or UTF-8. Two tables run Fit and compare both its return value and the
 * text it leaves behind. Another test scans the character tables those counts rest on, and the
 * last one feeds random texts to Keep and judges the answer by the separate count in
 * StrCalcProperty.h. The 0x81/0x82 rule has a process-wide switch, so the fixture turns it off
 * after each test.
 */
#include "PvLib/GsmAlphabet.h"
#include "PvLib/StrCalc.h"
#include "PvLib/tests/StrCalcProperty.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::u16string Rep(size_t n, char16_t c) { return std::u16string(n, c); }

// How a row turns on the 0x81/0x82 rule: not at all, through SetUse8182 on its own calculator, or
// through the process-wide PVLIB_StrCalcUse8182.
enum Rule8182 { Plain, ByFlag, BySwitch };

// One row for Fit. The cut field is the expected return value, which is not the same as a changed
// text: with a budget of -1 an empty text stays empty and still reports a cut.
struct FitCase {
    const char* what;
    CALC_MODE mode;
    Rule8182 rule;
    std::u16string fixed;
    std::u16string inserted;
    int max;
    bool cut;
    std::u16string result; // the inserted part afterwards
};

class StrCalcTest : public ::testing::Test {
protected:
    void TearDown() override { PVLIB_StrCalcUse8182(false); }
};

TEST_F(StrCalcTest, FitCutsByEachRule)
{
    const std::u16string zhe = u"\u0416"; // Ж
    // SMS rows count bits: 160 septets are 1120 bits, or 70 characters at 16 bits. One UCS2
    // character turns the whole message, so 100 a's, U+0416 and 20 b's keep 70 a's, and 61 fixed
    // characters leave room for 9. The plain SIM rule costs 2n + 1 bytes once UCS2 is needed: 6
    // characters take 13 of 14 bytes, 7 would take 15. Eight default characters before U+0416 cost
    // 8 bytes, so they all stay.
    const FitCase cases[] = {
        // SMS: septets, escape pairs, UCS2 for the whole message.
        {"160 septets fit", CALC_SMS, Plain, u"", Rep(160, u'a'), 160, false, Rep(160, u'a')},
        {"the 161st is cut", CALC_SMS, Plain, u"", Rep(161, u'a'), 160, true, Rep(160, u'a')},
        {"70 UCS2 characters fit", CALC_SMS, Plain, u"", Rep(70, 0x416), 160, false, Rep(70, 0x416)},
        {"the 71st UCS2 character is cut", CALC_SMS, Plain, u"", Rep(71, 0x416), 160, true, Rep(70, 0x416)},
        {"UCS2 cut after 100 default characters", CALC_SMS, Plain, u"", Rep(100, u'a') + zhe + Rep(20, u'b'), 160,
         true, Rep(70, u'a')},
        {"UCS2 in the fixed part", CALC_SMS, Plain, Rep(60, u'a') + zhe, Rep(20, u'b'), 160, true, Rep(9, u'b')},
        {"braces cost two septets", CALC_SMS, Plain, u"", u"{}{", 4, true, u"{}"},
        {"tilde and bar cost two septets", CALC_SMS, Plain, u"", u"~|~", 4, true, u"~|"},
        {"the euro costs two septets", CALC_SMS, Plain, u"", u"\u20AC\u20AC\u20AC", 4, true, u"\u20AC\u20AC"},
        {"o grave costs two septets", CALC_SMS, Plain, u"", u"\u00F2\u00F2\u00F2", 4, true, u"\u00F2\u00F2"},
        {"o acute is one septet", CALC_SMS, Plain, u"", u"\u00F3\u00F3\u00F3\u00F3", 4, false, u"\u00F3\u00F3\u00F3\u00F3"},
        {"a double character makes no UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"{", 11, false, Rep(9, u'a') + u"{"},
        {"a left bracket forces UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"[", 11, true, Rep(4, u'a')},
        {"a backslash forces UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"\\", 11, true, Rep(4, u'a')},
        {"a right bracket forces UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"]", 11, true, Rep(4, u'a')},
        {"a circumflex forces UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"^", 11, true, Rep(4, u'a')},
        {"a grave accent forces UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"`", 11, true, Rep(4, u'a')},
        {"a bullet forces UCS2", CALC_SMS, Plain, u"", Rep(9, u'a') + u"\u2022", 11, true, Rep(4, u'a')},
        {"an empty insert after a long fixed part", CALC_SMS, Plain, Rep(5, u'a'), u"", 2, false, u""},
        {"a UCS2 fixed part over budget", CALC_SMS, Plain, Rep(3, 0x416), u"", 2, true, u""},
        // SIM names, plain rule.
        {"14 default characters fit", CALC_GSMUCS2, Plain, u"", Rep(14, u'a'), 14, false, Rep(14, u'a')},
        {"the 15th is cut", CALC_GSMUCS2, Plain, u"", Rep(15, u'a'), 14, true, Rep(14, u'a')},
        {"one Cyrillic letter makes it UCS2", CALC_GSMUCS2, Plain, u"", zhe + u"abcdefghijklm", 14, true,
         zhe + u"abcde"},
        {"the default start stays when UCS2 would hold less", CALC_GSMUCS2, Plain, u"", u"abcdefgh" + zhe, 14, true,
         u"abcdefgh"},
        {"the euro forces UCS2", CALC_GSMUCS2, Plain, u"", u"\u20AC" + Rep(13, u'a'), 14, true,
         u"\u20AC" + Rep(5, u'a')},
        {"a UCS2 fixed part", CALC_GSMUCS2, Plain, zhe + u"ab", u"cdefgh", 14, true, u"cde"},
        {"a fixed part over budget", CALC_GSMUCS2, Plain, Rep(15, u'a'), u"", 14, true, u""},
        // SIM names, 0x81/0x82 rule, by the calculator's flag or the process-wide switch.
        {"11 letters of one half-page", CALC_GSMUCS2, ByFlag, u"", Rep(14, 0x416), 14, true, Rep(11, 0x416)},
        {"11 letters by the switch", CALC_GSMUCS2, BySwitch, u"", Rep(14, 0x416), 14, true, Rep(11, 0x416)},
        {"the euro costs two bytes", CALC_GSMUCS2, ByFlag, u"", u"\u20AC" + Rep(13, u'a'), 14, true,
         u"\u20AC" + Rep(12, u'a')},
        {"7 fixed and U+0416 need 11 bytes", CALC_GSMUCS2, ByFlag, u"abcdefg", zhe, 10, true, u""},
        {"7 fixed and U+0416 fit 11 bytes", CALC_GSMUCS2, ByFlag, u"abcdefg", zhe, 11, false, zhe},
        // UTF-8.
        {"the euro is three bytes", CALC_UTF8, Plain, u"", u"a\u20AC", 3, true, u"a"},
        {"the fixed part counts", CALC_UTF8, Plain, u"\u00E9", u"abc", 4, true, u"ab"},
        {"a surrogate pair is not split", CALC_UTF8, Plain, u"", u"a\U0001F600", 5, true, u"a"},
        {"an unknown mode counts UTF-8", static_cast<CALC_MODE>(7), Plain, u"", u"\u00E9", 1, true, u""},
        {"a fixed part over budget", CALC_UTF8, Plain, u"abc", u"", 2, true, u""},
        // Line breaks count as one character; a cut text carries CR LF.
        {"CR LF counts once", CALC_SMS, Plain, u"", u"a\r\nb", 3, false, u"a\r\nb"},
        {"after a cut every LF has its CR", CALC_SMS, Plain, u"", u"a\nb\r\nc", 3, true, u"a\r\nb"},
        {"a lone CR is gone after a cut", CALC_UTF8, Plain, u"", u"a\rb\nc", 2, true, u"ab"},
        {"CR LF in the fixed part counts once", CALC_GSMUCS2, Plain, u"ab\r\ncd", u"xyz", 6, true, u"x"},
        // Budget 0 and the unset budget.
        {"budget 0 empties UTF-8", CALC_UTF8, Plain, u"", u"a", 0, true, u""},
        {"budget 0 empties a SIM name", CALC_GSMUCS2, ByFlag, u"", u"a", 0, true, u""},
        {"budget 0 empties an SMS", CALC_SMS, Plain, u"", u"a", 0, true, u""},
        {"budget 0 leaves an empty text", CALC_UTF8, Plain, u"", u"", 0, false, u""},
        {"nothing fits an unset budget", CALC_GSMUCS2, Plain, u"", u"", -1, true, u""},
    };
    for (const FitCase& c : cases) {
        // Set anew for every row and before the calculator is built, so a BySwitch row does not
        // carry over and a ByFlag row runs with the switch off.
        PVLIB_StrCalcUse8182(c.rule == BySwitch);
        CStrCalc calc(c.mode);
        calc.SetMax(c.max);
        calc.SetUse8182(c.rule == ByFlag);
        std::u16string inserted = c.inserted;
        EXPECT_EQ(calc.Fit(c.fixed, inserted), c.cut) << c.what;
        EXPECT_EQ(inserted, c.result) << c.what;
    }
}

TEST_F(StrCalcTest, SimCodingMovesFrom81To82To80)
{
    struct Case {
        const char* what;
        std::u16string fixed, inserted;
        int max;
        bool cut;
        std::u16string result;
    };
    // U+0470 and U+0480 lie in different half-pages but only 16 apart, so they move to 0x82 and
    // cost 4 + 2 = 6 bytes. U+0500 is 144 above U+0470, so all three need 0x80 and 1 + 2 * 3 = 7
    // bytes; with 6 the first two fit again as 0x82. A fixed part of U+0410 and U+4E2D already
    // takes 5 bytes, so "ab" brings it to 9 and "a" alone to 7.
    const Case cases[] = {
        {"0x81: 3 header bytes and one per letter", u"", u"\u0410\u0411", 5, false, u"\u0410\u0411"},
        {"0x81 over budget", u"", u"\u0410\u0411", 4, true, u"\u0410"},
        {"another half-page within 128 turns 0x82", u"", u"\u0470\u0480", 6, false, u"\u0470\u0480"},
        {"0x82 costs one byte more than 0x81", u"", u"\u0470\u0480", 5, true, u"\u0470"},
        {"a span of 128 or more turns 0x80", u"", u"\u0470\u0480\u0500", 7, false, u"\u0470\u0480\u0500"},
        {"0x80 cuts at two bytes per character", u"", u"\u0470\u0480\u0500", 6, true, u"\u0470\u0480"},
        {"a first letter at or above U+8000 opens 0x82", u"", u"\u9000", 5, false, u"\u9000"},
        {"0x82 of one letter needs five bytes", u"", u"\u9000", 4, true, u""},
        {"0x81 straight to 0x80", u"", u"\u0410\u4E00", 4, true, u"\u0410"},
        {"a fixed part already 0x80", u"\u0410\u4E2D", u"ab", 9, false, u"ab"},
        {"a fixed part already 0x80, over", u"\u0410\u4E2D", u"ab", 8, true, u"a"},
        {"the same half-page costs one byte", u"\u0416", u"\u0401", 5, false, u"\u0401"},
        {"the same half-page over budget", u"\u0416", u"\u0401", 4, true, u""},
    };
    for (const Case& c : cases) {
        CStrCalc calc(CALC_GSMUCS2);
        calc.SetUse8182(true);
        calc.SetMax(c.max);
        std::u16string inserted = c.inserted;
        EXPECT_EQ(calc.Fit(c.fixed, inserted), c.cut) << c.what;
        EXPECT_EQ(inserted, c.result) << c.what;
    }
}

TEST_F(StrCalcTest, TablesHoldWhatTheRulesExpect)
{
    for (char16_t u : gsm::kUcs2OnlyChars) {
        EXPECT_FALSE(gsm::IsDefaultChar(u)) << int(u);
        EXPECT_FALSE(gsm::IsDoubleChar(u)) << int(u);
    }
    EXPECT_TRUE(gsm::IsDefaultChar(0x00F3));
    EXPECT_FALSE(gsm::IsDefaultChar(0x00F2));
    EXPECT_TRUE(gsm::IsDoubleChar(0x00F2));
    EXPECT_TRUE(gsm::IsDoubleChar(gsm::kEuroSign));
    size_t defaults = 0, doubles = 0;
    // The counter must be wider than char16_t: a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const bool d = gsm::IsDefaultChar(char16_t(u)), dd = gsm::IsDoubleChar(char16_t(u));
        EXPECT_FALSE(d && dd) << u;
        defaults += d;
        doubles += dd;
    }
    // The scan meets a character once even if a table lists it twice, so both constants must equal
    // the number of distinct characters.
    EXPECT_EQ(defaults, gsm::kDefaultCharCount);
    EXPECT_EQ(doubles, gsm::kDoubleCharCount);
}

// Random texts from the characters each rule treats differently.
TEST_F(StrCalcTest, EveryCutIsAStartThatFitsByTheRulesOwnCount)
{
    // U+00F2, the brace and the euro cost two septets, the bracket and the bullet force UCS2 in an
    // SMS, and U+0470, U+0480 and U+0500 push a SIM name from 0x81 through 0x82 to 0x80. The
    // surrogate halves are drawn separately, so pairs and lone halves can both occur.
    const char16_t alphabet[] = {u'a', u'Z', u'@', 0x00F3, 0x00F2, u'{', u'[', 0x2022, 0x20AC, 0x0410, 0x0416,
                                 0x0470, 0x0480, 0x0500, 0x4E2D, 0x9000, 0xD83D, 0xDE00, u'\r', u'\n', 0x00E9};
    // The fixed seed and the plain modulo repeat the same texts on every run; the standard fixes
    // the output of mt19937, but not that of its distributions.
    std::mt19937 rng(3101);
    auto text = [&](size_t maxLen) {
        std::u16string s(rng() % (maxLen + 1), u'\0');
        for (auto& u : s)
            u = alphabet[rng() % std::size(alphabet)];
        return s;
    };
    for (int run = 0; run < 20000; ++run) {
        // Six runs in a row cover each pairing of mode and rule: runs 0 to 2 take the three modes
        // without 0x81/0x82, runs 3 to 5 with it.
        const CALC_MODE mode = static_cast<CALC_MODE>(run % 3);
        const bool use8182 = (run / 3) % 2;
        CStrCalc calc(mode);
        calc.SetUse8182(use8182);
        // Budgets run from -2 to 45, so negative and zero ones come up as well.
        calc.SetMax(static_cast<int>(rng() % 48) - 2);
        const std::u16string F = run % 4 ? text(8) : std::u16string();
        const std::u16string I = text(40);
        const std::string wrong = strcalc_property::Check(calc, use8182, F, I);
        // Stops at the first failure. The texts are not printed, but with the fixed seed the run
        // number is enough to find them again.
        ASSERT_EQ(wrong, "") << "mode " << mode << " 8182 " << use8182 << " max " << calc.GetMax() << " run " << run;
    }
}

} // namespace
