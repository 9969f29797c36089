// The preset messages kept in the local store of the test's data folder,
// managed and chosen as a user does.
#include "PvDlg/PreSetMsgDlg.h"
#include "PvDlg/PreSetMsgInputDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "PvData/PresetMsg.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>

namespace {

using test::DataEnvironment;

// Drives the preset message list dialog and its input dialog with key and mouse events, against a
// local store that starts with two messages. The tests then compare what the list and preview show
// with what CPresetMsg holds, and read refusals from the collected message boxes. Rows are checked
// by position, so the order in which the two messages are saved is part of the setup. An answer to
// the input dialog has to be queued before the click that opens it, because the modal dialog holds
// that click until it closes.
class PresetStore : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        // "Late" becomes row 0 and "Call" row 1, and the tests count on those positions. A save
        // that fails here is fatal in the setup, so the test body does not run on a half-filled
        // store.
        for (auto [subject, text] : {std::pair{"Late", "I am late."}, std::pair{"Call", "Please call me."}}) {
            auto item = std::make_unique<CPresetMsgItem>();
            item->SetSubject(subject);
            item->SetMessage(text);
            ASSERT_TRUE(CPresetMsgItem::Save(item));
        }
    }
    static QListWidget* list(CPreSetMsgDlg& d) { return d.Item<QListWidget>(pvdlg::IDC_PRESET_LIST); }
    static std::vector<std::string> subjects(CPreSetMsgDlg& d)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list(d)->count(); ++i)
            out.push_back(list(d)->item(i)->text().toStdString());
        return out;
    }
    static std::string preview(CPreSetMsgDlg& d)
    {
        // The cast is unchecked, so the id has to belong to a CUTF8Edit.
        return static_cast<CUTF8Edit*>(d.GetDlgItem(pvdlg::IDC_PRESET_PREVIEW))->ProgramText().toStdString();
    }
    // Types into a field of a dialog as a keyboard does, letters beyond ASCII too.
    static void type(QWidget* w, const QString& text)
    {
        // A widget gets the keyboard focus only in an active window, so the window is activated
        // first. The wait ends after 500 ms at the latest and its result is not looked at; the
        // keys are sent either way.
        QApplication::setActiveWindow(w->window());
        w->setFocus();
        test::pumpUntil([&] { return w->hasFocus(); }, std::chrono::milliseconds(500));
        for (QChar c : text) {
            // Key code 0 with the character as the event's text lets characters without a key of
            // their own through, such as U+4E2D. The event goes straight to the widget, and no
            // release follows.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // Answers the next input dialog with a subject and text.
    static void answerInput(const QString& subject, const QString& text, bool clear)
    {
        // The lambda copies its arguments because it runs after this method has returned, inside
        // the click that opens the dialog.
        test::WhenModalOpens([=](QWidget* modal) {
            QWidget* s = modal->findChild<QWidget*>(ui::ControlObjectName(pvdlg::IDC_PRESET_SUBJECT));
            QWidget* t = modal->findChild<QWidget*>(ui::ControlObjectName(pvdlg::IDC_PRESET_TEXT));
            // Needed when an existing message is edited: its fields open filled, and the typed
            // text would otherwise mix with the old one.
            if (clear) {
                static_cast<CUTF8Edit*>(s)->SetWindowText("");
                static_cast<CUTF8Edit*>(t)->SetWindowText("");
            }
            type(s, subject);
            type(t, text);
            QTest::mouseClick(modal->findChild<QWidget*>(ui::ControlObjectName(IDOK)), Qt::LeftButton);
        });
    }
};

TEST_F(PresetStore, ChoosingOneGivesItsText)
{
    CPreSetMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(subjects(dialog), (std::vector<std::string>{"Late", "Call"}));
    EXPECT_EQ(preview(dialog), "I am late.");
    // Only rows 0 and 1 exist, so 7 is brought back to 1 and "Call" is the message chosen below.
    dialog.SetCurSel(7);
    EXPECT_EQ(list(dialog)->currentRow(), 1) << "past the end: the last";
    EXPECT_TRUE(dialog.GetDlgItem(pvdlg::IDC_PRESET_SELECT)->isVisible());
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_SELECT), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The result is the message text, not the subject, and it can still be read after the dialog
    // has closed.
    EXPECT_EQ(dialog.GetPresetMsg(), "Please call me.");
}

TEST_F(PresetStore, ManagingOnlyHidesSelectAndDeletingTheLastEmptiesAll)
{
    CPreSetMsgDlg dialog;
    // Set before Create, so the Select button is already hidden when the dialog first shows.
    dialog.SetSelectDisable();
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_PRESET_SELECT)->isVisible());
    QListWidget* l = list(dialog);
    // visualItemRect answers in viewport coordinates, which is why the clicks go to the viewport
    // and not to the list itself.
    const QRect row = l->visualItemRect(l->item(0));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(dialog.isVisible()) << "a double click selects nothing";
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_DELETE), Qt::LeftButton);
    EXPECT_EQ(subjects(dialog), std::vector<std::string>{"Call"});
    // Chooses the remaining row explicitly, so the second delete does not depend on which
    // selection the first one left.
    dialog.SetCurSel(0);
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_DELETE), Qt::LeftButton);
    EXPECT_TRUE(subjects(dialog).empty());
    for (UINT id : {pvdlg::IDC_PRESET_EDIT, pvdlg::IDC_PRESET_DELETE, pvdlg::IDC_PRESET_SELECT})
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(preview(dialog), "");
    // Asks CPresetMsg itself, since an emptied list widget alone would not show that the entries
    // are gone there too.
    std::vector<CPresetMsgItem*> stored;
    ASSERT_TRUE(CPresetMsg::Instance().GetArray(stored));
    EXPECT_TRUE(stored.empty());
}

