/*
 * Checks CResourceLibrary, built from tables in memory or loaded from a shared library, and the
 * current library from which LoadResourceText reads. Constant tables passed to FromTables let the
 * lookups be tested without a file. The current library is shared by the whole process, so the
 * fixture clears it after each test.
 */
#include "Platform/Win/ResourceLibrary.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The ids are out of order, so a search that took the table for sorted would miss some. Text 200
// exists but is empty.
const RES_TEXT kEnglishTexts[] = {{300, "Three hundred"}, {100, "One hundred"}, {200, ""}};
// After the size and the language id come four pairs of pointer and count: texts, dialog items,
// menu items and keys.
const RES_TABLES kEnglish = {sizeof(RES_TABLES), 1033, kEnglishTexts, 3, nullptr, 0, nullptr, 0, nullptr, 0};

const RES_TEXT kGermanTexts[] = {{100, "Einhundert"}};
const RES_TABLES kGerman = {sizeof(RES_TABLES), 1031, kGermanTexts, 1, nullptr, 0, nullptr, 0, nullptr, 0};

class ResourceLibraryTest : public ::testing::Test {
protected:
    // A library left current would break the test that begins by expecting none.
    void TearDown() override { SetCurrentResourceLibrary(nullptr); }
};

TEST_F(ResourceLibraryTest, FileNamesFollowTheLanguageId)
{
    // 1033 maps to the plain name without a folder. Other ids become four upper-case hex digits,
    // so 1031, which is 0x0407, gives PvR0407.
    EXPECT_EQ(ResourceLibraryFileName(1033), "PvRes.so");
    EXPECT_EQ(ResourceLibraryFileName(1031), "LANG/PvR0407.so");
    EXPECT_EQ(ResourceLibraryFileName(2052), "LANG/PvR0804.so");
    EXPECT_EQ(ResourceLibraryFileName(0x0C0A), "LANG/PvR0C0A.so");
}

TEST_F(ResourceLibraryTest, TextsAreFoundByIdWhateverTheTableOrder)
{
    const auto library = CResourceLibrary::FromTables(&kEnglish);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->LanguageId(), 1033u);
    EXPECT_STREQ(library->FindText(100), "One hundred");
    EXPECT_STREQ(library->FindText(300), "Three hundred");
    // 150 falls between two ids and must give null, not a neighbouring text.
    EXPECT_EQ(library->FindText(150), nullptr);
    EXPECT_EQ(library->FindText(0), nullptr);
}

TEST_F(ResourceLibraryTest, LoadTextReportsMissingAndEmptyTextsAsNotFound)
{
    std::string text = "stale";
    EXPECT_FALSE(LoadResourceText(100, text)) << "no library is current yet";
    // A failed load also clears the text, so a caller cannot go on with an old one.
    EXPECT_EQ(text, "");

    SetCurrentResourceLibrary(CResourceLibrary::FromTables(&kEnglish));
    EXPECT_TRUE(LoadResourceText(100, text));
    EXPECT_EQ(text, "One hundred");
    text = "stale";
    EXPECT_FALSE(LoadResourceText(150, text));
    EXPECT_EQ(text, "");
    text = "stale";
    EXPECT_FALSE(LoadResourceText(200, text)) << "an empty text counts as missing";
    EXPECT_EQ(text, "");
}

TEST_F(ResourceLibraryTest, SwitchingHandsBackThePreviousLibrary)
{
    const auto english = CResourceLibrary::FromTables(&kEnglish);
    const auto german = CResourceLibrary::FromTables(&kGerman);
    // The call returns the library it replaces, which is null here because the fixture left none
    // current.
    EXPECT_EQ(SetCurrentResourceLibrary(english), nullptr);
    EXPECT_EQ(SetCurrentResourceLibrary(german), english);
    std::string text;
    EXPECT_TRUE(LoadResourceText(100, text));
    EXPECT_EQ(text, "Einhundert");
    // Text 300 exists only in the English table. A miss in the current library does not fall back
    // to the previous one.
    EXPECT_FALSE(LoadResourceText(300, text));
    EXPECT_EQ(CurrentResourceLibrary(), german);
}

