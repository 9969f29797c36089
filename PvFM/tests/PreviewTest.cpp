// The preview pane, the large image window and the folder password: the two
// rectangle rules in tables, then the windows on the offscreen platform.
#include "PvFM/FMImageWnd.h"
#include "PvLib/PasswordDlg.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmRect.h"
#include "PvFM/PreviewCtrl.h"
#include "PvFM/tests/FmTestSupport.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <vector>

namespace {

using fm::Rect;

// The scale is the smaller of the two ratios of client to image, and the result is centred in the
// client. For the tall image the ratios are 200 / 50 = 4 and 100 / 200 = 0.5, so it becomes 25 x
// 100; half of the spare 175 pixels is cut to 87, giving 87 to 112. When the client or the image
// has no width or no height, the answer is 0 and the rectangle stays as it was.
TEST(FmRectTest, FitRectScalesAndCentresKeepingProportions)
{
    struct Case {
        const char* what;
        Rect client, rect;
        double scale;
        Rect expected;
    } cases[] = {
        {"a small image is enlarged", {0, 0, 200, 200}, {0, 0, 100, 50}, 2.0, {0, 50, 200, 150}},
        {"a tall image fits the height", {0, 0, 200, 100}, {0, 0, 50, 200}, 0.5, {87, 0, 112, 100}},
        {"a large image is reduced", {10, 20, 110, 70}, {0, 0, 400, 100}, 0.25, {10, 32, 110, 57}},
        {"same proportions fill the client", {0, 0, 160, 120}, {0, 0, 640, 480}, 0.25, {0, 0, 160, 120}},
        {"a wide image is reduced into a square", {0, 0, 200, 200}, {0, 0, 400, 300}, 0.5, {0, 25, 200, 175}},
        {"an empty client changes nothing", {0, 0, 0, 100}, {3, 4, 13, 14}, 0.0, {3, 4, 13, 14}},
        {"a client of no height changes nothing", {0, 0, 100, 0}, {0, 0, 10, 10}, 0.0, {0, 0, 10, 10}},
        {"an empty image changes nothing", {0, 0, 100, 100}, {0, 0, 0, 0}, 0.0, {0, 0, 0, 0}},
        {"a line of no height changes nothing", {0, 0, 100, 100}, {0, 0, 50, 0}, 0.0, {0, 0, 50, 0}},
    };
    for (const Case& c : cases) {
        Rect rect = c.rect;
        EXPECT_DOUBLE_EQ(FitRect(c.client, rect), c.scale) << c.what;
        EXPECT_EQ(rect, c.expected) << c.what;
    }
}

// The size is kept and just the position changes. The centre falls on whole pixels: 101 / 2 gives
// 50, and a rectangle 10 wide then starts at 45. One larger than the client runs over on both
// sides, so 30 x 20 in 10 x 10 starts at -10, -5.
TEST(FmRectTest, CenterRectMovesTheCentreOntoTheClients)
{
    struct Case {
        const char* what;
        Rect client, rect, expected;
        QPoint centre;
    } cases[] = {
        {"odd client", {0, 0, 101, 101}, {0, 0, 10, 10}, {45, 45, 55, 55}, {50, 50}},
        {"offset client", {100, 50, 300, 150}, {0, 0, 20, 10}, {190, 95, 210, 105}, {200, 100}},
        {"larger than the client", {0, 0, 10, 10}, {0, 0, 30, 20}, {-10, -5, 20, 15}, {5, 5}},
    };
    for (const Case& c : cases) {
        Rect rect = c.rect;
        EXPECT_EQ(CenterRect(c.client, rect), c.centre) << c.what;
        EXPECT_EQ(rect, c.expected) << c.what;
    }
}

// A window that records the button updates the preview asks for.
struct ButtonLog {
    // The lambda keeps the address of this object, so a ButtonLog must stay where it was made.
    // Other messages are answered in the same way but leave no record.
    CFunctionTarget target{[this](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_FM_UPDATEBTNSTATUS)
            bits.push_back(unsigned(wParam));
        return LRESULT(0);
    }};
    std::vector<unsigned> bits;
};

