/*
 * Tests progress display from its arithmetic up to its widgets. The rule tests call the plain
 * functions with a fixed character width and explicit times, so their results depend on neither
 * fonts nor the clock. The fixture tests then put a CSkinProgress into a status bar or over a
 * dialog control and follow a position change into the caption, the geometry and the painted
 * pixels. The status bar and the clock are set on the class, not on one bar, so they must be set
 * before a bar is built and cleared after the test. The last two tests cover a tiled progress
 * control and a static text drawn over a picture.
 */
#include "PvLib/SkinProgress.h"
#include "PvLib/tests/EditTestSupport.h"
#include "PvLib/tests/TestStatusBar.h"

#include <QLabel>
#include <memory>

namespace {

using namespace skinprogress;
using pvtest::TestStatusBar;
using pvtest::WidgetTest;

// A Saturday, which the time display writes as 07 after the date; Sunday the 20th becomes 01 and
// Monday the 21st 02.
const QDateTime kStart(QDate(2026, 12, 19), QTime(10, 0, 0));

// Eight pixels a character: layouts that do not depend on the fonts installed.
int Fixed(const QString& s) { return 8 * static_cast<int>(s.size()); }

TEST(SkinProgressRules, HeadAndPercentOverTheRange)
{
    // The head runs between margins of 10 pixels, from 10 to 190 in a width of 200. Position 15 in
    // 10 to 20 is half way: 10 + 180 / 2 = 100. Empty and reversed ranges must give the start, not
    // a division by zero.
    const struct {
        const char* what;
        int pos, lower, upper, head, percent;
    } cases[] = {
        {"at the start", 0, 0, 100, 10, 0},
        {"half way", 50, 0, 100, 100, 50},
        {"at the end", 100, 0, 100, 190, 100},
        {"past the end", 150, 0, 100, 190, 100},
        {"a lower bound other than 0", 15, 10, 20, 100, 50},
        {"an empty range draws empty", 0, 0, 0, 10, 0},
        {"a reversed range draws empty", 5, 10, 0, 10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeadX(200, 10, c.pos, c.lower, c.upper), c.head) << c.what;
        EXPECT_EQ(Percent(c.pos, c.lower, c.upper), c.percent) << c.what;
    }
}

TEST(SkinProgressRules, TimeDisplayOnAnInjectedClock)
{
    // The estimate scales the elapsed time: 25% took 100 s, so the other 75% gets 300 s, and
    // 10:01:40 plus five minutes is 10:06:40. At 0% there is nothing to scale, hence the dashes. A
    // start or end on another day than now carries its date.
    const struct {
        const char* what;
        int mode;
        QDateTime now;
        int pos;
        const char* text;
    } cases[] = {
        {"a quarter after 100 s", 2, kStart.addSecs(100), 25, " (10:00:00 - 00:01:40 - 25% / 75% - 00:05:00 - 10:06:40)"},
        {"without parentheses", -2, kStart.addSecs(100), 25, " 10:00:00 - 00:01:40 - 25% / 75% - 00:05:00 - 10:06:40"},
        {"nothing done: no estimate", 2, kStart.addSecs(30), 0, " (10:00:00 - 00:00:30 - 0% / 100% - --:--:-- - --:--:--)"},
        {"started yesterday, a day ago", 2, kStart.addSecs(86400 + 7200), 50,
         " (2026/12/19/07 10:00:00 - 1:02:00:00 - 50% / 50% - 1:02:00:00 - 2026/12/21/02 14:00:00)"},
        {"ending tomorrow", 2, kStart.addSecs(3600 * 8), 40,
         " (10:00:00 - 08:00:00 - 40% / 60% - 12:00:00 - 2026/12/20/01 06:00:00)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeText(c.mode, kStart, c.now, c.pos, 0, 100), c.text) << c.what;
    // The sign of the mode only decides on the parentheses; a negative one leaves them out.
    EXPECT_EQ(PercentText(1, 50), " (50%)");
    EXPECT_EQ(PercentText(-1, 50), " 50%");
}

TEST(SkinProgressRules, CaptionsAreCutSoThePercentageStaysVisible)
{
    // Pane of 400: a bar of 200 leaves 198 pixels; " (50%)" is 48 and two blanks 16.
    Layout l = LayOut("Copying entries", 1, " (50%)", {}, 200, 400, Fixed);
    EXPECT_EQ(l.text, "Copying entries (50%)");
    EXPECT_EQ(l.barLeft, 198);

    // Of the 198 pixels, 16 go to the blanks and 48 to the percentage. The 134 left hold 16
    // characters: 13 of the caption and three dots.
    l = LayOut("Copying the selected entries to the phone", 1, " (50%)", {}, 200, 400, Fixed);
    EXPECT_EQ(l.text, "Copying the s... (50%)") << "cut to 134 pixels with its dots";
    EXPECT_LE(Fixed(l.text), 198 - 16);
    EXPECT_EQ(l.barLeft, 198);

    l = LayOut("Saving...", 0, {}, {}, 200, 400, Fixed);
    EXPECT_EQ(l.text, "Saving...");

    // Without a caption the percentage also loses its leading blank, which leaves five characters
    // or 40 pixels.
    l = LayOut("", 1, " (10%)", {}, 200, 400, Fixed);
    EXPECT_EQ(l.text, "(10%)");
    EXPECT_EQ(l.barLeft, 40 + 16) << "no caption: the bar moves to just behind the text";

    // The bar starts at 400 - 100 - 2 = 298, well clear of the 13 characters, 104 pixels, of text.
    l = LayOut("Deleting", 1, " (5%)", {}, -100, 400, Fixed);
    EXPECT_EQ(l.barLeft, 298) << "a negative size keeps the bar's width while the caption fits";
    l = LayOut(QString(40, u'x'), 1, " (5%)", {}, -100, 400, Fixed);
    EXPECT_EQ(l.barLeft, 45 * 8 + 16) << "and moves it behind a caption that runs past it";

    const QString time = TimeText(3, kStart, kStart.addSecs(100), 25, 0, 100);
    // Caption and times are 63 characters, 504 pixels, and fit into 600.
    l = LayOut("Sending", 3, " (25%)", time, 0, 600, Fixed);
    EXPECT_EQ(l.text, "Sending" + time);
    // The times alone need 448 pixels. Of 200 less 16 for the blanks, the dotted percentage takes
    // 72, and the 112 left hold 14 characters of caption, dots included.
    l = LayOut("Sending messages", 3, " (25%)", time, 0, 200, Fixed);
    EXPECT_EQ(l.text, "Sending mes... (25%...)") << "no room for the times: the percentage with dots";
}

TEST(SkinProgressRules, CompactingTrimsDotsFirstAndNeverSplitsAPair)
{
    // Seven characters fit into 56 pixels, just the word without its own dots, so no letter is
    // lost.
    EXPECT_EQ(Compact("Loading...", 56, Fixed), "Loading");
    EXPECT_EQ(Compact("Loading...", 80, Fixed), "Loading...");
    bool compactable = true;
    // When shortening would not make the text narrower, it comes back whole, even though it is
    // wider than the 8 pixels asked for. The flag tells the caller so.
    EXPECT_EQ(Compact("ab", 8, Fixed, &compactable), "ab");
    EXPECT_FALSE(compactable) << "'a...' is wider than 'ab'";
    const QString emoji = QStringLiteral("Photo \U0001F600\U0001F600\U0001F600 album");
    // Ten units fit, three of them dots. The seventh unit of the text is the first half of an
    // emoji, so a plain cut there would leave half a character before the dots.
    const QString cut = Compact(emoji, 8 * 10, Fixed);
    EXPECT_TRUE(cut.endsWith("..."));
    EXPECT_FALSE(cut[cut.size() - 4].isHighSurrogate());
}

class SkinProgressTest : public pvtest::WidgetTest {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the English library current and sizes the window that
        // will own the status bar.
        WidgetTest::SetUp();
        bar = new TestStatusBar({400, 90, 90}, &window);
        bar->move(0, 100);
        bar->SetPaneText(0, "Ready");
        bar->SetPaneText(1, "COM7");
        CSkinProgress::SetStatusBar(bar);
        CSkinProgress::SetClock([this] { return now; });
        window.resize(bar->width(), 140);
        window.show();
    }
    void TearDown() override
    {
        // Both are shared by all bars, and the clock reads a member of this fixture, so neither
        // may outlive the test.
        CSkinProgress::SetStatusBar(nullptr);
        CSkinProgress::SetClock(nullptr);
        WidgetTest::TearDown();
    }
    QColor Pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

    TestStatusBar* bar = nullptr;
    QDateTime now = kStart;
};

TEST_F(SkinProgressTest, InTheStatusBarTheCaptionCarriesThePercentageAndTheTextComesBack)
{
    {
        // The inner block matters: the pane texts come back when the bar is destroyed, and the
        // checks after the block rely on that.
        CSkinProgress progress("Copying entries", 10, 1, 0, 200);
        ASSERT_EQ(progress.parentWidget(), bar);
        EXPECT_EQ(bar->PaneText(0), "Copying entries (0%)");
        for (int i = 0; i < 5; ++i)
            progress.StepIt();
        EXPECT_EQ(progress.ShownCaption(), "Copying entries (50%)");
        EXPECT_EQ(bar->PaneText(0), "Copying entries (50%)");
        const QRect pane = bar->PaneRect(0);
        EXPECT_EQ(progress.geometry(), QRect(pane.left() + 198, pane.top(), 202, pane.height()));
        // With true the position comes back as a percentage times 256: 5 of 10 steps is 50%.
        EXPECT_EQ(progress.GetPos(true), 50 * 256);
        Screenshot(&window, "PvLib-progress-status-pane");

        // SetPos returns the position before the change, here 5, while the new value 25 is limited
        // to 10.
        EXPECT_EQ(progress.SetPos(25), 5);
        EXPECT_EQ(progress.GetPos(), 10) << "clamped to the upper bound";
        EXPECT_EQ(progress.StepIt(), 10);
        EXPECT_EQ(progress.GetPos(), 10);
        EXPECT_EQ(progress.HeadPosition(), 200 - 10) << "the head at the right end";
        // This pixel lies 14 from the right edge, just inside the margin where a full bar ends.
        const QColor nearEnd = Pixel(&progress, progress.width() - 14, progress.height() / 2);
        EXPECT_GT(nearEnd.blue(), nearEnd.red() + 60) << "a full bar is blue to its end";

        progress.SetText("Copying the selected entries to the phone store");
        EXPECT_TRUE(bar->PaneText(0).endsWith("... (100%)")) << bar->PaneText(0).toStdString();
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->PaneText(0)), 198);
    }
    EXPECT_EQ(bar->PaneText(0), "Ready") << "the idle text";
    EXPECT_EQ(bar->PaneText(1), "COM7");
}