TEST_F(ResourceLibraryTest, ReadersOnOtherThreadsAlwaysSeeAWholeLibrary)
{
    const auto english = CResourceLibrary::FromTables(&kEnglish);
    const auto german = CResourceLibrary::FromTables(&kGerman);
    // The readers start only once a library is current: what they check is the
    // switch between two, not the start before any.
    SetCurrentResourceLibrary(english);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            std::string text;
            while (!stop) {
                // Id 100 is in both tables, so each read must succeed with one of the two texts,
                // whichever library is current at that moment.
                if (!LoadResourceText(100, text) || (text != "One hundred" && text != "Einhundert"))
                    ++wrong;
            }
        });
    for (int i = 0; i < 2000; ++i)
        SetCurrentResourceLibrary(i % 2 ? german : english);
    // The readers run until this flag is set, so it must come before the joins.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ResourceLibraryTest, FilesThatAreNoLanguageLibraryDoNotLoad)
{
    test::TempDir dir;
    std::string error;
    EXPECT_EQ(CResourceLibrary::Load((dir / "PvRes.so").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());

    test::TempDir::writeFile(dir / "garbage.so", "not a shared library");
    // Clearing the message keeps the one from the previous load from satisfying the next check.
    error.clear();
    EXPECT_EQ(CResourceLibrary::Load((dir / "garbage.so").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());

    // A real shared library without the tables entry.
    error.clear();
    EXPECT_EQ(CResourceLibrary::Load("libPlatformWin.so", &error), nullptr);
    // The message is compared because a library that could not be found would give null as well.
    EXPECT_NE(error.find("no resource tables"), std::string::npos) << error;
}

TEST_F(ResourceLibraryTest, TablesWithoutTheTextFieldsAreRefused)
{
    // The size ends just before the texts field, so the table does not claim to have one and is
    // refused. The full size with a null pointer and a count of 0, as in noTexts, is accepted as
    // an empty library.
    const RES_TABLES truncated = {static_cast<uint32_t>(offsetof(RES_TABLES, texts)), 1033, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
    EXPECT_EQ(CResourceLibrary::FromTables(&truncated), nullptr);
    const RES_TABLES noTexts = {sizeof(RES_TABLES), 1033, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
    const auto empty = CResourceLibrary::FromTables(&noTexts);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->FindText(1), nullptr);
}

// Two templates and a menu in one table each; the runs end where the next opens.
const RES_DIALOG_ITEM kDialogItems[] = {
    {500, RES_ITEM_DIALOG, 0, 0, 0, 0, 40, 0, 100, 0, 0},
    {0, RES_ITEM_VBOX, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {501, RES_ITEM_EDIT, 0, 0, 0, 0, 20, 0, 0, 0, 0},
    {0, RES_ITEM_END, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {400, RES_ITEM_DIALOG, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, RES_ITEM_BUTTON, 0, 0, 0, 0, 0, 0, 100, 0, RES_STYLE_DEFAULT},
};
// The first RES_MENU_END closes the popup and the second closes the menu itself.
const RES_MENU_ITEM kMenuItems[] = {
    {160, RES_MENU_BEGIN, 0, 0}, {0, RES_MENU_POPUP, 0, 100}, {40961, RES_MENU_COMMAND, RES_MENU_DEFAULT, 300},
    {0, RES_MENU_END, 0, 0},     {0, RES_MENU_END, 0, 0},
};
// The two keys of 160 are separated by one of 200, so a lookup that stopped at the first foreign
// id would find only F5.
const RES_ACCEL kKeys[] = {{160, 40961, "F5"}, {200, 40975, "Ctrl+X"}, {160, 40976, "Ctrl+C"}};

TEST_F(ResourceLibraryTest, TemplatesMenusAndKeysAreFoundById)
{
    const RES_TABLES tables = {sizeof(RES_TABLES), 1033, kEnglishTexts, 3, kDialogItems, 6, kMenuItems, 5, kKeys, 3};
    const auto library = CResourceLibrary::FromTables(&tables);
    ASSERT_TRUE(library);
    const auto sample = library->FindDialog(500);
    // The run goes from the entry of dialog 500 up to the entry that opens dialog 400, closing
    // item included.
    ASSERT_EQ(sample.size(), 4u);
    EXPECT_EQ(sample.front().kind, RES_ITEM_DIALOG);
    EXPECT_EQ(sample.back().kind, RES_ITEM_END);
    const auto last = library->FindDialog(400);
    // No further dialog opens after 400, so its run ends with the table.
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].id, 1u);
    EXPECT_TRUE(library->FindDialog(501).empty()) << "a control id is no template";
    EXPECT_EQ(library->FindMenu(160).size(), 5u);
    EXPECT_TRUE(library->FindMenu(161).empty());
    const auto keys = library->FindAccelerators(160);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(keys[0].keys, "F5");
    EXPECT_EQ(keys[1].commandId, 40976u);
}

TEST_F(ResourceLibraryTest, LibrariesBuiltBeforeTheTemplatesStillLoadWithoutThem)
{
    RES_TABLES tables = {sizeof(RES_TABLES), 1033, kEnglishTexts, 3, kDialogItems, 6, kMenuItems, 5, kKeys, 3};
    // The pointers stay filled in, but the size now ends before dialogItems. The lookups must
    // therefore go by the size and treat the later fields as absent.
    tables.size = static_cast<uint32_t>(offsetof(RES_TABLES, dialogItems));
    const auto library = CResourceLibrary::FromTables(&tables);
    ASSERT_TRUE(library);
    EXPECT_STREQ(library->FindText(100), "One hundred");
    EXPECT_TRUE(library->FindDialog(500).empty());
    EXPECT_TRUE(library->FindMenu(160).empty());
    EXPECT_TRUE(library->FindAccelerators(160).empty());
}

} // namespace
