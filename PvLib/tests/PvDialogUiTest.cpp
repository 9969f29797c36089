// The dialog base: its frame, its header band, its standard buttons and its
// protocol with the main frame, against a fake frame on the message layer.
#include "PvLib/PvDialog.h"

#include "Platform/Ui/Idle.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleIds.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

using namespace sample;

// The main frame's side of the protocol: records what reaches it and answers
// the online query.
class FakeFrame {
public:
    // The handler captures this and the target's handle goes into a static of CPvDialog, so
    // dialogs created while this object lives talk to it.
    FakeFrame()
        : target([this](UINT message, WPARAM wParam, LPARAM lParam) {
              // The parameter is a pointer to the text, which is copied here while the message is
              // being handled. The raw pointer also lands in messages, where it serves for
              // comparison and not for reading.
              if (message == WM_SETSTATUSTEXT)
                  statusTexts.push_back(reinterpret_cast<const char*>(wParam));
              messages.push_back({message, wParam, lParam});
              // The flag is read when the query arrives, so a test has to set it before it creates
              // its dialog.
              return message == WM_GETONLINEFLAG ? LRESULT(online) : LRESULT(0);
          })
    {
        CPvDialog::SetMainFrame(target.GetSafeHwnd());
    }
    // Runs before the members are destroyed, so the static handle is cleared while the target
    // still exists.
    ~FakeFrame() { CPvDialog::SetMainFrame(NULL_HWND); }

    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Lets the tests compare a whole message, parameters included, in one expectation.
        bool operator==(const Message&) const = default;
    };
    bool online = false;
    std::vector<Message> messages;
    std::vector<std::string> statusTexts;
    // Declared last, so it is built after the vectors its handler fills and destroyed before them.
    CFunctionTarget target;
};

// A dialog that records what the base tells it.
class ContactDialog : public CPvDialog {
public:
    // With an icon id the dialog gets the header band; the other constructor passes a null pointer
    // and gets none. The frame test relies on this difference.
    ContactDialog() : CPvDialog(IDD_CONTACT, 2363) {}
    explicit ContactDialog(bool closeButton) : CPvDialog(IDD_QUESTION, nullptr, closeButton) {}
    bool onlineAtInit = false;
    std::vector<std::string> calls;
    using CPvDialog::m_buttons;

protected:
    BOOL OnInitDialog() override
    {
        // The base class runs first, so the flag copied next is the one it has settled on.
        CPvDialog::OnInitDialog();
        onlineAtInit = m_fOnline;
        return TRUE;
    }
    void Online() override { calls.push_back("Online"); }
    void Offline() override { calls.push_back("Offline"); }
};

TEST(PvDialogTest, RegistersWithTheFrameWhileItsWindowExists)
{
    test::SampleLibrary library;
    FakeFrame frame;
    frame.online = true;
    // Set to the opposite of the frame's answer, so a true at initialisation cannot come from the
    // static.
    CPvDialog::SetOnlineFlag(false);
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Converted to the base class before it becomes a number, because the frame is given a
    // CPvDialog pointer and the address of a derived object need not be the same.
    const auto self = reinterpret_cast<WPARAM>(static_cast<CPvDialog*>(&dialog));
    ASSERT_EQ(frame.messages.size(), 2u);
    EXPECT_EQ(frame.messages[0], (FakeFrame::Message{WM_DIALOGCREATED, self, 0}));
    EXPECT_EQ(frame.messages[1], (FakeFrame::Message{WM_GETONLINEFLAG, 0, 0}));
    EXPECT_TRUE(dialog.onlineAtInit) << "the frame's answer, not the static, decides";
    // Closes the window while the dialog object still lives: the notice belongs to the window's
    // end, and it carries the same pointer as the one at creation.
    dialog.DestroyWindow();
    ASSERT_EQ(frame.messages.size(), 3u);
    EXPECT_EQ(frame.messages[2], (FakeFrame::Message{WM_DIALOGDESTROYED, self, 0}));
}

TEST(PvDialogTest, WithoutAFrameTheDialogStartsFromTheStaticOnlineFlag)
{
    test::SampleLibrary library;
    CPvDialog::SetMainFrame(NULL_HWND);
    CPvDialog::SetOnlineFlag(true);
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.onlineAtInit);
    // The flag is static and would otherwise carry over into the dialogs of later tests.
    CPvDialog::SetOnlineFlag(false);
}