TEST_F(SkinProgressTest, ABarInAPaneOfItsOwnGivesThatPaneItsTextBack)
{
    // Pane 0 does not return to this text but to the idle one; pane 1, which the bar covered, gets
    // its own text back.
    bar->SetPaneText(0, "Connected");
    {
        CSkinProgress progress("Deleting", 4, -1, 1, 0);
        EXPECT_EQ(progress.geometry(), bar->PaneRect(1));
        progress.SetPos(1);
        EXPECT_EQ(bar->PaneText(0), "Deleting 25%");
    }
    EXPECT_EQ(bar->PaneText(0), "Ready");
    EXPECT_EQ(bar->PaneText(1), "COM7");

    // Built only after the first bar is gone. The defaults are a range up to 100, a bar of 200 and
    // a percentage in parentheses.
    CSkinProgress standard;
    EXPECT_EQ(bar->PaneText(0), "Work in progress (0%)");
    EXPECT_EQ(standard.GetUpper(), 100);
    EXPECT_EQ(standard.GetSize(), 200);
}

TEST_F(SkinProgressTest, EmptyRangeLowerBoundAndTheTimeDisplay)
{
    CSkinProgress progress("Reading", 0, 2, 0, 0);
    EXPECT_EQ(progress.GetPos(true), 0);
    EXPECT_EQ(progress.HeadPosition(), 10) << "the head at the start";
    const QColor start = Pixel(&progress, progress.width() / 2, progress.height() / 2);
    EXPECT_LT(start.blue(), start.red() + 30) << "an empty range draws an empty bar";

    // Position 15 is half of 10 to 20, so after 60 s the display expects another 60 s and an end
    // at 10:02:00.
    progress.SetRange(10, 20, 1);
    progress.SetPos(15);
    now = kStart.addSecs(60);
    progress.Refresh();
    EXPECT_TRUE(bar->PaneText(0).endsWith("(10:00:00 - 00:01:00 - 50% / 50% - 00:01:00 - 10:02:00)"))
        << bar->PaneText(0).toStdString();
    now = kStart.addSecs(90);
    // Reset takes the present time as the new start and goes back to the lower bound, so ten
    // seconds later the display shows 10 s elapsed and no estimate.
    progress.Reset();
    now = kStart.addSecs(100);
    progress.Refresh();
    EXPECT_TRUE(bar->PaneText(0).endsWith("(10:01:30 - 00:00:10 - 0% / 100% - --:--:-- - --:--:--)"))
        << bar->PaneText(0).toStdString();

    progress.SetPos(20);
    // Position 20 was the end of 10 to 20, so with the last argument true it becomes 100, the end
    // of the new range, and does not stay 20.
    progress.SetRange(0, 100, 1, true);
    EXPECT_EQ(progress.GetPos(), 100) << "a rescale keeps the share";
}

