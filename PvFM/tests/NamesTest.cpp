// File names: their parts, the free names a collision proposes, the phone's
// UTF-8 budgets and which names may become files or go into phone requests.
#include "PvFM/FmNames.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FmNamesTest, NameAndExtensionOfAPath)
{
    EXPECT_EQ(GetFileNameFromPath("/home/u/pic.jpg"), "pic.jpg");
    EXPECT_EQ(GetFileNameFromPath("pic.jpg"), "pic.jpg");
    EXPECT_EQ(GetFileExtension("song.mmf.bak"), "bak");
    // A caller cannot tell from the result alone whether there was a dot.
    EXPECT_EQ(GetFileExtension("readme"), "readme") << "the whole text without a dot";
}

// Some rows have nothing taken and still expect "(1)": the function always adds a number and does
// not first try the name as given.
TEST(FmNamesTest, FreeNamesTakeTheFirstNumberNotTaken)
{
    struct Case {
        const char* what;
        const char* name;
        std::set<std::string> taken;
        FmSide side;
        // On the phone the budget covers base and number together, without the extension. With 20,
        // a 16-byte base plus "(1)" makes 19 and stays, while 19 bytes are cut to 17. With 8, five
        // bytes are left for three two-byte letters: the third would be split, so two remain and a
        // space fills the fifth byte.
        int budget;
        const char* proposed;
    } cases[] = {
        {"the first free number", "pic.jpg", {"pic.jpg", "pic(1).jpg"}, FmSide::Pc, 160, "pic(2).jpg"},
        {"two digits after nine", "pic.jpg",
         {"pic(1).jpg", "pic(2).jpg", "pic(3).jpg", "pic(4).jpg", "pic(5).jpg", "pic(6).jpg", "pic(7).jpg",
          "pic(8).jpg", "pic(9).jpg"},
         FmSide::Pc, 160, "pic(10).jpg"},
        {"a name without a dot", "readme", {"readme"}, FmSide::Pc, 160, "readme(1)"},
        {"a leading dot is no extension", ".profile", {".profile"}, FmSide::Pc, 160, ".profile(1)"},
        {"the last dot splits", "a.b.txt", {}, FmSide::Pc, 160, "a.b(1).txt"},
        {"phone: a 16-byte base is kept", "abcdefghijklmnop.mmf", {}, FmSide::Phone, 20, "abcdefghijklmnop(1).mmf"},
        {"phone: a 19-byte base is cut to 17", "abcdefghijklmnopqrs.mmf", {}, FmSide::Phone, 20,
         "abcdefghijklmnopq(1).mmf"},
        {"phone: a cut multibyte name is padded", "\xC3\xA4\xC3\xA4\xC3\xA4.mmf", {}, FmSide::Phone, 8,
         "\xC3\xA4\xC3\xA4 (1).mmf"},
    };
    for (const Case& c : cases) {
        // The name is both input and output, so each case works on a copy.
        std::string name = c.name;
        EXPECT_TRUE(ProposeFreeName(name, c.side, c.budget, [&](const std::string& n) { return c.taken.count(n) > 0; }))
            << c.what;
        EXPECT_EQ(name, c.proposed) << c.what;
    }

    // Every number of every width taken: the name stays.
    std::string name = "x.jpg";
    // With no free number left, the call fails and must not leave a half-made name in `name`.
    EXPECT_FALSE(ProposeFreeName(name, FmSide::Pc, 160, [](const std::string&) { return true; }));
    EXPECT_EQ(name, "x.jpg");
    // MakeFreeName behaves differently on failure: it empties its output, so the earlier content
    // "left" must be gone.
    std::string out = "left";
    EXPECT_FALSE(MakeFreeName("x.jpg", out, 3, FmSide::Pc, 160, [](const std::string&) { return true; }));
    EXPECT_EQ(out, "");
}

// The budget counts bytes, not characters. In 2 bytes, an "a" followed by a two-byte letter keeps
// only the "a"; in 5 bytes, two three-byte characters keep one. The result may thus be shorter
// than the budget.
TEST(FmNamesTest, Utf8BudgetsCutOnCharacterBoundaries)
{
    struct Case {
        const char* name;
        int budget;
        const char* kept;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef"},
        {"a\xC3\xA4", 2, "a"},                 // two-byte character not split
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"}, // three-byte characters
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        TruncateAnsiToUtf8Length(name, c.budget);
        EXPECT_EQ(name, c.kept) << c.name << " in " << c.budget;
    }
}

// The two rules are independent. Separators, dot names and the empty name matter only for a local
// file, a double quote only inside a request, and control characters fail both. "..hidden" passes,
// because only the exact names "." and ".." are refused.
TEST(FmNamesTest, NamesThatMayBecomeFilesOrGoIntoRequests)
{
    struct Case {
        // A std::string, so that the row with a zero byte keeps its three characters. The row
        // "a\x01" "b" is two literals because \x would otherwise take the b as another hex digit.
        std::string name;
        bool local;   // may become a file in the chosen PC folder
        bool request; // may go between quotes to the phone
    } cases[] = {
        {"pic.jpg", true, true},
        {"\xC3\xA4pfel.jpg", true, true},
        {"../../x", false, true},
        {"/etc/x", false, true},
        {"sub\\..\\..\\x", false, true},
        {".", false, true},
        {"..", false, true},
        {"", false, true},
        {std::string("a\0b", 3), false, false},
        {"a\x01" "b", false, false},
        {"say \"hi\".txt", true, false},
        {"line\r\nAT+X", false, false},
        {"..hidden", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeLocalName(c.name), c.local) << c.name;
        EXPECT_EQ(IsSafeRequestName(c.name), c.request) << c.name;
        // A typed name must pass both rules, as it may become a file on either side.
        EXPECT_EQ(IsSafeTypedName(c.name), c.local && c.request) << c.name;
    }
}

} // namespace
