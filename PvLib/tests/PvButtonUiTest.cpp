// The system's buttons: their looks sampled from renders, the default button,
// tooltips on scaled delays, skins with masks and a skinned radio group.
#include "PvLib/PvButtonEx.h"
#include "PvLib/PvDialog.h"
#include "PvLib/SkinButton.h"

#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleIds.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace sample;

// The three colours differ from one another, so a single sampled pixel tells which background the
// button chose.
constexpr QColor kHot(10, 200, 30);
constexpr QColor kNormal(200, 10, 30);
constexpr QColor kFocus(30, 10, 200);

// A window holding one button drawn in the classic look (no visual style).
struct ButtonWindow {
    // Theming is switched off on the shared helper, not on this button, so the setting reaches
    // beyond this window until the destructor puts it back.
    ButtonWindow()
    {
        CThemeHelper::Shared().SetAppThemed(false);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&other);
        layout->addWidget(&button);
        button.setText("Send");
        button.SetColor(CPvButton::BTNST_COLOR_BK_IN, kHot);
        button.SetColor(CPvButton::BTNST_COLOR_BK_OUT, kNormal);
        button.SetColor(CPvButton::BTNST_COLOR_BK_FOCUS, kFocus);
        button.resize(90, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Turns theming on again without regard to what it was before. As a destructor it also runs
    // when a failed ASSERT leaves the test early.
    ~ButtonWindow() { CThemeHelper::Shared().SetAppThemed(true); }

    // Sends the enter event straight to the button, so the result does not depend on where the
    // real pointer is. sendEvent returns after the event is handled, and a caller can check the
    // hot state at once.
    void Enter()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&button, &enter);
    }
    QImage Render() { return button.grab().toImage(); }

    // The window is declared before the buttons and is therefore destroyed after them. The layout
    // makes the buttons its children, and a QWidget deletes the children it still has, which would
    // be wrong for members that are not on the heap.
    QWidget window;
    QPushButton other{"Other"};
    CPvButtonEx button;
};

TEST(PvButtonTest, BackgroundsFollowHotFocusedAndNormalInTheClassicLook)
{
    ButtonWindow w;
    // Three pixels down in the middle column misses both the edge at row 0 and the caption around
    // the centre.
    const QPoint inside(w.button.width() / 2, 3);
    EXPECT_EQ(test::PixelAt(w.Render(), inside.x(), inside.y()), kNormal) << "normal";

    w.button.setFocus();
    EXPECT_EQ(test::PixelAt(w.Render(), inside.x(), inside.y()), kFocus) << "focused";

    // The button still has the focus from the step before, so finding kHot below also shows that
    // hot outranks focused.
    w.button.SetAlwaysTrack(true);
    w.Enter();
    ASSERT_TRUE(w.button.IsHot());
    const QImage hot = w.Render();
    EXPECT_EQ(test::PixelAt(hot, inside.x(), inside.y()), kHot) << "hot";
    // A hot flat button shows a raised rectangle: highlight top-left, shadow bottom-right.
    EXPECT_EQ(test::PixelAt(hot, 0, 0), ui::GetSysColor(ui::SysColor::ButtonHighlight));
    EXPECT_EQ(test::PixelAt(hot, w.button.width() - 1, w.button.height() - 1), ui::GetSysColor(ui::SysColor::ButtonShadow));

    // Pressed by code, without a mouse event. The same two corners are sampled again and must have
    // swapped their colours.
    w.button.setDown(true);
    const QImage pressed = w.Render();
    EXPECT_EQ(test::PixelAt(pressed, 0, 0), ui::GetSysColor(ui::SysColor::ButtonShadow)) << "sunken when pressed";
    EXPECT_EQ(test::PixelAt(pressed, w.button.width() - 1, w.button.height() - 1),
              ui::GetSysColor(ui::SysColor::ButtonHighlight));
    w.button.setDown(false);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w.button, &leave);
    EXPECT_FALSE(w.button.IsHot());
    // The button is entered again before it is disabled; otherwise the last check could pass just
    // because the pointer had left.
    w.Enter();
    w.button.setEnabled(false);
    EXPECT_FALSE(w.button.IsHot()) << "a disabled button is never hot";
}