TEST_F(SkinProgressTest, OverADialogControlTheBarTakesItsPlaceAndTheCaptionComesBack)
{
    auto* anchor = new QLabel(&window);
    anchor->setGeometry(10, 40, 250, 18);
    auto* caption = new QLabel("Waiting for the phone", &window);
    caption->setGeometry(10, 10, 300, 20);
    caption->show();
    {
        // The bar takes the anchor's geometry and its parent, so it lies exactly over it. Position
        // 5 of 20 gives the 25% in the caption.
        CSkinProgress progress(anchor, 20, nullptr, caption, "Phonebook", 1);
        EXPECT_EQ(progress.geometry(), anchor->geometry());
        EXPECT_EQ(progress.parentWidget(), &window);
        progress.SetPos(5);
        EXPECT_EQ(caption->text(), "Phonebook (25%)");
        window.resize(330, 70);
        Screenshot(&window, "PvLib-progress-over-dialog-control");
    }
    EXPECT_EQ(caption->text(), "Waiting for the phone");

    // With no control to stand over, calls must still be harmless: SetRange reports false and
    // SetPos returns 0.
    CSkinProgress orphan(nullptr, 10);
    EXPECT_FALSE(orphan.SetRange(0, 5));
    EXPECT_EQ(orphan.SetPos(3), 0);
}

