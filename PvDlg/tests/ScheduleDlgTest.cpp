// The schedule entry against the handset's organizer and the local store, and
// the pictures of the organizer dialogs' date pickers.
#include "PvDlg/DateTimePicture.h"
#include "PvDlg/AnniversaryDlg.h"
#include "PvDlg/OrgCategoryDlg.h"
#include "PvDlg/ScheduleDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "PvData/Organizer.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QTest>

namespace {

using test::DataEnvironment;

// Formats 1 to 3 are the 24-hour pictures in year, day and month order, and 4 to 6 repeat those
// orders with a 12-hour clock, so format 5 is day first with a marker. The separators stand in
// quotes because QDateTimeEdit would otherwise be free to read them as part of the pattern. The
// time-only cases show that the date order drops out and the clock kind stays.
TEST(DateTimePictureTest, ThePhonesDateOrderWithTheSystemsSeparators)
{
    const datepicture::LocaleParts dotted{".", ":", false};
    const datepicture::LocaleParts markerFirst{"/", ":", true};
    struct Case {
        const char* what;
        int format;
        datepicture::LocaleParts locale;
        bool timeOnly, dateOnly;
        QString picture;
    } cases[] = {
        {"year first, date and time: two blanks", 1, dotted, false, false, "yyyy'.'MM'.'dd  HH':'mm"},
        {"year first, date only", 1, dotted, false, true, "yyyy'.'MM'.'dd"},
        {"day first", 2, dotted, false, false, "dd'.'MM'.'yyyy HH':'mm"},
        {"month first", 3, dotted, false, false, "MM'.'dd'.'yyyy HH':'mm"},
        {"a 24-hour alarm", 2, dotted, true, false, "HH':'mm"},
        {"a 12-hour alarm, marker behind", 5, dotted, true, false, "hh':'mm AP"},
        {"a 12-hour alarm, marker first", 5, markerFirst, true, false, "AP hh':'mm"},
        {"12 hours, year first", 4, markerFirst, false, false, "yyyy'/'MM'/'dd  AP hh':'mm"},
        {"12 hours, month first", 6, dotted, false, false, "MM'.'dd'.'yyyy hh':'mm AP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datepicture::BuildDateTimePicture(c.format, c.locale, c.timeOnly, c.dateOnly), c.picture) << c.what;
}

// AlarmMoment takes the day from its first argument and hour and minute from its second. Here 1
// January 1999 is ignored, and 7:30:45 becomes 7:30:00 because the seconds are dropped. An invalid
// event date makes the result invalid even though the alarm time itself is valid.
TEST(ScheduleAlarmTest, TheAlarmIsOnTheEventsDayAtItsOwnTime)
{
    const COleDateTime alarm = CScheduleDlg::AlarmMoment(COleDateTime(2005, 8, 5, 14, 0, 0), COleDateTime(1999, 1, 1, 7, 30, 45));
    EXPECT_EQ(alarm, COleDateTime(2005, 8, 5, 7, 30, 0));
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(CScheduleDlg::AlarmMoment(invalid, COleDateTime(2005, 8, 5, 7, 30, 0)).GetStatus(), COleDateTime::invalid);
}

// Tests on this fixture start with the schedule store loaded, and call load() again when they want
// to see what the phone kept rather than what the dialog left in memory.
class SchedulePhone : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        load();
    }
    void load() { DialogPhone::load({&CSchedule::Instance()}); }
    // The field gets the focus before the keys are sent, as it would from a user. The wait ends
    // after 500 ms at the latest and its outcome is not checked, so a desktop that withholds the
    // focus does not hang the test.
    static void type(CScheduleDlg& d, UINT id, const QString& text)
    {
        QWidget* w = d.GetDlgItem(id);
        QApplication::setActiveWindow(&d);
        w->setFocus();
        test::pumpUntil([&] { return w->hasFocus(); }, std::chrono::milliseconds(500));
        QTest::keyClicks(w, text);
    }
    // The alarm picker is given a time without a day. The day comes from the event's date when the
    // dialog saves, which is what the alarm checks in the tests rely on.
    static void when(CScheduleDlg& d, const QDateTime& date, const QTime& alarm)
    {
        d.Item<QDateTimeEdit>(pvdlg::IDC_SCH_DATE)->setDateTime(date);
        d.Item<QDateTimeEdit>(pvdlg::IDC_SCH_ALARM_TIME)->setTime(alarm);
    }
};

// Checks the saved entry twice: first the object the dialog hands out, then a fresh copy after
// load(), so that a value which stayed in memory and did not reach the phone is noticed.
TEST_F(SchedulePhone, AScheduleWithAnAlarmIsSavedToThePhone)
{
    CScheduleDlg dialog;
    dialog.SetStorageType(STORAGE_PHONE);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_SCH_SUBJECT)->isEnabled()) << "the phone keeps no subject";
    // Event time and alarm time differ on purpose. If the dialog mixed them up, the alarm would
    // come out as 14:00 instead of 7:30 on 5 August.
    when(dialog, QDateTime(QDate(2005, 8, 5), QTime(14, 0)), QTime(7, 30));
    type(dialog, pvdlg::IDC_SCH_MEMO, "Dentist");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(dialog.isVisible());
    CScheduleItem* saved = dialog.GetScheduleItem();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(CSchedule::Instance().IsIn(saved));
    EXPECT_TRUE(saved->GetAlarmFlag());
    EXPECT_EQ(saved->GetAlarmTime(), COleDateTime(2005, 8, 5, 7, 30, 0));
    // What the phone keeps, read back.
    load();
    const auto onPhone = test::Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PHONE);
    ASSERT_EQ(onPhone.size(), 1u);
    EXPECT_EQ(onPhone[0]->GetMemo(), "Dentist");
    EXPECT_TRUE(onPhone[0]->GetAlarmFlag());
    EXPECT_EQ(onPhone[0]->GetDate(), COleDateTime(2005, 8, 5, 14, 0, 0));
    EXPECT_EQ(onPhone[0]->GetAlarmTime(), COleDateTime(2005, 8, 5, 7, 30, 0));
    EXPECT_EQ(onPhone[0]->GetSubject(), "");
}