class PreviewTest : public ::testing::Test {
protected:
    fmtest::Environment env;
    fmtest::FakeSound sound;
    test::TempDir dir;
};

TEST_F(PreviewTest, AnImageIsFittedAndASoundShowsTheAnimation)
{
    fmtest::WriteImage(dir / "wide.png", 100, 50);
    fmtest::WriteWav(dir / "tone.wav");
    test::TempDir::writeFile(dir / "notes.txt", "not a medium");
    ButtonLog log;
    CPreviewCtrl preview;
    // Set before the first file, because opening one already sends a button update.
    preview.SetNotifyWindow(log.target.GetSafeHwnd());
    preview.resize(200, 200);
    preview.show();

    ASSERT_TRUE(preview.OpenFile((dir / "wide.png").string()));
    EXPECT_EQ(preview.GetMediaType(), MO_TYPE_STILL_IMAGE);
    EXPECT_FALSE(preview.Animation()->isVisible());
    EXPECT_EQ(log.bits, std::vector<unsigned>{0x62});
    // Fitted into the pane with its proportions: 200 x 100 in the middle rows.
    const QImage shot = preview.grab().toImage();
    // The scale is 2, so the image covers about rows 50 to 150: row 100 lies in it and row 30
    // above it.
    EXPECT_NE(test::PixelAt(shot, 100, 100), test::PixelAt(shot, 100, 30)) << "image over background";
    EXPECT_EQ(test::PixelAt(shot, 100, 30), ui::GetSysColor(ui::SysColor::ButtonShadow));
    EXPECT_EQ(test::PixelAt(shot, 0, 0), QColor(Qt::black)) << "the frame";

    ASSERT_TRUE(preview.OpenFile((dir / "tone.wav").string()));
    EXPECT_EQ(preview.GetMediaType(), MO_TYPE_OTHER_SOUND);
    EXPECT_TRUE(preview.Animation()->isVisible());
    EXPECT_EQ(preview.Animation()->geometry(), CPreviewCtrl::kAnimationRect);
    EXPECT_FALSE(preview.Animation()->IsPlaying());

    // A file the media library cannot open: no image, no animation.
    EXPECT_FALSE(preview.OpenFile((dir / "notes.txt").string()));
    // The sound opened before had left the animation showing, so a failed open has to hide it.
    EXPECT_FALSE(preview.Animation()->isVisible());
}

TEST_F(PreviewTest, PlayAndStopDriveTheAnimationAndTheButtons)
{
    fmtest::WriteWav(dir / "tone.wav");
    fmtest::WriteImage(dir / "pic.png", 20, 20);
    ButtonLog log;
    CPreviewCtrl preview;
    preview.SetNotifyWindow(log.target.GetSafeHwnd());
    ASSERT_TRUE(preview.OpenFile((dir / "tone.wav").string()));
    // Opening has sent its own update; it is dropped so that the check below sees just what Play
    // sends.
    log.bits.clear();

    ASSERT_TRUE(preview.Play());
    EXPECT_EQ(preview.GetMediaStatus(), MO_STATUS_PLAYING);
    EXPECT_TRUE(preview.Animation()->IsPlaying());
    EXPECT_TRUE(preview.PlayTimerActive());
    EXPECT_EQ(log.bits, std::vector<unsigned>{0x60});

    // The sound ends: the timer sees it and stops the animation.
    sound.player->playing = false;
    // Nothing calls the preview when the fake player falls silent, so its timer has to notice. The
    // timer then ends itself, and the animation goes back to its first frame.
    ASSERT_TRUE(test::pumpUntil([&] { return !preview.PlayTimerActive(); }));
    EXPECT_FALSE(preview.Animation()->IsPlaying());
    EXPECT_EQ(preview.Animation()->Frame(), 0);

    // Opening another file while the sound plays stops it first.
    ASSERT_TRUE(preview.Play());
    // Stops have been counted since the start of the test, so the check asks for an increase and
    // not for a fixed number.
    const int stopsBefore = sound.player->stops;
    ASSERT_TRUE(preview.OpenFile((dir / "pic.png").string()));
    EXPECT_GT(sound.player->stops, stopsBefore);
    EXPECT_FALSE(sound.player->playing);
    EXPECT_FALSE(preview.Animation()->isVisible());
    EXPECT_FALSE(preview.PlayTimerActive());
}

