// The PC side: which files may go to the phone, the list's columns, and its
// commands on a real folder with the desktop's trash in the test's own folder.
#include "PvFM/FmIds.h"
#include "PvFM/PreviewCtrl.h"
#include "PvFM/ShellListCtrl.h"
#include "PvFM/tests/FmTestSupport.h"

#include "Resources/TextIds.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(PcPaneTest, WhichFilesMayGoToThePhone)
{
    test::TempDir dir;
    test::TempDir::writeFile(dir / "plain.jpg", "x");
    test::TempDir::writeFile(dir / "readonly.jpg", "x");
    ::chmod((dir / "readonly.jpg").c_str(), 0444);
    // Mode 0 does not stop root from reading, so the table expects this file to pass when the
    // tests run as root.
    test::TempDir::writeFile(dir / "unreadable.jpg", "x");
    ::chmod((dir / "unreadable.jpg").c_str(), 0);
    fs::create_directory(dir / "folder");
    // Links count as what they lead to: the one to a file passes, those to a folder or to nothing
    // do not.
    fs::create_symlink(dir / "plain.jpg", dir / "link.jpg");
    fs::create_directory_symlink(dir / "folder", dir / "linkdir");
    fs::create_symlink(dir / "missing.jpg", dir / "dangling.jpg");
    ::mkfifo((dir / "fifo.jpg").c_str(), 0644);
    struct Case {
        const char* name;
        bool passes;
    } cases[] = {
        {"plain.jpg", true},    {"readonly.jpg", true}, {"unreadable.jpg", ::geteuid() == 0},
        {"folder", false},      {"link.jpg", true},     {"linkdir", false},
        {"dangling.jpg", false}, {"fifo.jpg", false},   {"missing.jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesUploadRule(dir / c.name), c.passes) << c.name;
    // Opening a pipe to read it would block until somebody writes, so the size must come without
    // an open.
    EXPECT_EQ(PcFileSize(dir / "fifo.jpg"), 0u) << "never opened";

    // The expected text is the whole kilobytes plus one: 1023 bytes give 1KB, exactly 1024 already
    // 2KB, and 10241 give 11KB.
    struct Size {
        uint64_t bytes;
        const char* text;
    } sizes[] = {{0, "1KB"}, {1023, "1KB"}, {1024, "2KB"}, {10 * 1024 + 1, "11KB"}};
    for (const Size& s : sizes)
        EXPECT_EQ(PcSizeText(s.bytes), s.text) << s.bytes;
}

// Sets up the tree and the list as the dialog's PC side uses them: the tree chooses the folder,
// the list shows it and sends its messages to `notify`, which records them for the tests.
class PcListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root);
        test::TempDir::writeFile(root / "a.jpg", std::string(1500, 'a'));
        test::TempDir::writeFile(root / "b.mmf", "mmf");
        fs::create_directory(root / "sub");
        // Tree and list each need to know the other, and all links are made before the first
        // folder is opened, so that opening it already fills the list.
        treeWnd.Tree().AssociateList(&listWnd.List());
        list().AssociateTree(&treeWnd.Tree());
        list().SetNotifyWindow(notify.GetSafeHwnd());
        list().SetPreview(&preview);
        listWnd.resize(500, 300);
        // The list has to be shown with a real size, since the tests click at the rectangles of
        // its rows.
        listWnd.show();
        // A failed ASSERT in SetUp skips the test body, so no test runs on an empty list.
        ASSERT_TRUE(treeWnd.Tree().TunnelToPath(root.string()));
    }

    CShellListCtrl& list() { return listWnd.List(); }
    // Looked up by name each time, as row numbers change when the list is refreshed. -1 means the
    // name is not shown.
    int Row(const char* name)
    {
        const auto found = list().findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : list().indexOfTopLevelItem(found.first());
    }
    // Sorted here, so the tests do not depend on the order in which the list shows its rows.
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < list().topLevelItemCount(); ++i)
            names << list().topLevelItem(i)->text(0);
        names.sort();
        return names;
    }
    // Replaces the selection without clicks. Each name must be in the list, as the row found is
    // used at once.
    void Select(std::initializer_list<const char*> names)
    {
        list().clearSelection();
        for (const char* name : names)
            list().topLevelItem(Row(name))->setSelected(true);
    }

    fmtest::Environment env;
    fmtest::FakeSound sound;
    test::TempDir dir{true};
    fs::path root = dir / "pc";
    // Declared before `notify` and the windows, so these are destroyed first and a late message
    // still finds both vectors alive.
    std::vector<std::pair<UINT, WPARAM>> messages;
    std::vector<std::string> previews;
    CFunctionTarget notify{[this](UINT message, WPARAM wParam, LPARAM lParam) {
        messages.push_back({message, wParam});
        // A wParam of 1 tells that the preview is to be cleared and carries no path. Otherwise
        // lParam points to the path, which is copied at once because the pointer may be good only
        // during the call.
        if (message == WM_FM_UPDATEPREVIEW && wParam != 1 && lParam)
            previews.push_back(reinterpret_cast<const char*>(lParam));
        return LRESULT(0);
    }};
    CPreviewCtrl preview;
    CExplorerTreeWnd treeWnd;
    CExplorerListWnd listWnd;
};

