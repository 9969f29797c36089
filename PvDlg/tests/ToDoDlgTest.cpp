// The to-do entry against the handset's organizer and the local store.
#include "PvDlg/ToDoDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "PvData/Organizer.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QTest>

namespace {

using test::DataEnvironment;

// The fixture loads the to-do list before a test begins; a test that wants the phone's own copy
// after saving loads it again.
class ToDoPhone : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        load({&CToDoList::Instance()});
    }
    // End moves the caret behind the text already there, so typing adds to it. The edit test
    // depends on this: "Old" followed by " and new" gives "Old and new".
    static void type(CToDoDlg& d, UINT id, const QString& text)
    {
        QWidget* w = d.GetDlgItem(id);
        QApplication::setActiveWindow(&d);
        w->setFocus();
        test::pumpUntil([&] { return w->hasFocus(); }, std::chrono::milliseconds(500));
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, text);
    }
};

// The dialog offers two stores, so a SIM entry is shown as one for the PC. The subject field
// follows the checked store and not the constructor's argument, which is why SIM also has it
// enabled.
TEST_F(ToDoPhone, TheConstructorsStoreIsTheCheckedOne)
{
    const std::pair<int, UINT> cases[] = {
        {STORAGE_PHONE, pvdlg::IDC_TDL_PHONE}, {STORAGE_PC, pvdlg::IDC_TDL_PC}, {STORAGE_SIM, pvdlg::IDC_TDL_PC}};
    for (auto [storage, radio] : cases) {
        CToDoDlg dialog(storage, CToDoDlg::OPEN_ADD);
        ASSERT_TRUE(dialog.Create());
        EXPECT_TRUE(dialog.IsDlgButtonChecked(radio)) << storage;
        EXPECT_EQ(dialog.GetDlgItem(pvdlg::IDC_TDL_SUBJECT)->isEnabled(), radio == pvdlg::IDC_TDL_PC) << storage;
        EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_TDL_ALARM_ON)) << "a new entry starts with its alarm on";
    }
}

// The list is marked as not loaded after the fixture loaded it. The dialog then cancels itself
// with one message, and its store reads as the PC afterwards.
TEST_F(ToDoPhone, ANewPhoneEntryWhileThePhonesListIsNotLoadedCloses)
{
    CToDoList::Instance().SetLoadState(STORAGE_PHONE, LOADSTATE_NOT_LOADED);
    CToDoDlg dialog(STORAGE_PHONE, CToDoDlg::OPEN_ADD);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_ORG_NOT_LOADED)});
    EXPECT_EQ(dialog.GetStorage(), STORAGE_PC);
}

TEST_F(ToDoPhone, OfflineANewEntryGoesToThePc)
{
    CToDoDlg dialog(STORAGE_PHONE, CToDoDlg::OPEN_ADD);
    ASSERT_TRUE(dialog.Create());
    // The flag is cleared before the message is sent, so the handler and whatever it asks already
    // see the phone as gone. SendMessage returns after the message is handled, so the checks can
    // follow at once.
    CPvDialog::SetOnlineFlag(false);
    SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_TDL_PC));
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_TDL_PHONE)->isEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(pvdlg::IDC_TDL_SUBJECT)->isEnabled());
    // Reading the text as a Qt property works without knowing the control's class. The capacity
    // line has to be that of the store now checked.
    EXPECT_EQ(dialog.GetDlgItem(pvdlg::IDC_TDL_CAPACITY)->property("text").toString().toStdString(),
              ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {0}));
}

TEST_F(ToDoPhone, ANewPhoneEntryIsSavedWithoutASubject)
{
    CToDoDlg dialog(STORAGE_PHONE, CToDoDlg::OPEN_ADD);
    ASSERT_TRUE(dialog.Create());
    dialog.Item<QDateTimeEdit>(pvdlg::IDC_TDL_UNTIL)->setDateTime(QDateTime(QDate(2005, 8, 5), QTime(14, 0)));
    dialog.Item<QDateTimeEdit>(pvdlg::IDC_TDL_ALARM_TIME)->setTime(QTime(7, 30));
    type(dialog, pvdlg::IDC_TDL_MEMO, "Tax return");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxes().empty()) << "no subject is asked for";
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_NE(dialog.GetToDoListItem(), nullptr);
    // The alarm takes its day from the until date and its time from the alarm picker, so 14:00 on
    // 5 August with 7:30 gives 7:30 on that day.
    EXPECT_EQ(dialog.GetAlarmTime(), COleDateTime(2005, 8, 5, 7, 30, 0));
    load({&CToDoList::Instance()});
    const auto onPhone = test::Listed<CToDoListItem>(CToDoList::Instance(), STORAGE_PHONE);
    ASSERT_EQ(onPhone.size(), 1u);
    EXPECT_EQ(onPhone[0]->GetMemo(), "Tax return");
    EXPECT_TRUE(onPhone[0]->GetAlarmFlag());
    EXPECT_EQ(onPhone[0]->GetSubject(), "");
}

TEST_F(ToDoPhone, APcEditKeepsItsStoreAndIsSaved)
{
    auto item = std::make_unique<CToDoListItem>(STORAGE_PC);
    item->SetSubject("Old");
    item->SetUntilDate(COleDateTime(2006, 1, 2, 10, 0, 0));
    // Save is handed the owning pointer, so the plain one is taken beforehand. It is what the
    // dialog edits, and comparing it later shows that the entry was changed in place and not
    // replaced by a new one.
    CToDoListItem* listed = item.get();
    ASSERT_TRUE(CPvItem::Save(item));
    CToDoDlg dialog(STORAGE_PC, CToDoDlg::OPEN_EDIT, listed);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_TDL_PHONE)->isEnabled()) << "an edit stays in its store";
    EXPECT_EQ(dialog.Item<QDateTimeEdit>(pvdlg::IDC_TDL_ALARM_TIME)->time(), QTime(10, 0))
        << "with the alarm off the picker shows the until date";
    // The store is already fixed by the edit, so only the subject changes here, and OK has to
    // write it back to the listed entry.
    type(dialog, pvdlg::IDC_TDL_SUBJECT, " and new");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_EQ(dialog.GetToDoListItem(), listed);
    EXPECT_EQ(listed->GetSubject(), "Old and new");
    std::unique_ptr<CToDoDlg> shown;
    dlgtest::CheckLookInEachLanguage(
        "todo",
        [&](dlgtest::Language) {
            shown = std::make_unique<CToDoDlg>(STORAGE_PHONE, CToDoDlg::OPEN_ADD);
            EXPECT_TRUE(shown->Create());
            return static_cast<QWidget*>(shown.get());
        },
        [&] { shown.reset(); });
}

} // namespace
