#include "Platform/Win/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace codepage;

// Each test chooses its own ANSI set and leaves the locale's in place afterwards.
class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override { SetAnsiCodeSetForTesting(""); }
};

TEST_F(CodePageTest, Utf8AndUtf16RoundTripEveryPlane)
{
    const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n"; // a é 中 😀 CR LF
    const std::u16string utf16 = u"a\u00E9\u4E2D\U0001F600\r\n";
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(Utf8ToUtf16(""), u"");
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    // An embedded NUL is text like any other: the length is explicit.
    EXPECT_EQ(Utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST_F(CodePageTest, InvalidUtf8BecomesOneReplacementPerBadSequence)
{
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xE2\x82", u"a\uFFFD"},            // cut off at the end
        {"\xE2\x82" "A", u"\uFFFD" "A"},      // cut off before a new character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\x80\x80z", u"\uFFFD\uFFFDz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << testing::PrintToString(c.in);
}

TEST_F(CodePageTest, UnpairedSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD83D)}), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDE00), u'b'}), "\xEF\xBF\xBD" "b");
    SetAnsiCodeSetForTesting("UTF-8");
    EXPECT_EQ(Utf16ToAnsi(std::u16string{char16_t(0xD83D)}), "\xEF\xBF\xBD");
    SetAnsiCodeSetForTesting("ISO-8859-1");
    EXPECT_EQ(Utf16ToAnsi(std::u16string{char16_t(0xD83D), u'x'}), "?x");
}

TEST_F(CodePageTest, Utf8AnsiSetLosesNothing)
{
    SetAnsiCodeSetForTesting("UTF-8");
    const std::string text = "Gr\xC3\xBC\xC3\x9F \xD0\x96 \xE4\xB8\xAD \xF0\x9F\x98\x80";
    EXPECT_EQ(Utf8ToAnsi(text), text);
    EXPECT_EQ(AnsiToUtf8(text), text);
    EXPECT_EQ(AnsiToUtf8("\xFF"), "\xEF\xBF\xBD");
}

TEST_F(CodePageTest, LatinOneSetReplacesWhatItCannotHold)
{
    SetAnsiCodeSetForTesting("ISO-8859-1");
    EXPECT_EQ(AnsiCodeSet(), "ISO-8859-1");
    // é fits; Ж, the euro and the emoji (one character of two units) do not.
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80!"), "\xE9" "???" "!");
    EXPECT_EQ(Utf16ToAnsi(u"caf\u00E9"), "caf\xE9");
    EXPECT_EQ(AnsiToUtf16("caf\xE9"), u"caf\u00E9");
    EXPECT_EQ(AnsiToUtf8("\xA3\xFF"), "\xC2\xA3\xC3\xBF");
}

TEST_F(CodePageTest, GbkSetHoldsChineseAndReplacesTheRest)
{
    SetAnsiCodeSetForTesting("GBK");
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD\xE6\x96\x87"), "\xD6\xD0\xCE\xC4"); // 中文
    EXPECT_EQ(AnsiToUtf8("\xD6\xD0\xCE\xC4"), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(Utf16ToAnsi(u"a\u0E01b"), "a?b"); // a Thai letter GBK lacks
    EXPECT_EQ(AnsiToUtf16("\xD6"), u"\uFFFD");  // a lead byte without its trail
}

TEST_F(CodePageTest, NamedSetsToUtf8WhateverTheAnsiSet)
{
    SetAnsiCodeSetForTesting("GBK");
    const struct {
        const char* set;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ISO-8859-1", "Caf\xE9", "Caf\xC3\xA9"},
        {"windows-1252", "\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"utf-8", "a\xFF\xC3\xA9", "a\xEF\xBF\xBD\xC3\xA9"}, // a bad byte is one U+FFFD
        {"GBK", "\xD6\xD0\xD6", "\xE4\xB8\xAD\xEF\xBF\xBD"},   // a lead byte without its trail
    };
    CharsetDecoder latin1("ISO-8859-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        std::string out;
        ASSERT_TRUE(CharsetToUtf8(c.bytes, c.set, out));
        EXPECT_EQ(out, c.utf8);
    }
    // One decoder serves many texts.
    EXPECT_EQ(latin1.ToUtf8("\xC4"), "\xC3\x84");
    EXPECT_EQ(latin1.ToUtf8("\xD6"), "\xC3\x96");
    std::string untouched = "kept";
    EXPECT_FALSE(CharsetToUtf8("x", "X-NO-SUCH-SET", untouched));
    EXPECT_EQ(untouched, "kept");
    EXPECT_FALSE(CharsetDecoder("X-NO-SUCH-SET").ok());
}

TEST_F(CodePageTest, LocaleSetComesBackWhenTheTestSetIsCleared)
{
    SetAnsiCodeSetForTesting("GBK");
    SetAnsiCodeSetForTesting("");
    EXPECT_FALSE(AnsiCodeSet().empty());
    EXPECT_NE(AnsiCodeSet(), "GBK");
}

} // namespace
