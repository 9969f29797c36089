// The phone side of the file manager: the type table, the folder paths for
// both separators, then the tree and the list against the simulated handset
// through the whole phone library.
#include "PvLib/PasswordDlg.h"
#include "PvFM/FileTypes.h"
#include "PvFM/FmIds.h"
#include "PvFM/MobileListCtrl.h"
#include "PvFM/MobileTreeCtrl.h"
#include "PvFM/tests/FmTestSupport.h"

#include "Platform/Ui/tests/SampleSupport.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/tests/OnlinePhone.h"
#include "tools/handset/FileSystem.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

// A code has two names, one to show and one to compare with a file extension. They differ where
// several codes share an extension: 107, 108 and 110 all match GIF, and 300 to 302 all match MMF.
// Codes without a name, such as 114, -1 and 999, give an empty string for both.
TEST(FileTypesTest, NamesAndMatchNamesByCode)
{
    struct Case {
        int code;
        const char* display;
        const char* match;
    } cases[] = {
        {0, "All", "*"},          {101, "BMP", "BMP"},   {102, "ICN", "ICN"},       {103, "PICN", "PICN"},
        {104, "AICN", "AICN"},    {105, "PAICN", "PAICN"}, {106, "JPG", "JPG"},     {107, "GIF87a", "GIF"},
        {108, "AGIF", "GIF"},     {109, "PNG", "PNG"},   {110, "GIF89a", "GIF"},    {111, "MBM", "MBM"},
        {112, "WBMP", "WBMP"},    {113, "TIFF_F", "TIF"}, {200, "AMR", "AMR"},      {300, "MA1", "MMF"},
        {301, "MA2", "MMF"},      {302, "MMF", "MMF"},   {303, "IMELODY", "IMY"},   {304, "MP3", "MP3"},
        {305, "AAC", "AAC"},      {306, "MID", "MID"},   {307, "WAV", "WAV"},       {400, "MP4", "MP4"},
        {114, "", ""},            {-1, "", ""},          {999, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileTypeName(c.code, false), c.display) << c.code;
        EXPECT_EQ(GetFileTypeName(c.code, true), c.match) << c.code;
    }
    EXPECT_EQ(FileTypesText({GSM_FILE_BMP, GSM_FILE_GIF87A}), "[BMP, GIF87a]");
    EXPECT_EQ(FileTypesText({}), "");
}

// The whole extension is compared, without regard to case. Two pairs go beyond equal names: a
// folder that takes JPG also takes bmp, because an upload turns a BMP into a JPEG, and one that
// takes MID also takes midi. The first does not work the other way round, so a BMP folder refuses
// jpg.
TEST(FileTypesTest, WhichExtensionsAFolderTakes)
{
    using T = std::vector<GSM_FILE_T>;
    struct Case {
        const char* what;
        T allowed;
        // Written without a dot. The empty string stands for a file without an extension:
        // GSM_FILE_ALL takes it, but the unknown code 999 must not, although its match name is
        // empty too and a plain comparison would call them equal.
        const char* extension;
        bool taken;
    } cases[] = {
        {"all takes anything", {GSM_FILE_ALL}, "xyz", true},
        {"all takes no extension", {GSM_FILE_ALL}, "", true},
        {"jpg by name", {GSM_FILE_JPG}, "jpg", true},
        {"case does not matter", {GSM_FILE_JPG}, "JpG", true},
        {"a BMP goes as a JPEG", {GSM_FILE_JPG}, "bmp", true},
        {"jpeg is not jpg", {GSM_FILE_JPG}, "jpeg", false},
        {"gif by its three codes", {GSM_FILE_AGIF}, "gif", true},
        {"tif for TIFF_F", {GSM_FILE_TIFF_F}, "TIF", true},
        {"mid and midi", {GSM_FILE_MID}, "midi", true},
        {"mid itself", {GSM_FILE_MID}, "MID", true},
        {"mmf for the melody codes", {GSM_FILE_MA2}, "mmf", true},
        {"another type", {GSM_FILE_PNG, GSM_FILE_MMF}, "wav", false},
        {"an unknown code takes nothing", {static_cast<GSM_FILE_T>(999)}, "", false},
        {"no types take nothing", {}, "jpg", false},
        {"bmp does not take jpg", {GSM_FILE_BMP}, "jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFileTypeAllowed(c.allowed, c.extension), c.taken) << c.what;
}

// The root is itself a component, named by the separator, and a trailing separator adds none. A
// path that does not start with the separator gives an empty result, so it cannot be mistaken for
// the root.
TEST(PhonePathTest, ComponentsAndParentsForBothSeparators)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitPhonePath("/", '/'), V{"/"});
    EXPECT_EQ(SplitPhonePath("/Pictures/Holiday", '/'), (V{"/", "Pictures", "Holiday"}));
    EXPECT_EQ(SplitPhonePath("/Pictures/", '/'), (V{"/", "Pictures"}));
    EXPECT_EQ(SplitPhonePath("\\Pictures\\Holiday", '\\'), (V{"\\", "Pictures", "Holiday"}));
    EXPECT_EQ(SplitPhonePath("Pictures", '/'), V{}) << "not from the root";

    struct Case {
        const char* path;
        char sep;
        const char* parent;
        const char* leaf;
    } cases[] = {
        {"/Pictures", '/', "/", "Pictures"},
        {"/Pictures/Holiday", '/', "/Pictures", "Holiday"},
        {"/Pictures//Holiday", '/', "/Pictures", "Holiday"},
        {"\\Music", '\\', "\\", "Music"},
        {"\\Music\\Old", '\\', "\\Music", "Old"},
    };
    for (const Case& c : cases) {
        std::string parent, leaf;
        // The parent of a folder directly below the root is the separator itself, not an empty
        // string. A doubled separator counts as one, so /Pictures//Holiday leaves no separator at
        // the end of the parent.
        SplitParentPath(c.path, c.sep, parent, leaf);
        EXPECT_EQ(parent, c.parent) << c.path;
        EXPECT_EQ(leaf, c.leaf) << c.path;
    }
}