TEST(PvDialogTest, OnlineAndOfflineFollowTheFramesMessages)
{
    test::SampleLibrary library;
    FakeFrame frame;
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.IsOnline());
    // Sent from the dialog's own thread, the message is handled before SendMessage returns, so the
    // state can be read at once.
    EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_ONLINE, 0, 0), 0);
    EXPECT_TRUE(dialog.IsOnline());
    // From the frame's connect thread, as the frame sends it.
    std::thread frameThread([&] { SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0); });
    // SendMessage from another thread waits until this thread has handled the message. Events must
    // therefore be pumped before the join; joining first would leave both threads waiting for each
    // other.
    ASSERT_TRUE(test::pumpUntil([&] { return dialog.calls.size() == 2; }));
    frameThread.join();
    EXPECT_FALSE(dialog.IsOnline());
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"Online", "Offline"}));
}

TEST(PvDialogTest, AReloadNoticeClosesTheDialogOnlyWhenItAsksTo)
{
    test::SampleLibrary library;
    FakeFrame frame;
    ContactDialog dialog;
    bool openAfterKeep = false;
    // DoModal blocks, so the steps are queued beforehand and run inside its loop. The second timer
    // starts after the first notice, which gives a close the chance to take effect before
    // visibility is read.
    QTimer::singleShot(0, [&] {
        SendMessage(dialog.GetSafeHwnd(), WM_POPUPRELOADDLG, 0, 0);
        QTimer::singleShot(0, [&] {
            openAfterKeep = dialog.isVisible();
            // A parameter of 1 asks for the close; it ends the modal loop, and DoModal then
            // returns IDCANCEL.
            SendMessage(dialog.GetSafeHwnd(), WM_POPUPRELOADDLG, 1, 0);
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterKeep) << "a notice with 0 keeps the dialog";
}

TEST(PvDialogTest, DescriptionLinesStopAtThreeAndAtTheFirstEmptyOne)
{
    // The empty line ends the description, it is not skipped: "A\n\nC" loses its C, and a leading
    // line break leaves nothing at all. A trailing break adds no empty line.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\nB\nC\nD", {"A", "B", "C"}},
        {"A\n\nC", {"A"}},
        {"One line", {"One line"}},
        {"A\nB\n", {"A", "B"}},
        {"\nB", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPvDialog::DescriptionLines(c.text), c.lines) << c.text;

    // Right- and bottom-aligned, the last line lowest, ending at y = 62.
    const std::vector<QRect> rects = CPvDialog::DescriptionRects({14, 14, 16}, 120, 389, 62);
    ASSERT_EQ(rects.size(), 3u);
    // The rectangles are stacked upwards from the bottom: 62 - 16 = 46, then 46 - 14 = 32, then 32
    // - 14 = 18. QRect's corner points are inclusive, so a right limit of 389 and a bottom of 62
    // appear as 388 and 61.
    EXPECT_EQ(rects[2], QRect(QPoint(120, 46), QPoint(388, 61)));
    EXPECT_EQ(rects[1], QRect(QPoint(120, 32), QPoint(388, 45)));
    EXPECT_EQ(rects[0], QRect(QPoint(120, 18), QPoint(388, 31)));
}

// Rows of the header band between x0 and x1 that hold dark (text) pixels.
std::vector<int> InkRows(const QImage& image, int x0, int x1, int y0, int y1)
{
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test::PixelAt(image, x, y).lightness() < 100) {
                // Leaving the row at its first dark pixel lists it once. The rows come out in
                // ascending order, so front and back are the top and bottom of the text.
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST(PvDialogTest, TheFrameIsDrawnInItsColours)
{
    test::SampleLibrary library;
    for (bool header : {true, false}) {
        std::unique_ptr<ContactDialog> dialog = header ? std::make_unique<ContactDialog>() : std::make_unique<ContactDialog>(true);
        ASSERT_TRUE(dialog->Create());
        const QImage image = ui::GrabImage(*dialog);
        const int w = dialog->width(), h = dialog->height();
        // The 4 pixels at the sides and bottom hold the four nested edges sampled below. The
        // header adds 66 - 30 = 36 at the top.
        EXPECT_EQ(dialog->contentsMargins(), header ? QMargins(4, 66, 4, 4) : QMargins(4, 30, 4, 4));
        // The outer two edges start in the window's corner, at 0 and 1. The inner two are sampled
        // at rows 16 and 17, since they begin under the title band.
        const struct {
            int x, y;
            QColor colour;
            const char* what;
        } points[] = {
            {0, 0, CPvDialog::kOuterLight, "outer edge, top left"},
            {w - 1, h - 1, CPvDialog::kOuterDark, "outer edge, bottom right"},
            {1, 1, Qt::white, "second edge, top left"},
            {w - 2, h - 2, CPvDialog::kBand, "second edge, bottom right"},
            {w / 2, 8, CPvDialog::kBand, "title band"},
            {2, 16, CPvDialog::kBand, "inner edge, top left"},
            {3, 17, CPvDialog::kOuterDark, "innermost edge, top left"},
            {w - 4, h - 4, CPvDialog::kOuterLight, "innermost edge, bottom right"},
            {5, 20, CPvDialog::kFace, "the band below the title"},
            {w - 6, h - 6, CPvDialog::kFace, "the client area"},
        };
        for (const auto& p : points)
            EXPECT_EQ(test::PixelAt(image, p.x, p.y), p.colour) << p.what << (header ? " with header" : " without");
        ui::SaveScreenshot(*dialog, header ? "PvLib-dialog-with-header" : "PvLib-dialog-without-header");
    }
}

TEST(PvDialogTest, TheHeaderShowsThreeDescriptionLinesEndingAboveTheSeparator)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const QImage image = ui::GrabImage(dialog);
    QFont bold = dialog.font();
    bold.setBold(true);
    // The title is drawn in bold, so it has to be measured in bold to find where the descriptions
    // may begin.
    const int left = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 57;
    // The scan goes on to row 69, past the limit of 62, so text running out of the band would be
    // found.
    const std::vector<int> rows = InkRows(image, left, dialog.width() - 11, 18, 70);
    // Stops the test here, because front() and back() must not be called on an empty vector.
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.back(), 62) << "nothing below the band's bottom";
    EXPECT_GT(rows.back(), 62 - QFontMetrics(dialog.font()).height()) << "the last line sits on the bottom";
    // With a line height of 14, for example, the lowest ink has to be in rows 49 to 61 and the
    // highest at row 34 or above, which two lines could not reach.
    EXPECT_LE(rows.front(), 62 - 2 * QFontMetrics(dialog.font()).height()) << "three lines high";
    // The header icon is drawn at (11, 26).
    EXPECT_NE(test::PixelAt(image, 11 + 13, 26 + 13), CPvDialog::kFace);
}

TEST(PvDialogTest, ALongerTranslationWidensTheDialogInsteadOfCuttingItsHeaderOrControls)
{
    test::SampleLibrary library(test::SampleLanguage::German);
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(dialog, &why)) << why;
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(dialog.font());
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle());
    // The limits are those of the header test: descriptions begin 57 pixels after the end of the
    // bold title and stop 11 short of the right edge. fromStdString decodes UTF-8, so an umlaut is
    // measured as one letter.
    for (const std::string& line : CPvDialog::DescriptionLines(
             "Geben Sie den Namen und die Rufnummern des Kontakts ein.\nWählen Sie den Speicherort.\nDie Telefonnummer darf höchstens 40 Ziffern haben."))
        EXPECT_LE(titleWidth + 57 + metrics.horizontalAdvance(QString::fromStdString(line)), dialog.width() - 11) << line;
    ui::SaveScreenshot(dialog, "PvLib-dialog-with-header-German");
}

