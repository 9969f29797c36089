/*
 * Checks texts loaded by id from the current resource library, and message boxes shown by id. The
 * fixture makes the English library current before each test and clears it afterwards, since that
 * library is state shared by the whole process. LoadLocaleString and AfxMessageBox2 take no
 * library argument, so a test changes their source through SetCurrentResourceLibrary. Loading a
 * library does not make it current.
 */
#include "PvLib/LocaleText.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned kMissingId = 65000;

class LocaleTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        english = CResourceLibrary::Load(PVRES_PATH, &error);
        // A failure here ends SetUp, and gtest then skips the test body, so no test runs without a
        // library.
        ASSERT_TRUE(english) << error;
        SetCurrentResourceLibrary(english);
    }
    void TearDown() override { SetCurrentResourceLibrary(nullptr); }

    std::shared_ptr<const CResourceLibrary> english;
};

TEST_F(LocaleTextTest, TextsComeFromTheCurrentLibrary)
{
    std::string text = "stale";
    EXPECT_TRUE(LoadLocaleString(text, textid::IDS_TEXT_TOO_LONG));
    EXPECT_EQ(text, "Text string too long.");
    // A failed load returns false and also empties the string, so the text from the call before
    // does not linger.
    EXPECT_FALSE(LoadLocaleString(text, kMissingId));
    EXPECT_EQ(text, "");
}

TEST_F(LocaleTextTest, TheLibraryIsSwitchedAtRunTime)
{
    auto german = CResourceLibrary::Load(GERMAN_PATH);
    ASSERT_TRUE(german);
    std::weak_ptr<const CResourceLibrary> oldEnglish = english;
    // The fixture's own reference must go first; otherwise it would keep the English library alive
    // and the weak pointer could not expire.
    english.reset();
    SetCurrentResourceLibrary(german);
    EXPECT_TRUE(oldEnglish.expired()) << "the old library is freed once switched away from";

    std::string text;
    EXPECT_TRUE(LoadLocaleString(text, textid::IDS_BUTTON_CANCEL));
    EXPECT_EQ(text, "Abbrechen");
    EXPECT_FALSE(LoadLocaleString(text, textid::IDS_BUTTON_OK)) << "the German test library lacks it";
    EXPECT_EQ(text, "");
    // A text longer than a text by id can carry arrives cut.
    EXPECT_TRUE(LoadLocaleString(text, 60001));
    EXPECT_EQ(text, std::string(1023, 'x'));
}

TEST_F(LocaleTextTest, AMissingLibraryLeavesTheCurrentOne)
{
    std::string error;
    EXPECT_EQ(CResourceLibrary::Load(std::string(GERMAN_PATH) + ".missing", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(CurrentResourceLibrary(), english);
    std::string text;
    EXPECT_TRUE(LoadLocaleString(text, textid::IDS_BUTTON_OK));
    EXPECT_EQ(text, "OK");
}

TEST_F(LocaleTextTest, MessageBoxByIdShowsTheTextWithTheApplicationsName)
{
    struct Shown {
        std::string text, caption;
        UINT type;
    };
    std::vector<Shown> shown;
    const auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        shown.push_back({text, caption, type});
        return IDYES;
    });
    EXPECT_EQ(AfxMessageBox2(textid::IDS_SMS_ADD_FAILED, MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(AfxMessageBox2(kMissingId, MB_OK), IDYES);
    // The handler writes to the local list by reference, so the previous one must be back before
    // this test returns.
    SetMessageBoxHandler(previous);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Failed to add SMS item.");
    EXPECT_EQ(shown[0].caption, "Velmora Quillon");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[1].text, "") << "a missing id shows an empty box";
}

} // namespace