TEST_F(WidgetTest, TiledProgressWrapsAndCountsFromItsLowerBound)
{
    CProgressCtrlST ctrl(&window);
    ctrl.resize(120, 16);
    // SetBitmap returns 0 on success and 1 when there is no picture to use.
    EXPECT_EQ(ctrl.SetBitmap(QPixmap()), 1);
    EXPECT_EQ(ctrl.SetBitmap(65000u), 1) << "no bitmap of that id";
    QPixmap tile(4, 4);
    tile.fill(Qt::darkGreen);
    EXPECT_EQ(ctrl.SetBitmap(tile), 0);
    ctrl.SetRange(10, 20);
    ctrl.SetPos(15);
    EXPECT_EQ(ctrl.Percent(), 50);
    // A step past the upper bound carries the excess over: 22 is 2 beyond 20, so the position
    // becomes 10 + 2 = 12.
    ctrl.SetStep(4);
    ctrl.SetPos(18);
    ctrl.StepIt();
    EXPECT_EQ(ctrl.GetPos(), 12) << "18 + 4 runs past 20 and starts over";
    ctrl.SetPos(20);
    const QImage shot = ctrl.grab().toImage();
    EXPECT_EQ(shot.pixelColor(60, 8), QColor(Qt::darkGreen));
    EXPECT_NE(shot.pixelColor(117, 8), QColor(Qt::darkGreen)) << "the fill never reaches the right edge";
    EXPECT_EQ(CProgressCtrlST::GetVersionI(), 11);
}

TEST_F(WidgetTest, StaticTextIsDrawnRightAlignedOverThePicture)
{
    CStaticEx picture(&window);
    picture.resize(200, 40);
    QPixmap back(200, 40);
    back.fill(QColor(239, 235, 247));
    picture.SetPicture(back);
    picture.SetTextRect(QRect(0, 10, 190, 20));
    picture.SetText("12 / 250");
    EXPECT_EQ(picture.GetText(), "12 / 250");
    const QImage shot = picture.grab().toImage();
    // Tells whether any pixel in columns x0 up to but not including x1 is dark. The rows are those
    // of the text rectangle, and the background is far lighter than 120, so a hit means text.
    auto inked = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 10; y < 30; ++y)
                if (shot.pixelColor(x, y).lightness() < 120)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(120, 190));
    // The text rectangle starts at column 0, so left-aligned or centred text is told apart only by
    // checking that this end stays empty.
    EXPECT_FALSE(inked(0, 60));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(239, 235, 247));
}

} // namespace
