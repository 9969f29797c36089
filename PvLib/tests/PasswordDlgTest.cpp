// The password dialog on a real window: what is typed stays hidden, eight
// characters at most, no quote or control character, OK gives the password and
// Cancel none, and the caller's title and prompt.
#include "PvLib/PasswordDlg.h"

#include "Platform/Ui/Screenshots.h"
#include "PvLib/LocaleText.h"
#include "PvLib/tests/EditTestSupport.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Looks the expected text up by id, so the checks compare the dialog with the library instead of
// with fixed wording. The result of the load is ignored.
std::string Text(unsigned id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

// Answers the dialog once it is shown modally.
void WhenShown(std::function<void(CPasswordDlg&)> answer)
{
    // The function holds a shared pointer to itself so that it can queue itself again. Setting it
    // to null after the answer breaks that cycle; the timer runs its own copy, so the running call
    // is not the one cleared.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, poll] {
        // The cast gives null when no modal widget is up or when it is of another type; both mean
        // another try 5 ms later.
        auto* dialog = dynamic_cast<CPasswordDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(5, *poll);
            return;
        }
        answer(*dialog);
        *poll = nullptr;
    };
    // Call this before DoModal: that call returns only once the dialog is closed, so the answer
    // has to come from a timer fired by the dialog's event loop.
    QTimer::singleShot(0, *poll);
}

// The English library loaded, as for the edits.
using PasswordDlgTest = pvtest::WidgetTest;

TEST_F(PasswordDlgTest, TypedHiddenCappedAtEightWithoutQuotesOkOrCancel)
{
    struct Case {
        const char* what;
        QString typed;
        bool cancel;
        int result;
        std::string password;
    } cases[] = {
        {"eight of nine", "123456789", false, IDOK, "12345678"},
        {"a quote and a tab are refused", "ab\"c\td", false, IDOK, "abcd"},
        {"a short one", "0000", false, IDOK, "0000"},
        {"nothing typed", "", false, IDOK, ""},
        {"cancelled", "1234", true, IDCANCEL, ""},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no typed text carries over to the next.
        CPasswordDlg dialog;
        WhenShown([&](CPasswordDlg& shown) {
            auto* edit = shown.Item<QLineEdit>(IDC_PASSWORD);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << "what is typed stays hidden";
            EXPECT_EQ(shown.windowTitle().toStdString(), Text(textid::IDS_FM_PASSWORD_TITLE));
            QTest::keyClicks(edit, c.typed);
            if (c.cancel)
                QTest::mouseClick(shown.Item<QPushButton>(IDCANCEL), Qt::LeftButton);
            else
                QTest::mouseClick(shown.Item<QPushButton>(IDOK), Qt::LeftButton);
        });
        ASSERT_EQ(dialog.DoModal(), c.result) << c.what;
        // The cancelled case typed 1234 and still expects an empty password, so the result depends
        // on how the dialog was closed.
        EXPECT_EQ(dialog.GetPassword(), c.password) << c.what;
    }
}

TEST_F(PasswordDlgTest, TheCallersTitleAndPromptAndItsScreenshot)
{
    CPasswordDlg dialog(nullptr, textid::IDS_MESSAGE_CAPTION, textid::IDS_RELOAD_PASSWORD);
    WhenShown([&](CPasswordDlg& shown) {
        EXPECT_EQ(shown.windowTitle().toStdString(), Text(textid::IDS_MESSAGE_CAPTION));
        EXPECT_EQ(shown.GetDlgItemText(IDC_PASSWORD_LABEL), Text(textid::IDS_RELOAD_PASSWORD));
        auto* edit = shown.Item<QLineEdit>(IDC_PASSWORD);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "1234");
        ui::SaveScreenshot(shown, "PvLib-password");
        // Return in the edit must act as OK. It comes after the screenshot because it closes the
        // dialog.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPassword(), "1234");
}

} // namespace