TEST(PvDialogTest, TheCloseButtonClosesOnlyWhenReleasedOverIt)
{
    test::SampleLibrary library;
    ContactDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint close = dialog.CloseButtonRect().center();
    // The button is 16 wide and starts 19 from the right, so 3 pixels stay free beside it, as many
    // as above it.
    EXPECT_EQ(dialog.CloseButtonRect(), QRect(dialog.width() - 19, 3, 16, 13));

    // From elsewhere first: a move to where the pointer already is moves nothing.
    QTest::mouseMove(&dialog, QPoint(dialog.width() / 3, 8));
    QTest::mouseMove(&dialog, close);
    EXPECT_EQ(dialog.CloseState(), BS_HOT);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, close);
    EXPECT_EQ(dialog.CloseState(), BS_PRESSED);
    EXPECT_TRUE(dialog.ClosePressed());
    // Still in the title band but off the button, so the release differs from a click in its
    // position alone.
    const QPoint away(dialog.width() / 2, 8);
    QTest::mouseMove(&dialog, away);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, away);
    // The close is posted and not done at once, so the queue gets time to deliver one before the
    // dialog is found still visible.
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(dialog.isVisible()) << "released elsewhere: no close";
    EXPECT_EQ(dialog.CloseState(), BS_NORMAL);
    EXPECT_FALSE(dialog.ClosePressed());

    // No mouse move comes first this time; the press has to find the button from its own position.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, close);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, close);
    ASSERT_TRUE(test::pumpUntil([&] { return !dialog.isVisible(); })) << "the posted WM_CLOSE cancels the dialog";
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST(PvDialogTest, WithoutTheCloseButtonItsPlaceDragsLikeTheRest)
{
    test::SampleLibrary library;
    ContactDialog dialog(false);
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = ui::GrabImage(dialog);
    // The rectangle is still reported without a button, which gives the test the place to probe.
    const QPoint close = dialog.CloseButtonRect().center();
    EXPECT_EQ(test::PixelAt(image, close.x(), close.y()), CPvDialog::kBand) << "no button drawn";
    QTest::mousePress(&dialog, Qt::LeftButton, {}, close);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, close);
    test::pumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(dialog.ClosePressed());
    EXPECT_EQ(dialog.CloseState(), BS_NORMAL);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PvDialogTest, StandardButtonsAreTheSystemsButtonsWithTheirTextsAndImages)
{
    test::SampleLibrary library;
    {
        ContactDialog dialog;
        ASSERT_TRUE(dialog.Create());
        auto* ok = dynamic_cast<CPvButtonEx*>(dialog.GetDlgItem(IDOK));
        auto* cancel = dynamic_cast<CPvButtonEx*>(dialog.GetDlgItem(IDCANCEL));
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(cancel->text(), "Cancel");
        // Hot and focused share one colour in the dialogs, while the normal background has its
        // own.
        EXPECT_EQ(ok->GetColor(CPvButton::BTNST_COLOR_BK_IN), CPvDialog::kButtonHot);
        EXPECT_EQ(ok->GetColor(CPvButton::BTNST_COLOR_BK_FOCUS), CPvDialog::kButtonHot);
        EXPECT_EQ(ok->GetColor(CPvButton::BTNST_COLOR_BK_OUT), CPvDialog::kButtonNormal);
        EXPECT_TRUE(ok->isDefault());
    }
    {
        class Wizard : public CPvDialog {
        public:
            Wizard() : CPvDialog(IDD_WIZARD, nullptr, true) {}
        } wizard;
        ASSERT_TRUE(wizard.Create());
        // The first entry alone names std::pair; it fixes the list's type, and the other two are
        // converted to it.
        for (auto [id, text] : {std::pair{ID_WIZBACK, "< Back"}, {ID_WIZNEXT, "Next >"}, {ID_WIZFINISH, "Finish"}}) {
            auto* button = dynamic_cast<CPvButtonEx*>(wizard.GetDlgItem(id));
            ASSERT_TRUE(button) << id;
            EXPECT_EQ(button->text().toStdString(), text);
        }
        ui::SaveScreenshot(wizard, "PvLib-dialog-wizard-buttons");
    }
}

