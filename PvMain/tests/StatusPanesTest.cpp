// The date-time pane's pattern, the list views' date texts, the version names
// and the two status panes.
#include "PvMain/DateText.h"
#include "PvMain/PhoneValues.h"
#include "PvMain/StatusPanes.h"
#include "PvMain/VersionManager.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how dates, version names and the two status panes turn into text. The formatting
// functions take their locale data as an argument, so small hand-built locales pin the expected
// strings without regard to the machine. The panes read a replaceable clock and the shared phone
// values instead, so their tests set both first and the fixture resets them afterwards.
LocaleDates English()
{
    // Only the designators are set; the slashes, colon and English day names expected below are
    // the defaults of LocaleDates.
    LocaleDates l;
    l.am = "AM";
    l.pm = "PM";
    return l;
}

LocaleDates WithoutDesignators()
{
    // The designators are left at their defaults; the formatters then write AM or PM themselves,
    // after the time.
    LocaleDates l;
    l.dateSeparator = ".";
    return l;
}

LocaleDates DesignatorFirst()
{
    LocaleDates l;
    l.dateSeparator = "-";
    l.am = "上午";
    l.pm = "下午";
    l.designatorFirst = true;
    // Day names start with Sunday at index 0, so Friday is 5.
    l.shortDayNames[5] = "周五";
    return l;
}

TEST(DateTimePaneFormat, FollowsThePhonesDateTypeAndTheLocale)
{
    // Types 1 to 3 are year, day and month first with 24 hours; 4 to 6 repeat those orders with 12
    // hours.
    struct Case {
        const char* what;
        int type;
        int hour;
        LocaleDates locale;
        // The designator stands in the pattern as plain text chosen from the hour, so a pattern
        // built at 11 is wrong from 12 on and must be built again.
        const char* pattern;
    } cases[] = {
        {"type 1, year first, 24 hours", 1, 9, English(), "%Y/%m/%d %H:%M"},
        {"type 2, day first", 2, 9, English(), "%d/%m/%Y %H:%M"},
        {"type 3, month first", 3, 9, English(), "%m/%d/%Y %H:%M"},
        {"type 4, year first, 12 hours, morning", 4, 11, English(), "%Y/%m/%d %I:%M AM"},
        {"type 5 at noon is afternoon", 5, 12, English(), "%d/%m/%Y %I:%M PM"},
        {"type 6, month first", 6, 23, English(), "%m/%d/%Y %I:%M PM"},
        {"no designators: AM after the time", 4, 8, WithoutDesignators(), "%Y.%m.%d %I:%M AM"},
        {"designator before the time", 5, 15, DesignatorFirst(), "%d-%m-%Y 下午 %I:%M"},
        {"an unknown type counts as 2", 9, 9, English(), "%d/%m/%Y %H:%M"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildDateTimeFormat(c.type, c.hour, c.locale), c.pattern) << c.what;
}

TEST(ListDateText, DateTypesByFlagsByLocale)
{
    const COleDateTime morning(2026, 12, 18, 11, 59, 7);   // a Friday
    const COleDateTime noon(2026, 12, 18, 12, 0, 30);
    struct Case {
        const char* what;
        COleDateTime date;
        // The flags choose the parts, not their order: the text always runs date, day name, time.
        unsigned flags;
        int type;
        LocaleDates locale;
        const char* text;
    } cases[] = {
        {"date only, type 1", morning, LISTDATE_DATE, 1, English(), "26/12/18"},
        {"date only, type 2", morning, LISTDATE_DATE, 2, English(), "18/12/26"},
        {"date only, type 3", morning, LISTDATE_DATE, 3, English(), "12/18/26"},
        {"date with day name", morning, LISTDATE_DATE | LISTDATE_DAYNAME, 2, English(), "18/12/26 Fri"},
        {"time only, 24 hours", morning, LISTDATE_TIME, 2, English(), "11:59"},
        {"date, time, seconds", morning, LISTDATE_DATE | LISTDATE_TIME | LISTDATE_SECONDS, 1, English(),
         "26/12/18 11:59:07"},
        {"12 hours at 11:59 is morning", morning, LISTDATE_TIME, 4, English(), "11:59 AM"},
        {"12 hours at 12:00 is afternoon", noon, LISTDATE_TIME | LISTDATE_SECONDS, 5, English(), "12:00:30 PM"},
        {"type 6, everything", noon, LISTDATE_DATE | LISTDATE_TIME | LISTDATE_DAYNAME, 6, English(),
         "12/18/26 Fri 12:00 PM"},
        {"no designators: AM after", morning, LISTDATE_DATE | LISTDATE_TIME, 4, WithoutDesignators(),
         "26.12.18 11:59 AM"},
        {"designator first, own day names", noon, LISTDATE_DATE | LISTDATE_DAYNAME | LISTDATE_TIME, 5,
         DesignatorFirst(), "18-12-26 周五 下午 12:00"},
        {"an invalid date shows nothing", COleDateTime(-1e9), LISTDATE_DATE, 2, English(), ""},
    };
    for (Case& c : cases) {
        // The row is recognised by its description, so the two texts must stay the same. The
        // status is set outright, so the case does not rest on how the constructor treats -1e9.
        if (std::string(c.what) == "an invalid date shows nothing")
            c.date.SetStatus(COleDateTime::invalid);
        EXPECT_EQ(ListDateText(c.date, c.flags, c.type, c.locale), c.text) << c.what;
    }
}

TEST(VersionNames, LiveVersionOfEachFixedVersion)
{
    const CVersionManager standard;
    EXPECT_EQ(standard.GetLiveVersion(), "1XEH1");
    // The live version keeps the major number and puts X for the minor one: 1.0 with EH1 gives
    // 1XEH1, and 2.3 below gives 2XEH1.
    EXPECT_EQ(standard.GetFullVersionName(), "Velmora Quillon Tarvell 1.0 1.0EH1");
    const CVersionManager other("Velmora Quillon Tarvell 2.3", "Tarvell", "2.3", "EH1", "TRV23");
    EXPECT_EQ(other.GetLiveVersion(), "2XEH1");
    CVersionManager copy = other;
    EXPECT_EQ(copy.GetLiveUpdateName(), "TRV23");
}

class PanesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The clock is static and one test's clock refers to a local variable, so it must not stay
        // set for the next test.
        CPvDateTimePane::SetClock(nullptr);
        SetPhoneValues({});
    }
    test::ViewEnvironment env;
};

