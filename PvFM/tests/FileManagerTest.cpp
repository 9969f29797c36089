// The file manager as a user runs it: both panes filled against the simulated
// handset and a real PC folder, files copied down and up with the buttons.
#include "PvFM/FileManagerDlg.h"
#include "PvFM/FmIds.h"
#include "PvFM/tests/FmPhoneFixture.h"

#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/Settings.h"
#include "Resources/TextIds.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public fmtest::FmPhoneTest {
protected:
    void SetUp() override
    {
        // The base comes first: it brings the phone online and creates `pc`, into which the next
        // lines write.
        FmPhoneTest::SetUp();
        fmtest::WriteImage(pc / "beach.png", 120, 80);
        test::TempDir::writeFile(pc / "notes.txt", "notes");
        // Both settings are written before a test constructs its dialog. The empty shared folder
        // is what leaves the home button disabled.
        CSettings::Instance().SetString(CFileManagerDlg::kSection, "FMFolder", pc.string());
        CSettings::Instance().SetString(CFileManagerDlg::kSection, "ShareFolder", "");
        CPvDialog::SetOnlineFlag(true);
    }
    void TearDown() override
    {
        // The flag is static and outlives the test, so it is put back before the phone goes.
        CPvDialog::SetOnlineFlag(false);
        FmPhoneTest::TearDown();
    }

    // Selects by a real click, so the dialog reacts as it does for a user. The name must match one
    // row exactly. The click goes to the viewport, because item views take their mouse events
    // there and visualItemRect gives its coordinates.
    static void SelectRow(QTreeWidget& list, const QString& name)
    {
        const auto found = list.findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list.clearSelection();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(found[0]).center());
    }
};

