// Name collisions: the question runs on the GUI thread while the transfer's
// worker waits, each answer as the user gives it, and the rename flow.
#include "PvFM/FMFileOSRDlg.h"
#include "PvFM/FmIds.h"
#include "PvFM/tests/FmTestSupport.h"

#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Controls are found by the object name "ctl_" plus the decimal id, at any depth below the window.
// The result is null when no child has that name or when the child is not a T, so a wrong type
// looks the same as a missing control.
template <class T>
T* Control(QWidget* window, unsigned id)
{
    return window->findChild<T*>(QStringLiteral("ctl_%1").arg(id));
}

// The click goes through Qt's mouse events, so a disabled button does not react. The ASSERT leaves
// only this helper: the calling test goes on after a missing button.
void Click(QWidget* window, unsigned id)
{
    auto* button = Control<QPushButton>(window, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The old text is deleted and the new one sent key by key, so the edit's own refusal of characters
// and its length limit act as they do for a user. What the edit holds afterwards may therefore be
// shorter than `text`.
void TypeName(QWidget* window, const QString& text)
{
    auto* edit = Control<QPlainTextEdit>(window, fmid::IDC_RENAME_EDIT);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QString EditText(QWidget* window)
{
    auto* edit = Control<QPlainTextEdit>(window, fmid::IDC_RENAME_EDIT);
    return edit ? edit->toPlainText() : QString();
}

class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With both names on disk, "pic.jpg" collides and the first free proposal is "pic(2).jpg".
        // The tests below rely on these two files.
        test::TempDir::writeFile(dir / "pic.jpg", "old");
        test::TempDir::writeFile(dir / "pic(1).jpg", "old");
    }

    // Asks on a worker thread, as a transfer does, while this thread runs the GUI.
    int AskFromWorker(CFMFileOSRDlg& dlg, FmSide side)
    {
        // `result` can be a plain int because it is written before `done` is set and read only
        // after the join.
        std::atomic<bool> done{false};
        int result = -1;
        std::thread worker([&] {
            result = dlg.AskOverwrite(side);
            done = true;
        });
        // The worker waits for a dialog that this thread has to run, so joining without pumping
        // first would block both.
        const bool finished = test::pumpUntil([&] { return done.load(); }, std::chrono::seconds(20));
        worker.join();
        // An ASSERT cannot stand here, since it returns nothing and this method returns an int.
        EXPECT_TRUE(finished);
        return result;
    }

    fmtest::Environment env;
    test::TempDir dir;
};

TEST_F(CollisionTest, EachAnswerIsTheWorkersResult)
{
    struct Case {
        const char* what;
        unsigned button; // 0: Escape
        int result;
    } cases[] = {
        {"overwrite", fmid::IDC_OVERWRITE, FM_OSR_OVERWRITE},
        {"overwrite all", fmid::IDC_OVERWRITE_ALL, FM_OSR_OVERWRITE_ALL},
        {"skip", fmid::IDC_SKIP, FM_OSR_SKIP},
        {"skip all", fmid::IDC_SKIP_ALL, FM_OSR_SKIP_ALL},
        {"cancel", IDCANCEL, FM_OSR_CANCEL},
        {"escape cancels", 0, FM_OSR_CANCEL},
    };
    // One dialog object serves all cases. "overwrite all" and "skip all" must not answer for the
    // cases after them: each case still expects the question and its own result.
    CFMFileOSRDlg dlg;
    for (const Case& c : cases) {
        dlg.SetTransferInfo(dir.path().string(), "pic.jpg", CFMFileOSRDlg::kPcBudget);
        // The handler is set before the question is asked, because AskFromWorker returns only once
        // the question is answered.
        test::WhenModalOpens([&](QWidget* window) {
            EXPECT_EQ(Control<QLabel>(window, fmid::IDC_COLLISION_NAME)->text(), "pic.jpg");
            if (c.button == fmid::IDC_OVERWRITE) {
                std::string why;
                EXPECT_TRUE(test::LaidOutCleanly(*window, &why)) << why;
                ui::SaveScreenshot(*window, "PvFM-name-collision");
            }
            if (c.button)
                Click(window, c.button);
            else
                QTest::keyClick(window, Qt::Key_Escape);
        });
        EXPECT_EQ(AskFromWorker(dlg, FmSide::Pc), c.result) << c.what;
    }
    // A free name asks nothing.
    dlg.SetTransferInfo(dir.path().string(), "new.jpg", CFMFileOSRDlg::kPcBudget);
    // Asked directly on the GUI thread: no dialog opens for a free name, so there is nothing to
    // wait for.
    EXPECT_EQ(dlg.AskOverwrite(FmSide::Pc), FM_OSR_NO_COLLISION);
}

TEST_F(CollisionTest, RenameProposesAFreeNameAndKeepsTheExtension)
{
    CFMFileOSRDlg dlg;
    dlg.SetTransferInfo(dir.path().string(), "pic.jpg", CFMFileOSRDlg::kPcBudget);
    std::vector<std::string> shown;
    // The handlers nest as the dialogs do. Each one is registered before the click that opens its
    // dialog, because that click comes back only when the rename dialog has closed.
    test::WhenModalOpens([&](QWidget* collision) {
        // First rename: cancelled, back to the question.
        fmtest::WhenModalOpensOver(collision, [&](QWidget* rename) {
            shown.push_back(EditText(rename).toStdString());
            QTest::keyClick(rename, Qt::Key_Escape);
        });
        Click(collision, fmid::IDC_RENAME);
        // Checked after the first rename was escaped: cancelling it must neither answer the
        // question nor close it.
        ASSERT_TRUE(collision->isVisible()) << "the question stays open";
        // Second: a taken name is told and asked again, then an empty one, then a free one.
        fmtest::WhenModalOpensOver(collision, [&](QWidget* rename) {
            shown.push_back(EditText(rename).toStdString());
            ui::SaveScreenshot(*rename, "PvFM-rename");
            std::string why;
            EXPECT_TRUE(test::LaidOutCleanly(*rename, &why)) << why;
            // The edit holds only the base, so "pic" stands for "pic.jpg", which exists. A box
            // tells this and a new rename dialog opens, which the next handler picks up.
            TypeName(rename, "pic");
            Click(rename, IDOK);
            fmtest::WhenModalOpensOver(collision, [&](QWidget* again) {
                TypeName(again, "   ");
                Click(again, IDOK);
                ASSERT_TRUE(again->isVisible()) << "an empty name keeps the dialog open";
                // The typed ".JPG" counts as part of the base. The file's own extension is still
                // added, which gives "new.JPG.jpg" below.
                TypeName(again, "new.JPG");
                // Return is sent to the edit itself: it must confirm the dialog instead of putting
                // a line break into the name.
                QTest::keyClick(Control<QPlainTextEdit>(again, fmid::IDC_RENAME_EDIT), Qt::Key_Return);
            });
        });
        Click(collision, fmid::IDC_RENAME);
    });
    EXPECT_EQ(AskFromWorker(dlg, FmSide::Pc), FM_OSR_RENAME);
    // Both proposals are the same because the cancelled rename left the file's name as it was.
    EXPECT_EQ(shown, (std::vector<std::string>{"pic(2)", "pic(2)"})) << "pic.jpg and pic(1).jpg are taken";
    EXPECT_EQ(dlg.GetCandidateName(), "new.JPG.jpg");
    // The order matters: the taken "pic" is told first, the name of blanks second.
    EXPECT_EQ(env.Boxes(), (std::vector<std::string>{fmtest::Text(textid::IDS_FM_NAME_EXISTS),
                                                     fmtest::Text(textid::IDS_FM_NO_NAME)}));
}

TEST_F(CollisionTest, ThePhoneSideComparesWholeNamesAndCountsNamesWrittenInTheRun)
{
    CFMFileOSRDlg dlg;
    // "song.mmf" only begins a listed name and is free, while "ring.mmf" equals "Ring.MMF" apart
    // from case and is taken.
    dlg.SetPhoneNames({"song.mmf.bak", "Ring.MMF"});
    struct Case {
        const char* name;
        bool taken;
    } cases[] = {{"song.mmf", false}, {"ring.mmf", true}, {"RING.mmf", true}, {"ring", false}};
    for (const Case& c : cases)
        EXPECT_EQ(dlg.TargetExists(c.name, FmSide::Phone), c.taken) << c.name;
    // The name is in no phone listing here, and it differs in case from the one asked for next, so
    // the match rests on the written names alone.
    dlg.AddWrittenName("a.jpg");
    dlg.SetTransferInfo("/Pictures", "A.JPG", 32);
    EXPECT_TRUE(dlg.TargetNameExists(FmSide::Phone)) << "written earlier in the same run";
}

TEST_F(CollisionTest, TheRenameDialogRefusesNamesThatLeaveTheFolderOrBreakARequest)
{
    CFMRenameDlg rename;
    rename.SetName("x.mmf");
    rename.SetLimit(20);
    test::WhenModalOpens([&](QWidget* window) {
        EXPECT_EQ(EditText(window), "x");
        TypeName(window, "a/b\"c");
        EXPECT_EQ(EditText(window), "abc") << "the edit refuses the characters";
        TypeName(window, "..");
        // ".." passes the edit, unlike the slash and the quote, and is refused only at OK, with
        // the one box expected below.
        Click(window, IDOK);
        ASSERT_TRUE(window->isVisible());
        // Of the 26 letters the first 20 stay. The limit covers the base alone: the name returned
        // is 20 bytes plus ".mmf".
        TypeName(window, "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(EditText(window), "abcdefghijklmnopqrst") << "the budget";
        Click(window, IDOK);
    });
    ASSERT_EQ(rename.DoModal(), IDOK);
    EXPECT_EQ(rename.GetName(), "abcdefghijklmnopqrst.mmf");
    EXPECT_EQ(env.Boxes(), std::vector<std::string>{fmtest::Text(textid::IDS_FM_BAD_NAME)});
}

} // namespace