TEST_F(PcListTest, TheListShowsTheFolderAndGivesItsUploadSelection)
{
    EXPECT_EQ(Names(), (QStringList{"a.jpg", "b.mmf", "sub"}));
    // 1500 bytes are one whole kilobyte plus the added one. A folder shows no size.
    EXPECT_EQ(list().topLevelItem(Row("a.jpg"))->text(CShellListCtrl::COL_SIZE), "2KB");
    EXPECT_EQ(list().topLevelItem(Row("sub"))->text(CShellListCtrl::COL_SIZE), "");
    std::string folder;
    ASSERT_TRUE(list().GetCurrentFolder(folder));
    EXPECT_EQ(folder, root.string());

    Select({"a.jpg", "sub", "b.mmf"});
    const auto selection = list().UploadSelection();
    ASSERT_EQ(selection.size(), 2u) << "the folder is no upload";
    EXPECT_EQ(selection[0].name, (root / "a.jpg").string());
    EXPECT_EQ(selection[0].size, 1500u);

    // A click previews the file; Up and Down move the preview along the list.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualItemRect(list().topLevelItem(Row("a.jpg"))).center());
    QTest::keyClick(list().viewport(), Qt::Key_Down);
    // The click and the key each send a preview, so the last two entries are the clicked file and
    // the row now current.
    ASSERT_GE(previews.size(), 2u);
    EXPECT_EQ(previews[previews.size() - 2], (root / "a.jpg").string());
    EXPECT_EQ(previews.back(), list().PathOf(list().indexOfTopLevelItem(list().currentItem())));
}

TEST_F(PcListTest, MenuItemsAreGrayedByWhatIsSelectedAndHit)
{
    using C = CShellListCtrl;
    struct Case {
        const char* what;
        std::initializer_list<const char*> selected;
        const char* hit;
        bool clipboard;
        std::vector<UINT> enabled;
    } cases[] = {
        {"nothing", {}, nullptr, false, {C::ID_NEW_FOLDER, C::ID_REFRESH}},
        {"a file hit", {"a.jpg"}, "a.jpg", false,
         {C::ID_CUT, C::ID_COPY, C::ID_DELETE, C::ID_RENAME, C::ID_PROPERTIES, C::ID_REFRESH}},
        {"a folder only", {"sub"}, "sub", false, {C::ID_PROPERTIES, C::ID_REFRESH}},
        {"something to paste", {}, nullptr, true, {C::ID_NEW_FOLDER, C::ID_PASTE, C::ID_REFRESH}},
    };
    const UINT all[] = {C::ID_NEW_FOLDER, C::ID_CUT, C::ID_COPY, C::ID_PASTE, C::ID_DELETE,
                        C::ID_RENAME, C::ID_PROPERTIES, C::ID_REFRESH};
    for (const Case& c : cases) {
        // A real copy fills the clipboard. This case stands last because nothing empties the
        // clipboard again, and Paste would then be enabled in the cases after it.
        if (c.clipboard) {
            Select({"b.mmf"});
            list().RunCommand(C::ID_COPY, Row("b.mmf"));
        }
        // Also drops the selection that the copy above needed.
        Select(c.selected);
        // -1 stands for a click on the empty area, where New Folder is offered.
        const int hit = c.hit ? Row(c.hit) : -1;
        // Every command is checked, so those not named in the case must be disabled, not merely
        // left out.
        for (UINT command : all) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), command) != c.enabled.end();
            EXPECT_EQ(list().CommandEnabled(command, hit), expected) << c.what << ": " << command;
        }
    }
}

