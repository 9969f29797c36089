// The import progress window: its range and position messages, every way of
// ending it, and the two sender shells.
#include "PvDlg/IEWaitDlg.h"
#include "PvDlg/ImgToPhDlg.h"
#include "PvDlg/MelToPhDlg.h"

#include "PvDlg/tests/DlgSupport.h"
#include "PvLib/SkinProgress.h"
#include "Platform/Ui/Notify.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPointer>
#include <QTest>

namespace {

using dlgtest::Language;
using dlgtest::LanguageLibrary;

TEST(IEWaitDlgTest, PositionsBeforeAnyRangeMoveWithinTheInitialRange)
{
    LanguageLibrary library;
    CIEWaitDlg dialog;
    ASSERT_TRUE(dialog.Create());
    CSkinProgress* bar = dialog.Progress();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* what;
        LPARAM position;
        int shown;
    } cases[] = {
        {"the first record", 1, 1},
        {"within the range", 12, 12},
        {"past the initial upper bound", 35, CIEWaitDlg::kInitialUpper},
    };
    // The cases run in order on one bar. Since no range was set, 35 lies past the initial bound
    // and the bar stops at kInitialUpper, while 1 and 12 show as sent.
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_IEWAIT_SETPOS, 0, c.position), 0) << c.what;
        EXPECT_EQ(bar->GetPos(), c.shown) << c.what;
    }
    // A position past the end is held back by the bound and must not widen it.
    EXPECT_EQ(bar->GetUpper(), CIEWaitDlg::kInitialUpper);
}

TEST(IEWaitDlgTest, TheRangeMessageSetsTheUpperBoundWithStepOne)
{
    LanguageLibrary library;
    CIEWaitDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // The range has to come first: with the initial bound still in force, 125 would be held back
    // as 35 is in the test above.
    SendMessage(dialog.GetSafeHwnd(), WM_IEWAIT_SETRANGE, 0, 250);
    SendMessage(dialog.GetSafeHwnd(), WM_IEWAIT_SETPOS, 0, 125);
    EXPECT_EQ(dialog.Progress()->GetLower(), 0);
    EXPECT_EQ(dialog.Progress()->GetUpper(), 250);
    EXPECT_EQ(dialog.Progress()->GetStep(), 1);
    EXPECT_EQ(dialog.Progress()->GetPos(), 125);
    // The bar sits over the placeholder, as wide as it.
    const QWidget* anchor = dialog.GetDlgItem(pvdlg::IDC_IEWAIT_PROGRESS);
    EXPECT_EQ(dialog.Progress()->geometry(), anchor->geometry());
    // Without this, two empty rectangles would also count as equal.
    EXPECT_GT(anchor->width(), 100);
}