TEST(PhonePathTest, TheTreeFindsFoldersByPathWithEitherSeparator)
{
    fmtest::Environment env;
    _CGSMBase::SetOnlineFlag(false);
    for (const char sep : {'/', '\\'}) {
        CMobileTreeCtrl tree;
        tree.FirstLoad();
        tree.SetSeparator(sep);
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), fmtest::Text(textid::IDS_FM_PHONE_ROOT));
        auto s = [sep](std::string path) {
            for (char& c : path)
                if (c == '/')
                    c = sep;
            return path;
        };
        // The offline root has no path yet: give it the separator as the phone would.
        GSM_DIRINFO folder;
        // InsertFolder finds the parent by its path, so without this /Pictures would have nothing
        // to go under. RecordOf hands out a read-only record, which is why the const is cast away.
        const_cast<FolderRecord&>(*tree.RecordOf(tree.topLevelItem(0))).info.path = s("/");
        // Parents come before their children, since a folder whose parent is not in the tree is
        // refused with null.
        for (const char* path : {"/Pictures", "/Music", "/Pictures/Holiday", "/Pictures/Work", "/Music/Old"}) {
            folder.path = s(path);
            ASSERT_NE(tree.InsertFolder(folder), nullptr) << path;
        }
        folder.path = s("/Missing/Child");
        EXPECT_EQ(tree.InsertFolder(folder), nullptr) << "no parent";

        struct Case {
            const char* path;
            const char* leaf; // null: not found
        } cases[] = {
            {"/", "Phone"},
            {"/Pictures", "Pictures"},
            {"/Music/Old", "Old"},
            {"/Pictures/Work", "Work"},
            {"/Pictures/Old", nullptr},
            {"/Other", nullptr},
            {"/Music/Old/Deeper", nullptr},
            {"", nullptr},
        };
        // The whole path has to match, not just its last part: there is an Old under Music, yet
        // /Pictures/Old is not found. A path that runs past an existing folder gives null and not
        // the nearest folder.
        for (const Case& c : cases) {
            QTreeWidgetItem* item = tree.FindItemByPath(s(c.path));
            if (c.leaf)
                ASSERT_TRUE(item && item->text(0) == c.leaf) << c.path << " with " << sep;
            else
                EXPECT_EQ(item, nullptr) << c.path << " with " << sep;
        }
        EXPECT_EQ(tree.FindItemByPath(s("/Pictures"))->childCount(), 2);
    }
}