TEST(PvButtonTest, ADisabledCaptionIsEmbossedAndAFlatButtonWithoutHotHasNoBorder)
{
    ButtonWindow w;
    // Moves the focus away from the button, which would otherwise be painted in kFocus instead of
    // kNormal.
    w.other.setFocus();
    QFont sharp = w.button.font();
    sharp.setStyleStrategy(QFont::NoAntialias); // whole pixels in the caption's two colours
    w.button.setFont(sharp);
    const QImage flat = w.Render();
    EXPECT_EQ(test::PixelAt(flat, 0, 0), kNormal) << "no border while not hot";
    w.button.setEnabled(false);
    const QImage disabled = w.Render();
    // The whole image is searched because the place of the glyphs depends on the font. A border
    // would use the same two colours, but this button is not hot and has none, so a match comes
    // from the caption.
    bool highlight = false, shadow = false;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x) {
            const QColor c = disabled.pixelColor(x, y);
            highlight |= c == ui::GetSysColor(ui::SysColor::ButtonHighlight);
            shadow |= c == ui::GetSysColor(ui::SysColor::ButtonShadow);
        }
    EXPECT_TRUE(highlight && shadow) << "the caption in highlight and shadow";
}

TEST(PvButtonTest, TheDefaultButtonDrawsTheDefaultedStyleAndTheDefaultCanMove)
{
    test::SampleLibrary library;
    CThemeHelper::Shared().SetAppThemed(true);
    struct Dialog : CPvDialog {
        Dialog() : CPvDialog(IDD_QUESTION, nullptr, true) {}
    } dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The cast gives null for a control of another class, so the assertion below checks the type
    // of both buttons as well as their presence.
    auto* ok = dynamic_cast<CPvButtonEx*>(dialog.GetDlgItem(IDOK));
    auto* cancel = dynamic_cast<CPvButtonEx*>(dialog.GetDlgItem(IDCANCEL));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->ThemeState(), PBS_DEFAULTED);
    EXPECT_EQ(cancel->ThemeState(), PBS_NORMAL);
    // Kept from the time when OK was the default, to be compared with its look after the default
    // has moved to Cancel.
    const QImage okDefault = ok->grab().toImage();

    cancel->setFocus(); // a push button that takes the focus becomes the default
    QCoreApplication::processEvents();
    EXPECT_EQ(cancel->ThemeState(), PBS_DEFAULTED);
    EXPECT_EQ(ok->ThemeState(), PBS_NORMAL);
    EXPECT_NE(ok->grab().toImage(), okDefault) << "the look changes with the default";

    ok->setEnabled(false);
    EXPECT_EQ(ok->ThemeState(), PBS_DISABLED);
    // Cancel is still the enabled default button here, so the state of 0 can only come from
    // switching the visual styles off.
    CThemeHelper::Shared().SetAppThemed(false);
    EXPECT_EQ(cancel->ThemeState(), 0) << "without visual styles the button draws itself";
    CThemeHelper::Shared().SetAppThemed(true);
}

TEST(PvButtonTest, TheTooltipShowsAfterTheInitialDelayAndPopsAfterTheAutoPopDelay)
{
    // Delays run at a tenth of their length from here on. The scale is static and outlives this
    // test's objects, hence the reset to 100 at the end.
    ui::CToolTipCtrl::SetTimeScalePercent(10);
    ButtonWindow w;
    w.button.SetTooltipText("Send the message now");
    ui::CToolTipCtrl* tip = w.button.ToolTip();
    ASSERT_NE(tip, nullptr);
    // The control reports the unscaled delays, 300 and 500, although the waits below last a tenth
    // of that.
    EXPECT_EQ(tip->GetDelayTime(ui::CToolTipCtrl::TTDT_INITIAL), 300);
    EXPECT_EQ(tip->GetDelayTime(ui::CToolTipCtrl::TTDT_AUTOPOP), 500);
    w.Enter();
    EXPECT_FALSE(tip->IsShown()) << "not at once";
    const auto entered = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::pumpUntil([&] { return tip->IsShown(); }, std::chrono::seconds(2)));
    // The initial delay of 300 ms at 10 percent is 30 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - entered, std::chrono::milliseconds(30));
    ASSERT_TRUE(test::pumpUntil([&] { return !tip->IsShown(); }, std::chrono::seconds(2)));
    // Measured from the entry, not from the showing: 30 ms until the tip appears plus 500 ms at 10
    // percent, 50 ms, makes 80.
    EXPECT_GE(std::chrono::steady_clock::now() - entered, std::chrono::milliseconds(80));

    w.button.ActivateTooltip(false);
    w.Enter();
    // An active tip would be visible from about 30 ms to 80 ms after the entry, so looking at 60
    // ms would catch it.
    test::pumpFor(std::chrono::milliseconds(60));
    EXPECT_FALSE(tip->IsShown()) << "an inactive tip stays hidden";
    ui::CToolTipCtrl::SetTimeScalePercent(100);
}

