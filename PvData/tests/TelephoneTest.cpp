// Phone numbers and byte-budget strings: what a typed or read number keeps, its
// type, when two numbers are one, and cuts on character boundaries.
#include "PvData/Telephone.h"

#include "Platform/Win/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(TelephoneTest, KeepsOnlyDialableCharactersAndTakesLowerCasePAsThePause)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"(030) 123-45 67", "0301234567"},
        {"+49 170 1234567", "+491701234567"},
        {"12p34", "12P34"},   // the pause, not dropped
        {"12P34", "12P34"},
        {"*#06#", "*#06#"},
        {"+1 (555) P 0#*", "+1555P0#*"},
        {"call me", ""},
        {"", ""},
        {"０３０", ""},   // full-width digits are not the phone's digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(CTelephone(c.typed)), c.kept) << c.typed;
        EXPECT_EQ(std::string(CTelephone(std::string(c.typed))), c.kept) << c.typed;
    }
    // A copy is taken as it is.
    CTelephone number("+4930 1234");
    CTelephone copy = number;
    EXPECT_EQ(copy, "+49301234");
}

TEST(TelephoneTest, TypeOfNumberAndValidCharacters)
{
    EXPECT_EQ(CTelephone("+491701234567").GetType(), 145);
    EXPECT_EQ(CTelephone("00491701234567").GetType(), 129);
    EXPECT_EQ(CTelephone("").GetType(), 129);
    EXPECT_EQ(CTelephone(" +49").GetType(), 145);   // the blank goes first
    EXPECT_TRUE(CTelephone::IsValidTelNo(std::string("12*#P+")));
    EXPECT_TRUE(CTelephone::IsValidTelNo(std::string()));
    EXPECT_FALSE(CTelephone::IsValidTelNo(std::string("12 34")));
    EXPECT_FALSE(CTelephone::IsValidTelNo(std::string("12p")));
    EXPECT_FALSE(CTelephone::IsValidTelNo('\0'));
}

TEST(TelephoneTest, NumbersAreOneWhenTheyShareTheirTailOrAreIdentical)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"+491701234567", "01701234567", true},   // international and national form
        {"01701234567", "+491701234567", true},
        {"123", "123", true},
        {"123", "0123", false},                   // short numbers must match exactly
        {"", "", false},
        {"", "123", false},
        {"123456789012123456789", "987654321098123456789", false},   // nine shared, twelve before on both
        {"123456789", "123456789", true},
        {"0123456789", "9123456789", true},   // nine shared, one before
        {"+491701234567", "+491711234567", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTelephone(c.a).IsEqual(CTelephone(c.b)), c.equal) << c.a << " / " << c.b;
}

class GsmStringTest : public ::testing::Test {
protected:
    void SetUp() override { codepage::SetAnsiCodeSetForTesting("UTF-8"); }
    void TearDown() override { codepage::SetAnsiCodeSetForTesting(""); }
};

TEST_F(GsmStringTest, CutsToTheLongestStartThatFitsInUtf8Bytes)
{
    const struct {
        const char* text;
        int budget;
        const char* kept;
    } cases[] = {
        {"Kontakt", 5, "Konta"},
        {"Kontakt", 7, "Kontakt"},
        {"Kontakt", 20, "Kontakt"},
        {"é1", 3, "é1"},   // 2 + 1 bytes
        {"é1", 2, "é"},
        {"é1", 1, ""},     // never half a character
        {"张伟", 5, "张"},
        {"张伟", 6, "张伟"},
        {"😀a", 3, ""},
        {"😀a", 4, "😀"},
        {"Kontakt", 0, ""},
        {"Kontakt", -3, ""},
    };
    for (const auto& c : cases) {
        CGSMString s(c.text);
        s.Truncate(c.budget);
        EXPECT_EQ(std::string(s), c.kept) << c.text << " to " << c.budget;
    }
}

TEST_F(GsmStringTest, ALegacyCodePageIsCutByTheUtf8LengthOfItsCharacters)
{
    codepage::SetAnsiCodeSetForTesting("CP1252");
    CGSMString word("\xE9" "1");   // é1 in CP1252: two bytes, three in UTF-8
    word.Truncate(3);
    EXPECT_EQ(std::string(word), "\xE9" "1");
    word.Truncate(2);
    EXPECT_EQ(std::string(word), "\xE9");
}

} // namespace