class PhonePaneTest : public test::OnlinePhone {
protected:
    void SetUp() override
    {
        OnlinePhone::SetUp();
        fs = handset::FileSystemState::sample();
        // The file system commands must be in place before FirstLoad, because from then on the
        // tree and the list may read from the handset.
        handset().addFamily(handset::makeFileSystemFamily(fs));
        tree.SetList(&list);
        list.SetTree(&tree);
        list.SetNotifyWindow(buttons.GetSafeHwnd());
        tree.SetNotifyWindow(buttons.GetSafeHwnd());
        tree.FirstLoad();
        list.SetUpColumns();
        list.resize(400, 300);
        list.show();
    }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            names << list.topLevelItem(i)->text(0);
        names.sort();
        return names;
    }

    int Listings() const
    {
        int count = 0;
        // Searching backwards from position 0 can only match at the very start, so a request that
        // merely contains AT+FSDL= is not counted.
        for (const std::string& request : handset_->requests())
            if (request.rfind("AT+FSDL=", 0) == 0)
                ++count;
        return count;
    }

    fmtest::Environment env;
    std::shared_ptr<handset::FileSystemState> fs;
    std::vector<std::pair<UINT, WPARAM>> messages;
    // The lambda writes to messages, which is therefore declared before the target. Members are
    // destroyed in reverse order, so a late message from the list or the tree still finds both the
    // target and the vector.
    CFunctionTarget buttons{[this](UINT message, WPARAM wParam, LPARAM) {
        messages.push_back({message, wParam});
        return LRESULT(0);
    }};
    CMobileTreeCtrl tree;
    CMobileListCtrl list;
};

TEST_F(PhonePaneTest, FoldersOpenOneByOneAndListTheirFiles)
{
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0).toStdString(), fmtest::Text(textid::IDS_FM_PHONE_ROOT));
    EXPECT_EQ(root->childCount(), 0) << "nothing read before the root opens";
    root->setExpanded(true);
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_TRUE(tree.RecordOf(root)->childrenLoaded);

    ASSERT_TRUE(tree.SelectPath("/Pictures"));
    EXPECT_EQ(list.CurrentFolder()->info.path, "/Pictures");
    EXPECT_EQ(Names(), (QStringList{"Holiday", "logo.png", "sunset.jpg"}));
    EXPECT_TRUE(tree.IsFileTypeAllowed("JPG"));
    EXPECT_TRUE(tree.IsFileTypeAllowed("bmp"));
    EXPECT_FALSE(tree.IsFileTypeAllowed("mmf"));
    EXPECT_NE(std::find(messages.begin(), messages.end(), std::make_pair(WM_FM_UPDATEBTNSTATUS, WPARAM(0x16))),
              messages.end());

    // The columns: size, type name and the phone's date; the folder's own icon.
    const auto row = list.findItems("sunset.jpg", Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0]->text(CMobileListCtrl::COL_SIZE), "2000");
    EXPECT_EQ(row[0]->text(CMobileListCtrl::COL_TYPE), "JPG");
    EXPECT_EQ(row[0]->text(CMobileListCtrl::COL_DATE), "2006/03/04 10:20:30");
    for (const auto& entry : list.Entries())
        EXPECT_EQ(CMobileListCtrl::IconOf(entry), entry.kind == 1 ? FM_IMAGE_FOLDER : entry.fileType == 106 || entry.fileType == 109 ? FM_IMAGE_IMAGE_FILE : FM_IMAGE_OTHER_FILE);

    // The same folder again lists nothing anew.
    const int listings = Listings();
    // Without this the folder would still be the current item, and Qt reports no change when the
    // same item is set again. The count of listings would then stay equal without testing
    // anything.
    tree.setCurrentItem(nullptr);
    ASSERT_TRUE(tree.SelectPath("/Pictures"));
    EXPECT_EQ(Listings(), listings);

    // Selected files for a download: files only, in list order; sizes by whole name.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        list.topLevelItem(i)->setSelected(true);
    const auto files = list.SelectedFiles();
    ASSERT_EQ(files.size(), 2u);
    // Names are compared in full and without regard to case. Zero is also the answer for a name
    // that is not in the list.
    EXPECT_EQ(list.SizeOf("SUNSET.JPG"), 2000u);
    EXPECT_EQ(list.SizeOf("sunset"), 0u) << "a prefix is not the name";

    // A double click on a subfolder opens it in the tree.
    const auto holiday = list.findItems("Holiday", Qt::MatchExactly);
    ASSERT_EQ(holiday.size(), 1);
    const QRect at = list.visualItemRect(holiday[0]);
    // An item view accepts a double click only on the item that took the last press, so a single
    // click goes first.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(tree.SelectedFolder()->info.path, "/Pictures/Holiday");
    EXPECT_TRUE(list.Entries().empty());
}

