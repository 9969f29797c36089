// Texts that are formats: only the values the caller gives are ever used.
#include "Platform/Ui/Format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatTest, PlaceholdersTakeTheCallersValuesOrTheTextStandsAsItIs)
{
    const struct {
        const char* what;
        const char* format;
        std::string expected;
    } cases[] = {
        {"a count", "%d free places", "12 free places"},
        {"width and a flag", "[%-4d]", "[12  ]"},
        {"zero padding", "%04d", "0012"},
        {"percent sign", "100%% of %d", "100% of 12"},
        {"a long count", "%ld", "12"},
        {"hex", "%X", "C"},
        // A translation whose placeholder does not fit what the caller passes.
        {"text where a number comes", "%s places", "%s places"},
        {"a second placeholder without a value", "%d of %d", "%d of %d"},
        {"a kind the formatter does not take", "%n%d", "%n%d"},
        {"a pointer", "%p", "%p"},
        {"a width from the arguments", "%*d", "%*d"},
        {"a positional argument", "%1$d", "%1$d"},
        {"a huge width", "%99999d", "%99999d"},
        {"a lone percent at the end", "12%", "12%"},
        {"no placeholder (a translation may drop one)", "Some places", "Some places"},
    };
    // Every row gets the single number 12, so only the format varies: "[%-4d]" pads it on the
    // right to four places, "%X" gives C. A format that does not fit comes back whole, not half
    // filled: "%d of %d" does not become "12 of %d".
    for (const auto& c : cases)
        EXPECT_EQ(ui::FormatText(c.format, {12}), c.expected) << c.what;
}

TEST(FormatTest, TextsAndNumbersFillTheirOwnKinds)
{
    EXPECT_EQ(ui::FormatText("Reading %s from the %s", {"the phonebook", std::string("SIM card")}),
              "Reading the phonebook from the SIM card");
    EXPECT_EQ(ui::FormatText("%s: %d of %d", {"Zoë", 3, 250u}), "Zoë: 3 of 250");
    // The argument's type decides, not its content: "12" looks like a number but is passed as a
    // text, so the format comes back unchanged.
    EXPECT_EQ(ui::FormatText("%d", {"12"}), "%d") << "a text is no number";
    EXPECT_EQ(ui::FormatText("%5s|", {"ab"}), "   ab|");
    // Written as a subtraction because 2147483648 does not fit an int, so a plain -2147483648
    // would have a wider type.
    EXPECT_EQ(ui::FormatText("%d", {-2147483647 - 1}), "-2147483648");
}

} // namespace