TEST(PvButtonTest, ImagesLoadByIdOrSayWhyNot)
{
    CPvButton button;
    EXPECT_EQ(button.SetBitmaps(1, ui::kMagenta, 2, ui::kMagenta), CPvButton::BTNST_OK);
    EXPECT_EQ(button.SetBitmaps(64000, ui::kMagenta), CPvButton::BTNST_INVALIDRESOURCE);
    // The first image exists and the second does not: one bad id is enough to make the call fail.
    EXPECT_EQ(button.SetBitmaps(1, ui::kMagenta, 64000, ui::kMagenta), CPvButton::BTNST_INVALIDRESOURCE);
    EXPECT_EQ(button.SetIcon(2363), CPvButton::BTNST_OK);
    EXPECT_EQ(button.SetIcon(64000), CPvButton::BTNST_INVALIDRESOURCE);
    // An id of 0 stands for no second image and is not reported as a missing resource. The last
    // argument asks for the resize checked below.
    EXPECT_EQ(button.SetBitmaps(2316, ui::kMagenta, 0, QColor(), true), CPvButton::BTNST_OK);
    EXPECT_EQ(button.size(), QSize(48, 13)) << "resized to the bitmap";
    EXPECT_EQ(CPvButton::GetVersionI(), 34);
    EXPECT_STREQ(CPvButton::GetVersionC(), "3.4");
    // The derived class has its own version number, which hides the 34 of its base.
    EXPECT_EQ(CPvButtonEx::GetVersionI(), 10);
}

TEST(PvButtonTest, ImageAndCaptionArePlacedByAlignmentAndShiftWhenPressed)
{
    const QRect client(0, 0, 100, 30);
    const QSize image(16, 16);
    // The expected numbers follow from a 16 by 16 image in a 100 by 30 client. Centred it stands
    // at x = (100 - 16) / 2 = 42 and y = (30 - 16) / 2 = 7. Beside a caption it keeps 4 pixels
    // from the side, so the caption starts at 4 + 16 = 20, or the image at 100 - 16 - 4 = 80 on
    // the right. Above a caption it starts at 3 and the caption at 3 + 16 = 19. Shifting adds 1 to
    // both coordinates, as in 5, 8 and 21, 1.
    const struct {
        int align;
        bool caption;
        bool shifted;
        QRect image;
        // The caption's left and top are compared, not its right and bottom.
        int captionLeft, captionTop;
    } cases[] = {
        {CPvButton::ST_ALIGN_HORIZ, true, false, QRect(4, 7, 16, 16), 20, 0},
        {CPvButton::ST_ALIGN_HORIZ, false, false, QRect(42, 7, 16, 16), 0, 0},
        {CPvButton::ST_ALIGN_VERT, true, false, QRect(42, 3, 16, 16), 0, 19},
        {CPvButton::ST_ALIGN_VERT, false, false, QRect(42, 7, 16, 16), 0, 0},
        {CPvButton::ST_ALIGN_HORIZ_RIGHT, true, false, QRect(80, 7, 16, 16), 4, 0},
        {CPvButton::ST_ALIGN_HORIZ, true, true, QRect(5, 8, 16, 16), 21, 1},
    };
    for (const auto& c : cases) {
        const auto place = CPvButton::Place(client, image, c.caption, c.align, c.shifted);
        EXPECT_EQ(place.image, c.image) << c.align << c.caption << c.shifted;
        EXPECT_EQ(place.caption.left(), c.captionLeft) << c.align << c.caption << c.shifted;
        EXPECT_EQ(place.caption.top(), c.captionTop) << c.align << c.caption << c.shifted;
    }
}

TEST(PvButtonTest, AButtonOpensOnlyWebAndMailAddresses)
{
    std::vector<QString> opened;
    // The replacement records the address and launches nothing. It holds a reference to the local
    // vector, so the previous opener has to be put back before the test returns.
    auto previous = ui::SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url.toString());
        return true;
    });
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://velmora.example/support", true},
        {"http://velmora.example", true},
        {"mailto:help@velmora.example", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        // A new button and an emptied list for each address keep one case from affecting the next.
        CPvButton button;
        button.SetURL(c.address);
        // click() runs its handlers before it returns, so the count can be checked without pumping
        // events.
        button.click();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.address;
    }
    ui::SetUrlOpener(previous);
}