// No storage type is set here, and the entry ends up in the PC store. The refused OK leaves the
// dialog open with nothing stored, so the same dialog can then be completed and accepted.
TEST_F(SchedulePhone, APcEntryNeedsASubject)
{
    CScheduleDlg dialog;
    ASSERT_TRUE(dialog.Create());
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_NO_SUBJECT)});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(test::Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PC).empty());
    type(dialog, pvdlg::IDC_SCH_SUBJECT, "Meeting");
    // Switching the alarm off disables its time picker, and the saved entry must carry the cleared
    // flag.
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SCH_ALARM_OFF), Qt::LeftButton);
    EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_SCH_ALARM_TIME)->isEnabled());
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    const auto pc = test::Listed<CScheduleItem>(CSchedule::Instance(), STORAGE_PC);
    ASSERT_EQ(pc.size(), 1u);
    EXPECT_EQ(pc[0]->GetSubject(), "Meeting");
    EXPECT_FALSE(pc[0]->GetAlarmFlag());
}

// DoModal returns by itself here: the load state is changed after the fixture loaded the store, so
// the dialog meets a phone store that is not loaded, shows one message and cancels. Afterwards its
// storage type reads as the PC, not the phone it was given.
TEST_F(SchedulePhone, ANewPhoneEntryWhileThePhonesOrganizerIsNotLoadedCloses)
{
    CSchedule::Instance().SetLoadState(STORAGE_PHONE, LOADSTATE_NOT_LOADED);
    CScheduleDlg dialog;
    dialog.SetStorageType(STORAGE_PHONE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_ORG_NOT_LOADED)});
    EXPECT_EQ(dialog.GetStorageType(), STORAGE_PC);
}

