// The reserved call against the handset's organizer, the number picker and the local store.
#include "PvDlg/ReservedCallDlg.h"
#include "PvDlg/SelPhNoDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "PvData/DataInterface.h"
#include "PvData/Organizer.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QTest>
#include <QTimer>

namespace {

using test::DataEnvironment;

// Fills in and saves the reserved call dialog through its widgets, with a simulated handset and
// the local store behind it. Reserved calls and the phonebook are loaded before each test, since
// the dialog writes to the one and its number picker reads the other. The tests pick a contact,
// press OK and then look the entry up in CReservedCall. What they follow is the contact's name,
// which goes with a picked SIM number but not with a PC contact or a typed number.
class ReservedCallPhone : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        load({&CReservedCall::Instance(), &CPhonebook::Instance()});
    }
    // Picks the first entry of the store behind `radio` in the picker the button opens.
    static void pick(CReservedCallDlg& d, UINT radio)
    {
        // Queued before the click because the picker is modal: the click returns only when the
        // picker has closed, and the timer fires inside the picker's own event loop. If another
        // widget or none is modal by then, the cast gives null and the lambda ends there.
        QTimer::singleShot(0, [radio] {
            auto* picker = dynamic_cast<CSelPhNoDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            QTest::mouseClick(picker->GetDlgItem(radio), Qt::LeftButton);
            QTest::mouseClick(picker->GetDlgItem(IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(d.GetDlgItem(pvdlg::IDC_RVC_PICK), Qt::LeftButton);
    }
    static CPvPhoneEdit* number(CReservedCallDlg& d) { return d.Item<CPvPhoneEdit>(pvdlg::IDC_RVC_NUMBER); }
};

TEST_F(ReservedCallPhone, APickedSimContactKeepsItsNameOnThePhone)
{
    entry(STORAGE_SIM, "Sim Sepp", "0170123");
    CReservedCallDlg dialog;
    dialog.SetStorageType(STORAGE_PHONE);
    ASSERT_TRUE(dialog.Create());
    // The alarm field supplies only a time, and the date comes from the call: 5 August 2005 at
    // 14:00 with an alarm at 7:30 is stored as 5 August 2005, 7:30.
    dialog.Item<QDateTimeEdit>(pvdlg::IDC_RVC_DATE)->setDateTime(QDateTime(QDate(2005, 8, 5), QTime(14, 0)));
    dialog.Item<QDateTimeEdit>(pvdlg::IDC_RVC_ALARM_TIME)->setTime(QTime(7, 30));
    pick(dialog, pvdlg::IDC_SELPHNO_SIM);
    // The window text is the number even while the field shows the contact's name.
    EXPECT_EQ(number(dialog)->GetWindowText(), "0170123");
    EXPECT_EQ(number(dialog)->GetPhoneName(), "Sim Sepp");
    EXPECT_EQ(number(dialog)->SelStart(), number(dialog)->Display().size()) << "the caret at the end";
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxes().empty());
    ASSERT_NE(dialog.GetReservedCallItem(), nullptr);
    EXPECT_EQ(dialog.GetName(), "Sim Sepp");
    // Loads the reserved calls again before the check, so the values compared are those read back
    // for the phone.
    load({&CReservedCall::Instance()});
    const auto onPhone = test::Listed<CReservedCallItem>(CReservedCall::Instance(), STORAGE_PHONE);
    ASSERT_EQ(onPhone.size(), 1u);
    EXPECT_EQ(std::string(onPhone[0]->GetPhone()), "0170123");
    EXPECT_EQ(onPhone[0]->GetName(), "Sim Sepp");
    EXPECT_EQ(onPhone[0]->GetAlarmTime(), COleDateTime(2005, 8, 5, 7, 30, 0));
}

TEST_F(ReservedCallPhone, APcContactOrTypingLeavesNoName)
{
    entry(STORAGE_PC, "Pc Paula", "0301");
    entry(STORAGE_SIM, "Sim Sepp", "0170");
    CReservedCallDlg dialog;
    ASSERT_TRUE(dialog.Create());
    pick(dialog, pvdlg::IDC_SELPHNO_PC);
    EXPECT_EQ(number(dialog)->GetWindowText(), "0301");
    EXPECT_FALSE(number(dialog)->IsNameMode()) << "a PC contact shows no name";
    // The second pick replaces the first one's number and brings a name with it, which gives the
    // typing below something to clear.
    pick(dialog, pvdlg::IDC_SELPHNO_SIM);
    EXPECT_EQ(number(dialog)->GetPhoneName(), "Sim Sepp");
    QApplication::setActiveWindow(&dialog);
    number(dialog)->setFocus();
    test::pumpUntil([&] { return number(dialog)->hasFocus(); }, std::chrono::milliseconds(500));
    QTest::keyClick(number(dialog), Qt::Key_End);
    // Typed behind "0170", the 9 makes it 01709, which is no longer the contact's number, so the
    // entry is stored without a name.
    QTest::keyClicks(number(dialog), "9");
    EXPECT_FALSE(number(dialog)->IsNameMode()) << "typing clears the name";
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxes().empty()) << "no subject is asked for";
    // No storage type was set on this dialog, and the entry ends up in the PC store, its default.
    const auto pc = test::Listed<CReservedCallItem>(CReservedCall::Instance(), STORAGE_PC);
    ASSERT_EQ(pc.size(), 1u);
    EXPECT_EQ(std::string(pc[0]->GetPhone()), "01709");
    EXPECT_EQ(pc[0]->GetName(), "");
}

TEST_F(ReservedCallPhone, AnEditThePhoneRefusesKeepsTheListedEntryAsItWas)
{
    auto item = std::make_unique<CReservedCallItem>(STORAGE_PHONE);
    item->SetPhone(CTelephone("0301"));
    item->SetName("Anna");
    item->SetMemo("Call back");
    // Taken before Save gets the unique_ptr, so the test can follow this same entry afterwards.
    CReservedCallItem* listed = item.get();
    ASSERT_TRUE(CPvItem::Save(item));
    // The phone answers the write of the new values "memory full".
    handset().addRule(handset::Rule::cmeError("AT+RCXW=", 20));
    CReservedCallDlg dialog;
    dialog.SetOpenMode(CReservedCallDlg::OPEN_EDIT);
    dialog.SetStorageType(STORAGE_PHONE);
    // Mode, store and entry are set before Create, and the checks after it find the fields already
    // filled from the entry.
    dialog.SetItemToEdit(listed);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(number(dialog)->GetWindowText(), "0301");
    EXPECT_EQ(number(dialog)->GetPhoneName(), "Anna") << "the edited entry's contact is shown";
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_RVC_PC)->isEnabled()) << "an edit stays in its store";
    QWidget* memo = dialog.GetDlgItem(pvdlg::IDC_RVC_MEMO);
    QApplication::setActiveWindow(&dialog);
    memo->setFocus();
    test::pumpUntil([&] { return memo->hasFocus(); }, std::chrono::milliseconds(500));
    QTest::keyClick(memo, Qt::Key_End);
    QTest::keyClicks(memo, " soon");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays with what the user typed";
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_SAVE_REFUSED)});
    // Checked before the pointer is used, since an entry taken out of the list might no longer
    // exist. The memo must still be "Call back" although the dialog holds "Call back soon": typed
    // values may reach the listed entry only once the phone has accepted them.
    ASSERT_TRUE(CReservedCall::Instance().IsIn(listed));
    EXPECT_EQ(listed->GetMemo(), "Call back");
    EXPECT_EQ(listed->GetName(), "Anna");
    EXPECT_EQ(std::string(listed->GetPhone()), "0301");
}

TEST_F(ReservedCallPhone, ShowsTheReservedCallCapacityAndLooksRight)
{
    RVC_STORAGE_INFO info{0, 0, 0, 0, 0};
    GetRvcStorageInfo(STORAGE_PHONE, info, false);
    // The info starts at zero, so this makes sure that a capacity was really read and the text
    // below is not compared with a 0.
    ASSERT_GT(info.value2, 0u);
    CReservedCallDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // The dialog is on its default PC store here and still has to show the phone's capacity.
    EXPECT_EQ(dialog.GetDlgItem(pvdlg::IDC_RVC_CAPACITY)->property("text").toString().toStdString(),
              ui::FormatResourceText(textid::IDS_STORE_CAPACITY, {int(info.value2)}));
    std::unique_ptr<CReservedCallDlg> shown;
    dlgtest::CheckLookInEachLanguage(
        "reserved-call",
        [&](dlgtest::Language) {
            shown = std::make_unique<CReservedCallDlg>();
            shown->SetStorageType(STORAGE_PHONE);
            EXPECT_TRUE(shown->Create());
            return static_cast<QWidget*>(shown.get());
        },
        [&] { shown.reset(); });
}

} // namespace