TEST_F(PreviewTest, TheImageWindowNeverEnlargesAndShowsOnAClick)
{
    fmtest::WriteImage(dir / "small.png", 100, 50);
    fmtest::WriteImage(dir / "large.png", 1200, 600);
    CPreviewCtrl preview;
    preview.resize(154, 117);
    CFMImageWnd window(preview);
    ASSERT_TRUE(window.CreateHidden(QRect(0, 0, 800, 700)));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.size(), CFMImageWnd::kInitialSize);
    preview.SetImageWindow(&window);
    preview.show();

    ASSERT_TRUE(preview.OpenFile((dir / "small.png").string()));
    const Rect client{0, 0, 600, 500};
    // An image that fits keeps its size: (600 - 100) / 2 = 250 and (500 - 50) / 2 = 225. The 1200
    // x 600 one is scaled by the smaller ratio, 600 / 1200 = 0.5, to 600 x 300, which leaves 100
    // rows above and below.
    EXPECT_EQ(window.ImageRectFor(client), (Rect{250, 225, 350, 275})) << "natural size, centred";
    ASSERT_TRUE(preview.OpenFile((dir / "large.png").string()));
    EXPECT_EQ(window.ImageRectFor(client), (Rect{0, 100, 600, 400})) << "reduced, proportions kept";

    // A click on the still image shows the window; it then presents the media.
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(70, 60));
    ASSERT_TRUE(window.isVisible());
    // The presenter is a number made from the address of the window or pane that shows the media,
    // so comparing addresses tells which of them has it.
    EXPECT_EQ(preview.Presenter(), reinterpret_cast<uintptr_t>(&window));
    ui::SaveScreenshot(window, "PvFM-image-window");
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(test::PixelAt(shot, 5, 5), CFMImageWnd::kBackground);
    EXPECT_NE(test::PixelAt(shot, window.width() / 2, window.height() / 2), CFMImageWnd::kBackground);

    // Closing hides it for the next click; the pane presents again.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.HasWindow());
    EXPECT_EQ(preview.Presenter(), reinterpret_cast<uintptr_t>(&preview));
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_TRUE(window.isVisible());
    // Closing has only hidden the window, so it is destroyed here, while the preview it was built
    // with still exists.
    window.DestroyWindow();
}

// Both rules act while the user types: the ninth character does not go in, and a quote is dropped
// without ending the input, so the letters after it still count.
TEST_F(PreviewTest, APasswordTakesEightCharactersAndNoQuote)
{
    struct Case {
        const char* what;
        QString typed;
        std::string password;
    } cases[] = {
        {"eight of nine", "123456789", "12345678"},
        {"a quote is refused", "ab\"cd", "abcd"},
        {"a short one", "0000", "0000"},
    };
    for (const Case& c : cases) {
        CPasswordDlg dialog;
        // DoModal does not return until the dialog closes, so the typing is set up first.
        test::WhenModalOpens([&](QWidget* window) {
            auto* edit = window->findChild<QLineEdit*>(QStringLiteral("ctl_%1").arg(IDC_PASSWORD));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << "what is typed stays hidden";
            QTest::keyClicks(edit, c.typed);
            if (c.typed == "123456789") {
                std::string why;
                EXPECT_TRUE(test::LaidOutCleanly(*window, &why)) << why;
                ui::SaveScreenshot(*window, "PvFM-folder-password");
            }
            QTest::keyClick(edit, Qt::Key_Return);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK) << c.what;
        EXPECT_EQ(dialog.GetPassword(), c.password) << c.what;
    }
}

} // namespace