TEST_F(PresetStore, NewAndEditedMessagesAreListedOnlyWhenStored)
{
    CPreSetMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    answerInput("Home", "On my way home.", false);
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_NEW), Qt::LeftButton);
    EXPECT_EQ(subjects(dialog), (std::vector<std::string>{"Late", "Call", "Home"}));
    // The new message goes to the end and becomes current: after rows 0 and 1 it is row 2.
    EXPECT_EQ(list(dialog)->currentRow(), 2);
    EXPECT_EQ(preview(dialog), "On my way home.");

    dialog.SetCurSel(0);
    answerInput("Very late", "Start without me.", true);
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_EDIT), Qt::LeftButton);
    EXPECT_EQ(subjects(dialog), (std::vector<std::string>{"Very late", "Call", "Home"}));
    EXPECT_EQ(list(dialog)->currentRow(), 0) << "an edit keeps its place";

    // The local store goes away: neither a change nor a new message is listed.
    store_->store.Close();
    // Row 0 is still current from the edit above, so this tries to change "Very late" again, now
    // with nowhere to save it.
    answerInput("Lost", "Never stored.", true);
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_EDIT), Qt::LeftButton);
    EXPECT_EQ(subjects(dialog), (std::vector<std::string>{"Very late", "Call", "Home"}));
    EXPECT_EQ(preview(dialog), "Start without me.");
    std::vector<CPresetMsgItem*> listed;
    // GetArray still answers with the store closed. The entry it lists has to keep its old
    // subject, so a failed save must not leave the typed values in it.
    ASSERT_TRUE(CPresetMsg::Instance().GetArray(listed));
    EXPECT_EQ(listed[0]->GetSubject(), "Very late");
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back(), DataEnvironment::text(textid::IDS_PRESET_SAVE_FAILED));
    answerInput("Lost", "Never stored.", false);
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PRESET_NEW), Qt::LeftButton);
    // A fourth row would mean that the message was listed although its save failed.
    EXPECT_EQ(subjects(dialog).size(), 3u);
}

TEST_F(PresetStore, TheInputHoldsTheStoresLimitsWhileTyping)
{
    // The cases type more than fits and count what stays. The subject's limit is in bytes: U+00E9
    // takes two in UTF-8, so 25 of them fill the 50 bytes that 50 ASCII letters fill. The text's
    // limit drops from 160 to 70 characters once one of them needs UCS2.
    struct Case {
        const char* what;
        UINT field;
        QString typed;
        int kept; // characters
    } cases[] = {
        {"50 ASCII subject characters", pvdlg::IDC_PRESET_SUBJECT, QString(51, u'a'), 50},
        {"fewer with two-byte characters", pvdlg::IDC_PRESET_SUBJECT, QString(30, QChar(0xE9)), 25},
        {"a plain text of 160", pvdlg::IDC_PRESET_TEXT, QString(170, u'x'), 160},
        {"a text that needs UCS2 holds 70", pvdlg::IDC_PRESET_TEXT, QString(80, QChar(0x4E2D)), 70},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so text from the case before does not use up the limit.
        CPreSetMsgInputDlg input;
        ASSERT_TRUE(input.Create()) << c.what;
        QWidget* field = input.GetDlgItem(c.field);
        type(field, c.typed);
        EXPECT_EQ(static_cast<CUTF8Edit*>(field)->ProgramText().size(), c.kept) << c.what;
    }
    // Empty fields are refused with their texts.
    CPreSetMsgInputDlg input;
    ASSERT_TRUE(input.Create());
    // With both fields empty only the missing subject is reported. Once "S" is typed, the second
    // click gets as far as the missing text, hence the two boxes in this order.
    QTest::mouseClick(input.GetDlgItem(IDOK), Qt::LeftButton);
    type(input.GetDlgItem(pvdlg::IDC_PRESET_SUBJECT), "S");
    QTest::mouseClick(input.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_EQ(boxes(), (std::vector<std::string>{DataEnvironment::text(textid::IDS_PRESET_NO_SUBJECT),
                                                 DataEnvironment::text(textid::IDS_PRESET_NO_TEXT)}));
    EXPECT_TRUE(input.isVisible());
}

TEST_F(PresetStore, LookRightInEachLanguage)
{
    // Owns the dialog while the look is checked, as the builder below hands out a plain pointer;
    // the last callback destroys it.
    std::unique_ptr<CPvDialog> dialog;
    for (const char* which : {"preset-messages", "preset-message-input"}) {
        dlgtest::CheckLookInEachLanguage(
            which,
            [&](dlgtest::Language) {
                // Compared as std::string because == on two const char* would compare addresses.
                if (std::string(which) == "preset-messages")
                    dialog = std::make_unique<CPreSetMsgDlg>();
                else
                    dialog = std::make_unique<CPreSetMsgInputDlg>();
                EXPECT_TRUE(dialog->Create());
                return static_cast<QWidget*>(dialog.get());
            },
            [&] { dialog.reset(); });
    }
}

} // namespace