TEST(PvButtonTest, AMenuButtonShowsItsMenuBelowItselfAndSendsTheChosenCommandToItsOwner)
{
    test::SampleLibrary library;
    ButtonWindow w;
    std::vector<WPARAM> commands;
    // Stands in for the owner window and keeps the WM_COMMAND parameters, ignoring other messages.
    // The vector is declared first and so outlives the lambda that refers to it.
    CFunctionTarget owner([&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return LRESULT(0);
    });
    w.button.SetMenu(60500, owner.GetSafeHwnd());
    QPoint shownAt;
    bool pressedWhileOpen = false;
    // click() does not return while the menu is open, so a timer has to work the menu from inside
    // that wait. The function looks for a popup and tries again after 5 ms if there is none. It
    // holds a shared pointer to itself, which keeps it alive between tries; setting it to null at
    // the end breaks that circle.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(5, *poll);
            return;
        }
        shownAt = menu->pos();
        // Has to be sampled while the menu is still open; the expectations are checked after
        // click() has returned.
        pressedWhileOpen = test::PixelAt(w.Render(), 0, 0) == ui::GetSysColor(ui::SysColor::ButtonShadow);
        menu->actions().value(0)->trigger(); // Reload
        // Triggering an action from code does not hide the menu, and click() would go on waiting
        // without this.
        menu->close();
        *poll = nullptr;
    };
    // Queued before the click, since nothing after click() runs until the menu is gone.
    QTimer::singleShot(0, *poll);
    w.button.click();
    EXPECT_EQ(shownAt, w.button.mapToGlobal(w.button.rect().bottomLeft()));
    EXPECT_TRUE(pressedWhileOpen) << "drawn pressed while its menu is open";
    // The wait allows for a command that reaches the owner only after click() has returned.
    ASSERT_TRUE(test::pumpUntil([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, (std::vector<WPARAM>{40961}));
}

TEST(PvButtonTest, InCheckBoxModeAClickTogglesAndTheCheckedButtonLooksPressed)
{
    test::SampleLibrary library;
    CThemeHelper::Shared().SetAppThemed(false);
    struct Dialog : ui::CDialog {
        Dialog() : CDialog(IDD_CONTACT) {}
        CPvButton favourite;
        BOOL OnInitDialog() override
        {
            // The member takes the place of the template's control under the same id, which is why
            // IsDlgButtonChecked finds it below. This happens before the base class's
            // initialisation runs.
            SubclassDlgItem(IDC_FAVOURITE, favourite);
            return CDialog::OnInitDialog();
        }
    } dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.favourite.isCheckable()) << "it stands in for a check box";
    EXPECT_EQ(dialog.favourite.GetCheck(), 0);
    QTest::mouseClick(&dialog.favourite, Qt::LeftButton);
    EXPECT_EQ(dialog.favourite.GetCheck(), 1);
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_FAVOURITE), 1);
    // The sunken look is read from the edge at (0, 0), so the border is switched on before the
    // picture is taken.
    dialog.favourite.SetBorder(true);
    const QImage checked = dialog.favourite.grab().toImage();
    EXPECT_EQ(test::PixelAt(checked, 0, 0), ui::GetSysColor(ui::SysColor::ButtonShadow)) << "sunken while checked";
    CThemeHelper::Shared().SetAppThemed(true);
}

TEST(PvButtonTest, ASkinMaskGivesTheButtonItsShapeAndAtOwnSizeItsSize)
{
    CSkinButton skin;
    skin.SetSkin(9002, 9003, 0, 0, 0, 9001, CSkinButton::AtOwnSize);
    EXPECT_EQ(skin.size(), QSize(24, 20));
    // The shape leaves 2 pixels free on each side of the 24 by 20 button: 24 - 4 = 20 wide and 20
    // - 4 = 16 high.
    EXPECT_EQ(skin.Region().boundingRect(), QRect(2, 2, 20, 16));
    EXPECT_TRUE(skin.Region().contains(QPoint(12, 10)));
    // This point lies inside the bounding rectangle checked above, so its absence shows that the
    // region follows the curve.
    EXPECT_FALSE(skin.Region().contains(QPoint(2, 2))) << "the ellipse's corner is outside";
    // Qt neither paints a widget outside its mask nor gives it mouse events there, so the region
    // also decides where the button can be clicked.
    EXPECT_EQ(skin.mask(), skin.Region());

    CSkinButton stretched;
    stretched.resize(60, 30);
    stretched.SetSkin(9002, 0, 0, 0, 0, 9001, CSkinButton::Stretched, 0, -3);
    EXPECT_EQ(stretched.size(), QSize(60, 30)) << "only at own size does the mask set the size";
    CSkinButton clamped;
    clamped.SetSkin(9002, 0, 0, 0, 0, 0, 7);
    // Twice the 24 by 20 seen above in both directions. With an image of that size, the pixel at
    // (30, 30) lies beyond the first copy and is covered only if the drawing repeats it.
    clamped.resize(48, 40);
    clamped.show();
    const QImage tiled = clamped.grab().toImage();
    EXPECT_EQ(test::PixelAt(tiled, 30, 30), QColor(0x3d, 0x46, 0xa8)) << "mode 7 is clamped to tiled";
}

