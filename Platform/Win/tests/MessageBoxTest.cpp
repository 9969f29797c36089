/*
 * Checks both routes of MessageBox: to an installed handler, whose return value becomes the
 * answer, and to standard error when there is none. The handler is state shared between the tests,
 * so the first one puts the previous handler back.
 */
#include "Platform/Win/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, AnInstalledHandlerSeesTheBoxAndAnswersIt)
{
    struct Shown {
        HWND owner;
        std::string text, caption;
        UINT type;
    } shown{};
    // The lambda refers to the local shown, so it must not stay installed once this test returns.
    MessageBoxHandler previous = SetMessageBoxHandler([&](HWND owner, const std::string& text,
                                                          const std::string& caption, UINT type) {
        shown = {owner, text, caption, type};
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBox(0x1234, "Error closing port.", "PVCOMM", MB_OK | MB_ICONERROR), IDCANCEL);
    EXPECT_EQ(shown.owner, 0x1234u);
    EXPECT_EQ(shown.text, "Error closing port.");
    EXPECT_EQ(shown.caption, "PVCOMM");
    EXPECT_EQ(shown.type, MB_OK | MB_ICONERROR);
    // The call returns the handler it replaces, so a true result shows that the lambda was still
    // installed.
    EXPECT_TRUE(SetMessageBoxHandler(previous));
}

TEST(MessageBox, WithoutAHandlerTheBoxGoesToStandardErrorWithItsFirstButton)
{
    struct Case {
        UINT type;
        int answer;
    } const cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL | MB_ICONQUESTION, IDOK}, {MB_YESNO, IDYES}, {MB_YESNOCANCEL, IDYES},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(NULL_HWND, "The SIM is not ready.", "Quillon", c.type), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Quillon: The SIM is not ready.\n");
    }
}

} // namespace