TEST_F(PcListTest, CutAndPasteMoveTheFilesOnce)
{
    Select({"a.jpg"});
    list().RunCommand(CShellListCtrl::ID_CUT, Row("a.jpg"));
    ASSERT_EQ(list().ClipboardState(), CShellListCtrl::CLIP_MOVE);
    // Paste goes into the folder shown at that moment, so the tree moves there between cut and
    // paste.
    ASSERT_TRUE(treeWnd.Tree().TunnelToPath((root / "sub").string()));
    list().RunCommand(CShellListCtrl::ID_PASTE, -1);
    EXPECT_TRUE(fs::exists(root / "sub" / "a.jpg"));
    EXPECT_FALSE(fs::exists(root / "a.jpg"));
    EXPECT_EQ(Names(), QStringList{"a.jpg"}) << "the list refreshed";
    // The clipboard stays; a second paste finds nothing to move.
    list().RunCommand(CShellListCtrl::ID_PASTE, -1);
    EXPECT_EQ(Names(), QStringList{"a.jpg"});

    // A copy into a folder that holds the name gets a free one; nothing is overwritten.
    test::TempDir::writeFile(root / "sub" / "b.mmf", "other");
    ASSERT_TRUE(treeWnd.Tree().TunnelToPath(root.string()));
    Select({"b.mmf"});
    list().RunCommand(CShellListCtrl::ID_COPY, Row("b.mmf"));
    ASSERT_TRUE(treeWnd.Tree().TunnelToPath((root / "sub").string()));
    list().RunCommand(CShellListCtrl::ID_PASTE, -1);
    // The contents tell the two files apart: "other" was there before and stays, while the copy
    // arrives as "b(1).mmf".
    EXPECT_EQ(test::TempDir::readFile(root / "sub" / "b.mmf"), "other");
    EXPECT_EQ(test::TempDir::readFile(root / "sub" / "b(1).mmf"), "mmf");
}

TEST_F(PcListTest, NewFoldersTakeTheFirstFreeNumber)
{
    const std::string stem = fmtest::Text(textid::IDS_FM_NEW_FOLDER);
    // The plain name and number 1 are taken, so 2 is next. The number follows the stem directly,
    // without the parentheses that file names get.
    fs::create_directory(root / stem);
    fs::create_directory(root / (stem + "1"));
    list().RunCommand(CShellListCtrl::ID_NEW_FOLDER, -1);
    EXPECT_TRUE(fs::is_directory(root / (stem + "2")));
    EXPECT_GE(Row((stem + "2").c_str()), 0);
}

TEST_F(PcListTest, DeleteClearsThePreviewAndGoesToTheTrash)
{
    // Drops what SetUp caused, so the first message left is the first one of the delete.
    messages.clear();
    Select({"a.jpg", "sub"});
    list().RunCommand(CShellListCtrl::ID_DELETE, Row("a.jpg"));
    ASSERT_FALSE(messages.empty());
    // The order is what counts: the preview has to give up the file before it is moved away.
    EXPECT_EQ(messages.front(), std::make_pair(WM_FM_UPDATEPREVIEW, WPARAM(1))) << "the preview lets go first";
    EXPECT_FALSE(fs::exists(root / "a.jpg"));
    EXPECT_FALSE(fs::exists(root / "sub"));
    // Trashed files lie in "Trash/files" below the data folder, as the freedesktop layout has it.
    const fs::path trash = dir / "data" / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "a.jpg")) << "in the trash of the test's own data folder";
    EXPECT_TRUE(fs::is_directory(trash / "sub"));
    EXPECT_EQ(Names(), QStringList{"b.mmf"});
}

TEST_F(PcListTest, RenameRefusesNamesThatLeaveTheFolder)
{
    struct Case {
        const char* typed;
        const char* expected; // the file's name afterwards
        bool refused;
    } cases[] = {
        {"../escaped.jpg", "a.jpg", true},
        {"sub/inside.jpg", "a.jpg", true},
        {"..", "a.jpg", true},
        {"new name.jpg", "new name.jpg", false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count below belongs to this name alone.
        env.ClearBoxes();
        const int row = Row(fs::exists(root / "a.jpg") ? "a.jpg" : "new name.jpg");
        ASSERT_GE(row, 0);
        // Changing the item's text stands for the end of an edit in the list. The event loop then
        // runs briefly, so that work posted by the change is done before the checks.
        list().topLevelItem(row)->setText(CShellListCtrl::COL_NAME, c.typed);
        test::pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(env.Boxes().size(), c.refused ? 1u : 0u) << c.typed;
        EXPECT_TRUE(fs::exists(root / c.expected)) << c.typed;
        // After a refusal the row must go back to the old name, or the list would show a file that
        // does not exist.
        EXPECT_GE(Row(c.expected), 0) << c.typed << ": the list shows the name the folder holds";
    }
    // These are the places the refused names lead to. "sub" exists, so a plain rename to
    // "sub/inside.jpg" would have succeeded.
    EXPECT_FALSE(fs::exists(dir / "escaped.jpg"));
    EXPECT_FALSE(fs::exists(root / "sub" / "inside.jpg"));
}

} // namespace