TEST_F(PanesTest, ConnectionPaneShowsTheModelOnlineAndOfflineText)
{
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* connection = new CPvConnectionPane(&bar);
    auto* date = new CPvDateTimePane(&bar);
    connection->setFixedWidth(100);
    date->setFixedWidth(230);
    layout->addWidget(connection);
    layout->addWidget(date);
    connection->SetModelName("A200");
    // The model name is already set, yet it stays hidden until the pane is enabled; the enabled
    // state stands for being online.
    EXPECT_EQ(connection->ShownText().toStdString(), "Offline");
    connection->setEnabled(true);
    EXPECT_EQ(connection->ShownText().toStdString(), "A200");

    CPvDateTimePane::SetClock([] { return COleDateTime(2026, 12, 18, 15, 4, 0); });
    LocaleDates locale = English();
    date->SetLocale(locale);
    // Offline the pane uses type 2 whatever the phone used.
    SetPhoneValues({false, 4, MODELID_A200});
    EXPECT_EQ(date->ShownText().toStdString(), "Friday 18/12/2026 15:04");
    // The same type 4 now counts: year first, and 15:04 becomes 03:04 PM.
    SetPhoneValues({true, 4, MODELID_A200});
    EXPECT_EQ(date->ShownText().toStdString(), "Friday 2026/12/18 03:04 PM");
    // The extra 4 is the layout's top and bottom margin of 2 each.
    bar.resize(360, connection->sizeHint().height() + 4);
    ui::SaveScreenshot(bar, "PvMain-status-panes");
}

TEST_F(PanesTest, DatePaneRepaintsWhenTheMinuteMoves)
{
    CPvDateTimePane pane;
    COleDateTime now(2026, 12, 18, 15, 4, 0);
    // Captured by reference, so assigning to the variable moves the pane's clock.
    CPvDateTimePane::SetClock([&now] { return now; });
    // Sets the minute that later calls are compared with; its own result doesn't matter.
    pane.OnTimer();
    now = COleDateTime(2026, 12, 18, 15, 4, 59);
    EXPECT_FALSE(pane.OnTimer()) << "same minute";
    now = COleDateTime(2026, 12, 18, 15, 5, 0);
    EXPECT_TRUE(pane.OnTimer()) << "next minute";
    // Day, hour and minute are unchanged and only the month differs, so comparing the minute alone
    // would miss it.
    now = COleDateTime(2026, 11, 18, 15, 5, 0);
    EXPECT_TRUE(pane.OnTimer()) << "another month";
}

} // namespace

namespace {

TEST(DatePaneLanguage, DayNamesAndSeparatorsFollowTheProgramsLanguage)
{
    // Friday 18 December 2026, offline (day first): the day's name and the
    // separators are the chosen language's, whatever the machine's locale.
    const COleDateTime friday(2026, 12, 18, 15, 4, 0);
    struct Case {
        int lcid;
        const char* shown;
    } cases[] = {
        {1033, "Friday 18/12/2026 15:04"},
        {1031, "Freitag 18.12.2026 15:04"},
        {1049, "пятница 18.12.2026 15:04"},
        {1036, "vendredi 18/12/2026 15:04"},
    };
    for (const Case& c : cases) {
        const LocaleDates dates = LocaleDates::OfLanguage(c.lcid);
        // GetDayOfWeek counts from 1 for Sunday, the array from 0: Friday is 6, hence index 5. The
        // day name is put in front here because the pattern holds only date and time.
        const std::string text = dates.longDayNames[friday.GetDayOfWeek() - 1] + " " +
                                 friday.Format(BuildDateTimeFormat(2, friday.GetHour(), dates).c_str());
        EXPECT_EQ(text, c.shown) << c.lcid;
    }
}

} // namespace