TEST_F(FileManagerTest, FilesGoDownAndUpWithTheButtons)
{
    CFileManagerDlg dialog;
    // The steps run while DoModal below is still executing. The handler has to end the dialog
    // itself, or DoModal would not return.
    test::WhenModalOpens([&](QWidget*) {
        EXPECT_EQ(dialog.PcList().FolderShown(), pc.string()) << "the last folder";
        dialog.PhoneTree().topLevelItem(0)->setExpanded(true);
        ASSERT_TRUE(dialog.PhoneTree().SelectPath("/Pictures"));
        EXPECT_EQ(dialog.GetDlgItemText(fmid::IDC_PHONE_PATH), "/Pictures");
        EXPECT_EQ(dialog.GetDlgItemText(fmid::IDC_PHONE_TYPES), "[BMP, JPG, PNG]");
        EXPECT_FALSE(dialog.Button(fmid::IDC_BTN_UNLOCK).isEnabled());
        EXPECT_FALSE(dialog.Button(fmid::IDC_BTN_HOME).isEnabled()) << "no shared folder";
        // No phone file is selected yet; the button becomes enabled once "sunset.jpg" is clicked.
        EXPECT_FALSE(dialog.Button(fmid::IDC_BTN_DOWNLOAD).isEnabled());

        // The preview follows the PC list; both panes filled.
        SelectRow(dialog.PcList(), "beach.png");
        EXPECT_EQ(dialog.GetDlgItemText(fmid::IDC_PREVIEW_CAPTION), fmtest::Text(textid::IDS_FM_PREVIEW_CAPTION) + "beach.png");
        EXPECT_TRUE(dialog.Button(fmid::IDC_BTN_UPLOAD).isEnabled());
        SelectRow(dialog.PhoneList(), "sunset.jpg");
        EXPECT_TRUE(dialog.Button(fmid::IDC_BTN_DOWNLOAD).isEnabled());
        std::string why;
        EXPECT_TRUE(test::LaidOutCleanly(dialog, &why)) << why;
        ui::SaveScreenshot(dialog, "PvFM-file-manager");

        // Down: the PC list shows the new file afterwards.
        QTest::mouseClick(&dialog.Button(fmid::IDC_BTN_DOWNLOAD), Qt::LeftButton);
        // Read straight after the click, so the click must return only when the transfer is
        // finished.
        EXPECT_EQ(test::TempDir::readFile(pc / "sunset.jpg"), std::string(2000, 'S'));
        EXPECT_FALSE(dialog.PcList().findItems("sunset.jpg", Qt::MatchExactly).isEmpty());

        // Up: the phone list shows the new file afterwards.
        SelectRow(dialog.PcList(), "beach.png");
        QTest::mouseClick(&dialog.Button(fmid::IDC_BTN_UPLOAD), Qt::LeftButton);
        EXPECT_NE(PhoneFile("/Pictures/beach.png"), "<none>");
        EXPECT_FALSE(dialog.PhoneList().findItems("beach.png", Qt::MatchExactly).isEmpty());

        // Enter and Escape do not close it; a typed path opens.
        auto* box = dialog.Item<QComboBox>(fmid::IDC_PATH_BOX);
        // Typed with a trailing slash, while FolderShown gives the path without one.
        box->setEditText(QString::fromStdString(dir_.path().string() + "/"));
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.PcList().FolderShown(), dir_.path().string());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        // Escape has just been shown to leave the dialog open, so it is ended by code, and this
        // value is what DoModal returns.
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The test started in `pc` and moved to its parent, so the saved value shows that the setting
    // was rewritten.
    EXPECT_EQ(CSettings::Instance().GetString(CFileManagerDlg::kSection, "FMFolder", ""), dir_.path().string())
        << "the folder shown at the close";
    // A transfer without trouble asks and reports nothing.
    EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(FileManagerTest, AHostileListingWritesNothingOutsideTheFolder)
{
    // Seven names with two outcomes: the first two shrink to "x" and are requested under that
    // name, the other five are refused with a box.
    const std::vector<std::string> hostile = {"../../x", "/etc/x", "sub\\..\\..\\x", ".", "..", "", "tab\tname"};
    {
        // Held for the write, as PhoneFile holds it for its read of the same state.
        std::lock_guard lock(phone->mutex);
        phone->hostileNames = hostile;
    }
    // The target lies one level below `pc`, so "../../x" taken literally would be "x" in dir_, the
    // very path checked below.
    const fs::path target = pc / "down";
    fs::create_directories(target);
    CSettings::Instance().SetString(CFileManagerDlg::kSection, "FMFolder", target.string());
    CFileManagerDlg dialog;
    // Kept outside the handler, so the count can be checked once the dialog is gone.
    size_t listed = 0;
    test::WhenModalOpens([&](QWidget*) {
        dialog.PhoneTree().topLevelItem(0)->setExpanded(true);
        ASSERT_TRUE(dialog.PhoneTree().SelectPath("/Other"));
        listed = dialog.PhoneList().Entries().size();
        dialog.PhoneList().selectAll();
        QTest::mouseClick(&dialog.Button(fmid::IDC_BTN_DOWNLOAD), Qt::LeftButton);
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(listed, hostile.size()) << "every name the phone sent is listed";
    // "../../x" and "/etc/x" are "x" behind the phone's last separator: asked for
    // inside the folder, where the phone has no such file.
    EXPECT_TRUE(test::FilesIn(target).empty());
    // The folder above the target still has just its two sample files and "down".
    EXPECT_EQ(test::FilesIn(pc), (std::set<std::string>{"beach.png", "down", "notes.txt"}));
    EXPECT_FALSE(fs::exists(dir_.path() / "x"));
    EXPECT_FALSE(fs::exists("/etc/x"));
    // Only boxes with this text are counted, so a box about a failed request for "x" would not
    // disturb the number.
    size_t refused = 0;
    for (const std::string& box : env.Boxes())
        refused += box.find("cannot be a file on the PC") != std::string::npos;
    EXPECT_EQ(refused, 5u) << "sub\\..\\..\\x, \".\", \"..\", the empty name and the tab are told";
}

TEST_F(FileManagerTest, OfflineTheEditsSayNotConnectedAndNothingGoesUp)
{
    // Two separate flags: the dialogs' own, which SetUp switched on, and the phone library's. Both
    // are cleared before the dialog is built.
    CPvDialog::SetOnlineFlag(false);
    _CGSMBase::SetOnlineFlag(false);
    CFileManagerDlg dialog;
    test::WhenModalOpens([&](QWidget*) {
        EXPECT_EQ(dialog.GetDlgItemText(fmid::IDC_PHONE_PATH), fmtest::Text(textid::IDS_FM_OFFLINE));
        EXPECT_EQ(dialog.PhoneTree().topLevelItemCount(), 1);
        // Online, this same selection enables the upload button, so here only the missing
        // connection can disable it.
        SelectRow(dialog.PcList(), "beach.png");
        EXPECT_FALSE(dialog.Button(fmid::IDC_BTN_UPLOAD).isEnabled());
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(FileManagerTest, TheStartFolderFallsBackToTheSharedOneThenTheDocuments)
{
    const fs::path shared = dir_.path() / "shared";
    fs::create_directories(shared);
    auto& settings = CSettings::Instance();
    // The last folder is set to a path that does not exist, which must count as no last folder at
    // all.
    settings.SetString(CFileManagerDlg::kSection, "FMFolder", (dir_.path() / "gone").string());
    settings.SetString(CFileManagerDlg::kSection, "ShareFolder", shared.string());
    EXPECT_EQ(CFileManagerDlg::StartFolder(), shared.string());
    settings.SetString(CFileManagerDlg::kSection, "ShareFolder", "");
    // The documents folder is made when missing: in the test's own home.
    const QByteArray home = qgetenv("HOME");
    // HOME points into the test's folder just for this one call, since StartFolder may create a
    // directory. It is restored before the checks, so a failing one cannot leave it changed.
    qputenv("HOME", QByteArray::fromStdString((dir_.path() / "home").string()));
    const std::string documents = CFileManagerDlg::StartFolder();
    qputenv("HOME", home);
    // rfind with position 0 tests for a prefix: the documents folder must lie inside the test's
    // folder.
    EXPECT_EQ(documents.rfind(dir_.path().string(), 0), 0u) << documents;
    EXPECT_TRUE(fs::is_directory(documents));
    // The shared folder is still empty here, and an existing last folder is taken before the
    // documents.
    settings.SetString(CFileManagerDlg::kSection, "FMFolder", pc.string());
    EXPECT_EQ(CFileManagerDlg::StartFolder(), pc.string());
}

} // namespace