// The fixture loads the schedules alone, so the anniversaries are loaded here, once before the
// dialog opens and once after saving to read the phone's copy.
TEST_F(SchedulePhone, AnAnniversaryKeepsItsDayAndItsAlarmOnThePhone)
{
    test::FakeObserver observer;
    ASSERT_TRUE(CAnniversary::Instance().Load(STORAGE_ALL, observer));
    CAnniversaryDlg dialog;
    dialog.SetStorageType(STORAGE_PHONE);
    ASSERT_TRUE(dialog.Create());
    auto* date = dialog.Item<QDateTimeEdit>(pvdlg::IDC_ANN_DATE);
    EXPECT_FALSE(date->displayFormat().contains(u'H')) << "the date alone";
    date->setDate(QDate(2006, 3, 14));
    dialog.Item<QDateTimeEdit>(pvdlg::IDC_ANN_ALARM_TIME)->setTime(QTime(9, 15));
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxes().empty());
    ASSERT_NE(dialog.GetAnniversaryItem(), nullptr);
    ASSERT_TRUE(CAnniversary::Instance().Load(STORAGE_ALL, observer));
    const auto onPhone = test::Listed<CAnniversaryItem>(CAnniversary::Instance(), STORAGE_PHONE);
    ASSERT_EQ(onPhone.size(), 1u);
    EXPECT_EQ(onPhone[0]->GetDate().GetYear(), 2006);
    // Day 73 is 14 March in a year without a leap day: 31 for January, 28 for February and 14
    // more. The alarm below has to fall on that same day.
    EXPECT_EQ(onPhone[0]->GetDate().GetDayOfYear(), 73);
    EXPECT_EQ(onPhone[0]->GetAlarmTime(), COleDateTime(2006, 3, 14, 9, 15, 0));
    // The callback returns a bare pointer, so the dialog is owned out here, where it outlives the
    // callback. The second callback destroys it before the next language builds its own.
    std::unique_ptr<CAnniversaryDlg> shown;
    dlgtest::CheckLookInEachLanguage(
        "anniversary",
        [&](dlgtest::Language) {
            shown = std::make_unique<CAnniversaryDlg>();
            EXPECT_TRUE(shown->Create());
            return static_cast<QWidget*>(shown.get());
        },
        [&] { shown.reset(); });
}

TEST_F(SchedulePhone, LooksRightInEachLanguage)
{
    std::unique_ptr<CScheduleDlg> dialog;
    dlgtest::CheckLookInEachLanguage(
        "schedule",
        [&](dlgtest::Language) {
            dialog = std::make_unique<CScheduleDlg>();
            dialog->SetStorageType(STORAGE_PHONE);
            EXPECT_TRUE(dialog->Create());
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

} // namespace

namespace {

// This test uses no fixture, so it holds its own language library, declared ahead of the dialogs
// and therefore destroyed after them.
TEST(OrgCategoryDlgTest, TheCheckedKindIsTheType)
{
    dlgtest::LanguageLibrary library;
    const std::pair<UINT, int> cases[] = {{pvdlg::IDC_ORG_SCHEDULE, 1},
                                          {pvdlg::IDC_ORG_TODO, 2},
                                          {pvdlg::IDC_ORG_RESERVED_CALL, 3},
                                          {pvdlg::IDC_ORG_ANNIVERSARY, 4}};
    // A new dialog is made for each kind, so the check for the first button at the start tests the
    // initial state and not the choice left by the previous pass.
    for (auto [radio, type] : cases) {
        COrgCategoryDlg dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_ORG_SCHEDULE)) << "the first at start";
        // On the button's circle: a radio as wide as the window takes clicks on its circle and text only.
        QWidget* button = dialog.GetDlgItem(radio);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        EXPECT_TRUE(dialog.IsDlgButtonChecked(radio)) << radio;
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        // The type is read after OK has closed the dialog, which is when a caller would ask for
        // it.
        EXPECT_EQ(dialog.GetType(), type);
    }
    std::unique_ptr<COrgCategoryDlg> shown;
    dlgtest::CheckLookInEachLanguage(
        "organizer-kind",
        [&](dlgtest::Language) {
            shown = std::make_unique<COrgCategoryDlg>();
            EXPECT_TRUE(shown->Create());
            return static_cast<QWidget*>(shown.get());
        },
        [&] { shown.reset(); });
}

} // namespace