TEST(PvButtonTest, CheckingOneSkinnedRadioUnchecksTheOthersOfItsGroup)
{
    test::SampleLibrary library;
    struct Dialog : ui::CDialog {
        Dialog() : CDialog(IDD_CONTACT) {}
        CSkinButton pc, phone, sim;
        BOOL OnInitDialog() override
        {
            SubclassDlgItem(IDC_PC, pc);
            SubclassDlgItem(IDC_PHONE, phone);
            SubclassDlgItem(IDC_SIM, sim);
            for (CSkinButton* b : {&pc, &phone, &sim})
                b->SetSkin(9002, 9003, 0, 0, 0, 0, CSkinButton::Stretched);
            return CDialog::OnInitDialog();
        }
    } dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The test does not set the kind; the button takes it from the radio button it replaced.
    EXPECT_EQ(dialog.pc.GetKind(), CSkinButton::RadioButton);
    QTest::mouseClick(&dialog.phone, Qt::LeftButton);
    EXPECT_EQ(dialog.phone.GetCheck(), 1);
    // Checked by code this time, since the others of the group must be cleared without a click as
    // well.
    dialog.sim.SetCheck(1);
    EXPECT_EQ(dialog.sim.GetCheck(), 1);
    EXPECT_EQ(dialog.phone.GetCheck(), 0);
    EXPECT_EQ(dialog.pc.GetCheck(), 0);
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_PC), IDC_SIM);
    QTest::mouseClick(&dialog.sim, Qt::LeftButton);
    EXPECT_EQ(dialog.sim.GetCheck(), 1) << "a radio button stays checked when clicked again";

    CSkinButton push;
    // A button that replaced no control is a push button, and SetCheck leaves its state at 0.
    push.SetCheck(1);
    EXPECT_EQ(push.GetCheck(), 0) << "a push button is never checked";
}

// The images the library carries: each loads at the size it was drawn for;
// the sheet of them all is one of the screenshots to look at.
TEST(PvButtonTest, EveryImageTheLibraryCarriesLoadsAtItsSize)
{
    const struct {
        UINT id;
        QSize size;
    } bitmaps[] = {{1, {16, 16}},    {2, {16, 16}},    {2304, {16, 16}}, {2305, {16, 16}}, {2306, {16, 16}},
                   {2307, {16, 16}}, {2308, {16, 16}}, {2309, {16, 16}}, {2310, {16, 16}}, {2312, {16, 16}},
                   {2313, {16, 16}}, {2314, {16, 16}}, {2316, {48, 13}}};
    const UINT icons[] = {1793, 2352, 2362, 2363, 2364, 2367, 2369};
    QWidget sheet;
    QPalette face = sheet.palette();
    face.setColor(QPalette::Window, CPvDialog::kFace);
    sheet.setPalette(face);
    sheet.setAutoFillBackground(true);
    int x = 8;
    for (const auto& b : bitmaps) {
        const QPixmap pixmap = ui::LoadBitmap(b.id);
        ASSERT_FALSE(pixmap.isNull()) << b.id;
        EXPECT_EQ(pixmap.size(), b.size) << b.id;
        auto* label = new QLabel(&sheet);
        // The magenta becomes transparent, so the sheet shows the images on the dialog's face
        // colour.
        label->setPixmap(ui::WithTransparentColor(pixmap, ui::kMagenta));
        label->setGeometry(x, 8, b.size.width(), b.size.height());
        // Columns are at least 40 apart: a 16 pixel image needs 24 and gets 40, while the 48 pixel
        // one needs 56 and gets it.
        x += std::max(40, b.size.width() + 8);
    }
    // Twelve steps of 40 and one of 56 after the margin of 8 make the sheet 544 wide. The seven
    // icons need 8 + 7 * 40 = 288 and fit, and their row ends at 40 + 32 = 72, leaving 8 below.
    sheet.setFixedSize(x, 80);
    x = 8;
    for (UINT id : icons) {
        const QIcon icon = ui::LoadIcon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        auto* label = new QLabel(&sheet);
        label->setPixmap(icon.pixmap(32, 32));
        label->setGeometry(x, 40, 32, 32);
        x += 40;
    }
    ui::SaveScreenshot(sheet, "PvLib-images");
}

} // namespace
