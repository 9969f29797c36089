/*
 * Checks the free functions that cut and convert UTF-8, wide and locale-encoded text, and the
 * budget count of CUTF8String. Tables and single calls compare exact bytes, because a cut must not
 * leave half a character, half a surrogate pair or half a CR LF. The results depend on two
 * process-wide settings, the locale's code set and the 0x81/0x82 switch: a test sets what it needs
 * first, and the fixture puts both back.
 */
#include "PvLib/StrCalc.h"
#include "PvLib/TextConvert.h"
#include "PvLib/UTF8String.h"
#include "Platform/Win/CodePage.h"

#include <gtest/gtest.h>

namespace {

class TextConvertTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        codepage::SetAnsiCodeSetForTesting("");
        PVLIB_StrCalcUse8182(false);
    }
};

TEST_F(TextConvertTest, TruncUtf8KeepsTheStartWithinTheBudget)
{
    // A damaged byte counts as U+FFFD, three bytes in UTF-8: four of them need 12, so a budget of
    // 4 keeps one replacement character, while a single one fits 3 and stays as it was. Unlike
    // CStrCalc::Fit, a cut here does not turn LF into CR LF.
    const struct {
        std::string in;
        int max;
        bool cut;
        std::string out;
    } cases[] = {
        {"a\xE2\x82\xAC", 3, true, "a"},                 // the euro is three bytes
        {"a\xE2\x82\xAC", 4, false, "a\xE2\x82\xAC"},
        {"abc", 3, false, "abc"},
        {"a\nbc", 3, true, "a\nb"},                      // LF stays LF
        {"a\r\nbc", 4, true, "a\r\nb"},                  // CR LF stays CR LF, both counted
        {"a\r\nbc", 2, true, "a"},                       // no half line end
        {"a\xF0\x9F\x98\x80", 6, true, "a"},             // no half surrogate pair
        {"\xFF\xFF\xFF\xFF", 4, true, "\xEF\xBF\xBD"},   // damaged text is cut too
        {"\xFF", 3, false, "\xFF"},                      // and left alone when it fits
        {"abc", 0, true, ""},
        {"abc", -5, true, ""},
        {"", 0, false, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(PVLIB_TruncUTF8(text, c.max), c.cut) << testing::PrintToString(c.in) << " to " << c.max;
        EXPECT_EQ(text, c.out) << testing::PrintToString(c.in) << " to " << c.max;
    }
}

TEST_F(TextConvertTest, TruncGsmUcs2FollowsTheSwitch)
{
    const std::string zhe = "\xD0\x96";
    std::string name = zhe + "abcdefghijklm";
    EXPECT_TRUE(PVLIB_TruncGsmUCS2(name, 14));
    EXPECT_EQ(name, zhe + "abcde");

    std::string fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen += zhe;
    name = fourteen;
    // With the switch on, 14 letters of one half-page cost 3 + 14 bytes, so 11 fit into 14. Each
    // is two bytes in UTF-8, which makes 22.
    PVLIB_StrCalcUse8182(true);
    EXPECT_TRUE(PVLIB_TruncGsmUCS2(name, 14));
    EXPECT_EQ(name, fourteen.substr(0, 22));

    name = "Anna\r\nB";
    EXPECT_FALSE(PVLIB_TruncGsmUCS2(name, 7));
    EXPECT_EQ(name, "Anna\r\nB");
}

TEST_F(TextConvertTest, ConversionsInAUtf8Locale)
{
    codepage::SetAnsiCodeSetForTesting("UTF-8");
    const std::string text = "Gr\xC3\xBC\xC3\x9F \xD0\x96 \xE4\xB8\xAD \xF0\x9F\x98\x80";
    std::u16string wide;
    PVLIB_GetWcsFromU8s(text, wide);
    EXPECT_EQ(wide, u"Gr\u00FC\u00DF \u0416 \u4E2D \U0001F600");
    std::string back;
    PVLIB_GetU8sFromWcs(wide, back);
    EXPECT_EQ(back, text);
    std::string ansi;
    PVLIB_GetStrFromU8s(text, ansi);
    EXPECT_EQ(ansi, text);
    PVLIB_GetU8sFromStr(ansi, back);
    EXPECT_EQ(back, text);
    // A letter with a combining accent leaves as the composed letter.
    PVLIB_GetStrFromU8s("e\xCC\x81", ansi);
    EXPECT_EQ(ansi, "\xC3\xA9");
    // Nothing to convert empties the output.
    back = "stale";
    PVLIB_GetU8sFromStr("", back);
    EXPECT_EQ(back, "");
}

TEST_F(TextConvertTest, ConversionsInALegacyLocale)
{
    codepage::SetAnsiCodeSetForTesting("ISO-8859-1");
    std::string ansi;
    // The e and its combining accent must be composed before the conversion, since ISO-8859-1 has
    // no combining accent but does have the composed letter at 0xE9. U+0416 and the euro have no
    // place there and become one question mark each.
    PVLIB_GetStrFromU8s("caf\xC3\xA9 e\xCC\x81 \xD0\x96 \xE2\x82\xAC", ansi);
    EXPECT_EQ(ansi, "caf\xE9 \xE9 ? ?");
    std::string utf8;
    PVLIB_GetU8sFromStr("caf\xE9", utf8);
    EXPECT_EQ(utf8, "caf\xC3\xA9");

    codepage::SetAnsiCodeSetForTesting("GBK");
    PVLIB_GetStrFromU8s("\xE4\xB8\xAD\xE6\x96\x87 \xE0\xB8\x81", ansi); // 中文 and a Thai letter
    EXPECT_EQ(ansi, "\xD6\xD0\xCE\xC4 ?");
    PVLIB_GetU8sFromStr("\xD6\xD0\xCE\xC4", utf8);
    EXPECT_EQ(utf8, "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST_F(TextConvertTest, Utf8StringCountsTheEuroAsTwoBytes)
{
    codepage::SetAnsiCodeSetForTesting("UTF-8");
    // The budget is not the stored length: "a" and the euro cost 1 + 2 = 3 but take four bytes.
    // Truncate returns TRUE when the text fits, the reverse of PVLIB_TruncUTF8, which returns true
    // for a cut.
    const struct {
        std::string in;
        int n;
        BOOL fit;
        std::string out;
    } cases[] = {
        {"a\xE2\x82\xAC", 3, TRUE, "a\xE2\x82\xAC"},
        {"a\xE2\x82\xAC", 2, FALSE, "a"},
        {"a\xD0\x96z", 4, TRUE, "a\xD0\x96z"},
        {"a\xD0\x96z", 3, FALSE, "a\xD0\x96"},
        {"a\xD0\x96z", 2, FALSE, "a"},
        {"a\xF0\x9F\x98\x80", 4, FALSE, "a"},          // no half surrogate pair
        {"ae\xCC\x81x", 3, FALSE, "a\xC3\xA9"},        // counted and kept composed
        {"abc", 0, FALSE, ""},
        {"abc", -1, FALSE, ""},
        {"", -1, TRUE, ""},
    };
    for (const auto& c : cases) {
        CUTF8String text(c.in);
        EXPECT_EQ(text.Truncate(c.n), c.fit) << testing::PrintToString(c.in) << " to " << c.n;
        EXPECT_EQ(static_cast<const std::string&>(text), c.out) << testing::PrintToString(c.in) << " to " << c.n;
    }
}

TEST_F(TextConvertTest, Utf8StringHoldsLegacyText)
{
    codepage::SetAnsiCodeSetForTesting("CP1252");
    CUTF8String text("\x80\xE9z"); // € é z: 2 + 2 + 1 budget bytes
    // A text that fits is left alone, so the next call still starts from all three letters and
    // drops just the z.
    EXPECT_EQ(text.Truncate(5), TRUE);
    EXPECT_EQ(text.Truncate(4), FALSE);
    EXPECT_EQ(static_cast<const std::string&>(text), "\x80\xE9");
}

} // namespace
