// The main window switched at run time to every language library and back,
// as the setup dialog asks it to: the menus, the caption and the view's
// columns in each language, nothing cut, a screenshot of each
// ("Lang-<LCID>-main-window"), and English again at the end.
#include "PvMain/AppSettings.h"
#include "PvMain/FrameMessages.h"
#include "PvMain/Languages.h"
#include "PvMain/MainFrame.h"
#include "PvMain/PvListView.h"
#include "PvMain/ReloadDlg.h"
#include "PvMain/tests/FrameSession.h"

#include "Platform/Ui/Screenshots.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "PvData/Document.h"
#include "PvData/LocalStore.h"
#include "PvData/Phonebook.h"
#include "VLMGSMAPI/GsmBase.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each folder name is read as a hexadecimal LCID, so "0407" gives 1031; std::stoul throws on a
// name that does not start with a hex digit. Directory iteration has no fixed order, and the sort
// makes the switches run in the same sequence each time.
std::vector<unsigned> OtherLanguages()
{
    std::vector<unsigned> out;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_ROOT) / "Resources/Lang"))
        if (entry.is_directory())
            out.push_back(static_cast<unsigned>(std::stoul(entry.path().filename().string(), nullptr, 16)));
    std::sort(out.begin(), out.end());
    return out;
}

// Looks the text up in whichever library is current at the call, so the expected values follow
// each switch. Without a library or the id it returns an empty string.
QString LibraryText(unsigned id)
{
    const auto library = CurrentResourceLibrary();
    const char* text = library ? library->FindText(id) : nullptr;
    return QString::fromUtf8(text ? text : "");
}

class LanguageMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentResourceLibrary(CResourceLibrary::Load(PVRES_PATH));
        SetThreadLocale(kEnglishLanguageId);
        // Message boxes are recorded and answered with OK at once, so none waits for a user and
        // the test can check that a switch raised none.
        previousBox_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        appsettings::SetPath(fs::path(PVRES_PATH).parent_path().string());
        appsettings::SetCommPort(9); // no phone: the window starts offline with the PC store
        CReloadDlg::SetPasswordPrompt([](QWidget*, std::string&) { return false; });
        // The three entries, ids 1 to 3 with numbers ending in 0 to 2, are written and the store
        // is closed before the test creates the document and the window.
        CPvLocalStore store;
        ASSERT_TRUE(static_cast<bool>(store.Open()));
        const char* const names[] = {"Maximiliane Mustermann", "Jean-Baptiste Lefèvre", "Giulia Bianchi"};
        for (long i = 0; i < 3; ++i) {
            CPhonebookItem item(STORAGE_PC, i + 1);
            item.SetName(names[i]);
            item.SetPhone(CTelephone("+4930123456" + std::to_string(i)), -1);
            store.Add(item);
        }
        store.Close();
    }
    void TearDown() override
    {
        // The frame ends while the recording handler and the library are still in place; the
        // handler captures this fixture, so it must be replaced before the fixture goes away.
        test::EndFrame(frame, doc);
        SetMessageBoxHandler(previousBox_);
        SetCurrentResourceLibrary(nullptr);
        SetThreadLocale(kEnglishLanguageId);
    }

    QStringList menuTitles() const
    {
        QStringList out;
        for (QAction* a : frame->menuBar()->actions())
            out << a->text();
        return out;
    }
    QStringList headers() const
    {
        QStringList out;
        QAbstractItemModel* model = frame->ActiveView()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out << model->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // The size check guards the indexing below, but a failed ASSERT leaves only this helper, and
    // the calling test goes on. The menu titles are the texts 31000 to 31005, in menu bar order.
    void expectTexts(const QString& where)
    {
        const QStringList titles = menuTitles();
        ASSERT_EQ(titles.size(), 6) << where.toStdString();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(titles[i], LibraryText(31000 + i)) << where.toStdString();
        EXPECT_TRUE(frame->windowTitle().startsWith(LibraryText(161)))
            << where.toStdString() << ": " << frame->windowTitle().toStdString();
        EXPECT_TRUE(headers().contains(LibraryText(28740))) << where.toStdString();
        EXPECT_EQ(frame->StatusText(), LibraryText(57345)) << where.toStdString();
    }

    // Declared first and so destroyed last, after the frame and the document.
    test::TempDir xdg_{true};
    MessageBoxHandler previousBox_;
    std::vector<std::string> boxes;
    std::unique_ptr<CPvDoc> doc;
    // Declared after doc because the frame is built on a reference to the document and must be
    // destroyed before it.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(LanguageMainWindow, SwitchesToEveryLanguageAndBack)
{
    doc = std::make_unique<CPvDoc>();
    frame = std::make_unique<CMainFrame>(*doc);
    SendMessage(frame->GetSafeHwnd(), WM_UPDATECAPTION, 1, 0);
    frame->resize(1000, 640);
    frame->show();
    test::pumpFor(50ms);
    boxes.clear(); // the port that did not open
    expectTexts("English");
    const QStringList englishMenus = menuTitles();
    ui::SaveScreenshot(*frame, "Lang-0409-main-window");

    unsigned previous = kEnglishLanguageId;
    for (unsigned lcid : OtherLanguages()) {
        // Four upper-case digits padded with zeros, as the folders are named: 1034 becomes "040A".
        const QString hex = QString("%1").arg(lcid, 4, 16, QChar('0')).toUpper();
        // The message carries the new language and the one being left. The boxes are not cleared
        // between rounds, so one raised here also fails the check for each later language.
        SendMessage(frame->GetSafeHwnd(), WM_CHANGELOCALE, lcid, previous);
        test::pumpFor(50ms);
        EXPECT_TRUE(boxes.empty()) << hex.toStdString() << ": " << (boxes.empty() ? "" : boxes.front());
        ASSERT_NE(CurrentResourceLibrary(), nullptr);
        EXPECT_EQ(CurrentResourceLibrary()->LanguageId(), lcid);
        EXPECT_EQ(GetThreadLocale(), static_cast<int>(lcid));
        expectTexts(hex);
        EXPECT_NE(menuTitles(), englishMenus) << hex.toStdString();
        ui::SaveScreenshot(*frame, "Lang-" + hex + "-main-window");
        // The menu is fetched anew after each switch. popup() returns at once, unlike exec(), and
        // the pump gives the menu time to paint before the screenshot.
        QMenu* phone = frame->menuBar()->actions()[3]->menu();
        phone->popup(frame->mapToGlobal(QPoint(20, 30)));
        test::pumpFor(30ms);
        ui::SaveScreenshot(*phone, "Lang-" + hex + "-main-window-menu-phone");
        phone->hide();
        previous = lcid;
    }

    SendMessage(frame->GetSafeHwnd(), WM_CHANGELOCALE, kEnglishLanguageId, previous);
    test::pumpFor(50ms);
    EXPECT_EQ(GetThreadLocale(), static_cast<int>(kEnglishLanguageId));
    // Compared with the titles saved before the first switch, not only with the library's current
    // texts.
    EXPECT_EQ(menuTitles(), englishMenus);
    expectTexts("English again");
}

} // namespace