TEST(PvDialogTest, StatusTextsAndMessageBoxesGoWhereTheyBelong)
{
    test::SampleLibrary library;
    std::vector<std::pair<std::string, std::string>> boxes;
    // Answers in place of a real box, which would wait for a user. It refers to the local list, so
    // the previous handler is restored before the test ends.
    auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, UINT) {
        boxes.push_back({text, caption});
        return IDYES;
    });
    {
        // The inner scope ends the frame before the last dialog is made, which leaves that dialog
        // without a main frame.
        FakeFrame frame;
        ContactDialog dialog;
        ASSERT_TRUE(dialog.Create());
        dialog.StatusMessage("Reading the phonebook");
        // The overload for ids looks the text up before sending, so the frame receives "Cancel"
        // and not a number.
        dialog.StatusMessage(textid::IDS_BUTTON_CANCEL);
        EXPECT_EQ(frame.statusTexts, (std::vector<std::string>{"Reading the phonebook", "Cancel"}));
        EXPECT_EQ(dialog.MessageBox("Delete it?", MB_YESNO), IDYES);
        // The box has just an OK button and yet IDYES comes back, which shows that the handler's
        // answer is passed through unchanged.
        EXPECT_EQ(dialog.MessageBox(sample::IDS_PHONE, MB_OK), IDYES);
        dialog.DestroyWindow();
    }
    ContactDialog alone;
    alone.StatusMessage("nobody listens"); // no frame: nothing happens
    SetMessageBoxHandler(previous);
    // Neither call gave a caption, so the one recorded for both comes from the dialog class.
    EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{{"Delete it?", "Velmora Quillon"},
                                                                        {"Phone", "Velmora Quillon"}}));
}

} // namespace