// Every way a caller ends the window releases the bar once; the sanitizer
// build sees a second release.
TEST(IEWaitDlgTest, EveryWayOfEndingTheWindowReleasesTheBarOnce)
{
    LanguageLibrary library;
    struct Case {
        const char* what;
        std::function<void(CIEWaitDlg&)> end;
        bool pumpBeforeDelete;
    } cases[] = {
        {"IDOK, then deleted at once", [](CIEWaitDlg& d) {
             SendMessage(d.GetSafeHwnd(), WM_COMMAND, ui::MakeCommandWParam(IDOK, ui::Notify::Clicked), 0);
         }, false},
        {"IDOK, deleted later", [](CIEWaitDlg& d) {
             SendMessage(d.GetSafeHwnd(), WM_COMMAND, ui::MakeCommandWParam(IDOK, ui::Notify::Clicked), 0);
         }, true},
        {"WM_DESTROY sent, then deleted", [](CIEWaitDlg& d) { SendMessage(d.GetSafeHwnd(), WM_DESTROY, 0, 0); }, false},
        {"WM_DESTROY sent, deleted later", [](CIEWaitDlg& d) { SendMessage(d.GetSafeHwnd(), WM_DESTROY, 0, 0); }, true},
        {"Finish, then deleted", [](CIEWaitDlg& d) { d.Finish(); }, false},
        {"only deleted", [](CIEWaitDlg&) {}, false},
    };
    // Each case gets a fresh dialog, moves the bar to its end, ends the window in its own way and
    // then deletes the dialog.
    for (const Case& c : cases) {
        auto dialog = std::make_unique<CIEWaitDlg>();
        ASSERT_TRUE(dialog->Create()) << c.what;
        // A QPointer turns null when its object is destroyed, so the bar's end can be checked even
        // after the dialog itself is gone.
        QPointer<CSkinProgress> bar = dialog->Progress();
        SendMessage(dialog->GetSafeHwnd(), WM_IEWAIT_SETRANGE, 0, 3);
        SendMessage(dialog->GetSafeHwnd(), WM_IEWAIT_SETPOS, 0, 3);
        c.end(*dialog);
        // The later cases let the event loop finish the ending first, so the bar must be gone
        // before the delete. The others go straight to the delete, with whatever the ending left
        // queued still waiting.
        if (c.pumpBeforeDelete) {
            EXPECT_TRUE(test::pumpUntil([&] { return !dialog->HasWindow(); })) << c.what;
            EXPECT_TRUE(bar.isNull()) << c.what;
            EXPECT_FALSE(dialog->isVisible()) << c.what;
        }
        // Where the window has already ended, this delete finds the bar released and must not
        // release it again.
        dialog.reset();
        EXPECT_TRUE(bar.isNull()) << c.what;
        // Runs what may still be queued for the deleted dialog, so that a late event shows up in
        // the case that caused it.
        test::pumpFor(std::chrono::milliseconds(5));
    }
}

TEST(IEWaitDlgTest, LooksRightInEachLanguage)
{
    std::unique_ptr<CIEWaitDlg> dialog;
    dlgtest::CheckLookInEachLanguage(
        "import-progress",
        [&](Language) {
            // The outer pointer owns the dialog and show only lends it out; the close function
            // deletes it before the next language begins.
            dialog = std::make_unique<CIEWaitDlg>();
            EXPECT_TRUE(dialog->Create());
            SendMessage(dialog->GetSafeHwnd(), WM_IEWAIT_SETRANGE, 0, 40);
            SendMessage(dialog->GetSafeHwnd(), WM_IEWAIT_SETPOS, 0, 17);
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

TEST(SenderShellsTest, TheMelodyShellKeepsTheChosenFileAndPlayDoesNothing)
{
    LanguageLibrary library;
    test::TempDir folder;
    const auto melody = folder / "tune.mmf";
    test::TempDir::writeFile(melody, "MMMD");
    CMelToPhDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetFilePath(), "");
    // The click must neither close the shell nor disturb it; the choice of a file below uses the
    // same dialog.
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_PLAY_MELODY), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    bool sawFilter = false;
    // Set up before the click, because the click does not return until the file dialog has closed.
    test::WhenModalOpens([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        sawFilter = files->nameFilters().contains("Melody files (*.mmf)");
        files->selectFile(QString::fromStdString(melody.string()));
        // QFileDialog::accept is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_SELECT_MELODY), Qt::LeftButton);
    // Also proves that the handler above ran and found a file dialog, since the flag starts out
    // false.
    EXPECT_TRUE(sawFilter);
    EXPECT_EQ(dialog.GetFilePath(), melody.string());
}

TEST(SenderShellsTest, LookRightInEachLanguage)
{
    std::unique_ptr<CPvDialog> dialog;
    for (const char* which : {"image-sender-shell", "melody-sender-shell"}) {
        dlgtest::CheckLookInEachLanguage(
            which,
            [&](Language) {
                // Compared as a std::string, since comparing two char pointers would compare
                // addresses and not the text.
                if (std::string(which) == "image-sender-shell")
                    dialog = std::make_unique<CImgToPhDlg>();
                else
                    dialog = std::make_unique<CMelToPhDlg>();
                EXPECT_TRUE(dialog->Create());
                return static_cast<QWidget*>(dialog.get());
            },
            [&] { dialog.reset(); });
    }
}

} // namespace