// Cancel and a wrong password both end at the root, and of the two only the wrong password shows a
// message box. The last two rounds are the same and both ask, so a password that worked once is
// not remembered.
TEST_F(PhonePaneTest, ALockedFolderAsksItsPasswordEachTime)
{
    tree.topLevelItem(0)->setExpanded(true);
    struct Case {
        const char* what;
        const char* password; // null: Cancel
        std::vector<std::string> boxes;
        const char* selected;
    } cases[] = {
        {"cancel returns to the root", nullptr, {}, "/"},
        {"a wrong password is told", "9999", {fmtest::Text(textid::IDS_FM_WRONG_PASSWORD)}, "/"},
        {"the right one lists the folder", "1234", {}, "/Private"},
        {"and is asked again next time", "1234", {}, "/Private"},
    };
    for (const Case& c : cases) {
        env.ClearBoxes();
        bool asked = false;
        test::WhenModalOpens([&](QWidget* window) {
            asked = true;
            auto* edit = window->findChild<QLineEdit*>(QStringLiteral("ctl_%1").arg(IDC_PASSWORD));
            ASSERT_NE(edit, nullptr);
            if (!c.password) {
                QTest::keyClick(window, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(edit, c.password);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // Round three ends in /Private, so the selection must leave it before round four, or
        // selecting it again would be no change and no question would come.
        tree.setCurrentItem(tree.topLevelItem(0));
        // True means that the folder was found, not that it was opened: Cancel and the wrong
        // password pass here too. Where the tree ended up is checked below.
        ASSERT_TRUE(tree.SelectPath("/Private")) << c.what;
        test::pumpUntil([&] { return asked; });
        EXPECT_TRUE(asked) << c.what;
        EXPECT_EQ(env.Boxes(), c.boxes) << c.what;
        EXPECT_EQ(tree.SelectedFolder()->info.path, c.selected) << c.what;
        if (std::string(c.selected) == "/Private") {
            EXPECT_EQ(Names(), QStringList{"diary.txt"}) << c.what;
        }
    }
}

TEST_F(PhonePaneTest, AFolderGoneFromThePhoneListsItsParent)
{
    tree.topLevelItem(0)->setExpanded(true);
    ASSERT_TRUE(tree.SelectPath("/Music"));
    EXPECT_EQ(Names(), QStringList{"ring.mmf"});
    {
        // The handset answers from the same state, so it is changed under the mutex. The block
        // ends before RefreshList, which leaves the lock free for the requests that follow.
        std::lock_guard lock(fs->mutex);
        std::erase_if(fs->folders, [](const handset::PhoneFolder& f) { return f.path == "/Music"; });
        std::erase_if(fs->files, [](const handset::PhoneFile& f) { return f.path == "/Music/ring.mmf"; });
    }
    // The list still shows /Music and asks for it again. The move to the parent may take some
    // turns of the event loop, so the test pumps until it has happened.
    list.RefreshList();
    ASSERT_TRUE(test::pumpUntil([&] { return tree.SelectedFolder()->info.path == "/"; }));
    EXPECT_EQ(list.CurrentFolder()->info.path, "/");
}

TEST_F(PhonePaneTest, OfflineTheTreeHoldsOnlyItsRootAndTheListNothing)
{
    tree.topLevelItem(0)->setExpanded(true);
    ASSERT_TRUE(tree.SelectPath("/Pictures"));
    ASSERT_FALSE(list.Entries().empty());
    _CGSMBase::SetOnlineFlag(false);
    tree.ReloadTree();
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    // CurrentFolder returns a pointer into the tree's records, which would dangle after the reload
    // if it were kept.
    EXPECT_EQ(list.CurrentFolder(), nullptr) << "the list lets go of the old tree's record";
    EXPECT_EQ(list.topLevelItemCount(), 0);

    // While reloads are held (a transfer runs) the tree stays as it is.
    _CGSMBase::SetOnlineFlag(true);
    tree.HoldReloads(true);
    tree.ReloadTree();
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    tree.HoldReloads(false);
    tree.topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 4);
}

} // namespace
