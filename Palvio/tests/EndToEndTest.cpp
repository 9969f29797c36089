// The program from start to quit as a user runs it: started as main() starts
// it, against the simulated handset with the sample data on a pseudo-terminal,
// in a home of its own. It connects and loads, reloads everything with the
// progress dialog, saves an edited contact to the SIM, sends a message, loses
// the phone (the open dialog told, the phone's data gone from the views) and
// finds it again, and quits; then the handset and the settings file show what
// the session did. A second session changes the language and back.
#include "Palvio/tests/ProgramSession.h"

#include "Platform/Ui/Screenshots.h"
#include "Platform/Win/Settings.h"
#include "PvData/CallRecords.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "PvDlg/NewMsgDlg.h"
#include "PvDlg/PBNewDlg.h"
#include "PvMain/AppSettings.h"
#include "PvMain/Languages.h"
#include "PvMain/PvListView.h"
#include "PvMain/ReloadDlg.h"
#include "Resources/ControlIds.h"
#include "Resources/Templates/Ids_PvDlg.h"
#include "tests/support/Pump.h"
#include "tools/handset/TerminalPort.h"
#include "tools/sample-data/SampleData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace {

using test::ProgramSession;

constexpr UINT kReloadAll = 40961;
constexpr UINT kNewPhonebookEntry = 40970;
constexpr UINT kNewSms = 40971;
constexpr UINT kEdit = 40974;
constexpr UINT kViewSms = 40983;
constexpr int kGermany = 0x0407;

// The program's waits on a loaded machine: a connect, a reload of the sample.
constexpr std::chrono::seconds kLong{30};
constexpr std::chrono::seconds kShort{10};

void Command(HWND frame, UINT id)
{
    PostMessage(frame, WM_COMMAND, id, 0);
}

bool NoModalOpen()
{
    return QApplication::activeModalWidget() == nullptr;
}

// Every kind of the phone and the SIM has been read.
bool PhoneLoaded()
{
    const std::vector<std::pair<CPvCollection*, STORAGE>> stores = {
        {&CPhonebook::Instance(), STORAGE_PHONE}, {&CPhonebook::Instance(), STORAGE_SIM},
        {&CSMS::Instance(), STORAGE_PHONE},       {&CSMS::Instance(), STORAGE_SIM},
        {&CSchedule::Instance(), STORAGE_PHONE},  {&CAnniversary::Instance(), STORAGE_PHONE},
        {&CReservedCall::Instance(), STORAGE_PHONE}, {&CToDoList::Instance(), STORAGE_PHONE},
        {&CCallRecords::Instance(), STORAGE_PHONE},
    };
    return std::all_of(stores.begin(), stores.end(),
                       [](const auto& s) { return s.first->GetLoadState(s.second) == LOADSTATE_LOADED; });
}

// The row of the active view whose cells hold the text, or -1.
int RowWith(CPvListView& view, const QString& text)
{
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->index(row, column).data().toString() == text)
                return row;
        }
    }
    return -1;
}

void TypeInto(QWidget& dialog, QWidget* field, const QString& text, bool append)
{
    ASSERT_NE(field, nullptr);
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    test::pumpUntil([&] { return field->hasFocus(); }, std::chrono::milliseconds(500));
    if (append)
        QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, text);
}

bool Requested(handset::Handset& phone, const std::string& start)
{
    const std::vector<std::string> requests = phone.requests();
    return std::any_of(requests.begin(), requests.end(), [&](const std::string& r) { return r.rfind(start, 0) == 0; });
}

// A request of the log that begins with `start`, whole; empty when none.
std::string RequestStarting(handset::Handset& phone, const std::string& start)
{
    for (const std::string& r : phone.requests()) {
        if (r.rfind(start, 0) == 0)
            return r;
    }
    return {};
}

// The titles of the menu bar's menus.
QStringList MenuTitles(QWidget& window)
{
    QStringList titles;
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        for (const QAction* action : main->menuBar()->actions())
            titles << action->text();
    }
    return titles;
}

TEST(EndToEnd, AUsersSessionFromStartToQuit)
{
    ProgramSession session;
    handset::Handset& phone = session.phone();
    const std::string simTom = "Tom";   // slot 2 of the SIM in the sample
    bool stepsRan = false;

    const int code = session.Run([&](IFrameHost& frame, QWidget& window, HWND hwnd) {
        stepsRan = true;
        // ---- the program opens the port, the phone comes online and its data load
        ASSERT_TRUE(test::pumpUntil([&] { return frame.IsOnline(); }, kLong)) << "online on COM9";
        EXPECT_NE(frame.ModelId(), MODELID_UNKNOWN);
        ASSERT_TRUE(test::pumpUntil([&] { return PhoneLoaded() && NoModalOpen(); }, kLong)) << "the automatic reload";

        // ---- reload every kind through the command, the progress dialog shown meanwhile
        bool dialogShown = false;
        test::WhenModalOpens<CReloadDlg>([&](CReloadDlg* dialog) {
            dialogShown = true;
            ui::SaveScreenshot(*dialog, "Palvio-e2e-reload-dialog");
        });
        phone.clearRequests();
        Command(hwnd, kReloadAll);
        ASSERT_TRUE(test::pumpUntil([&] { return dialogShown; }, kLong)) << "the reload dialog";
        ASSERT_TRUE(test::pumpUntil([&] { return NoModalOpen() && Requested(phone, "AT+LOXR="); }, kLong));
        ASSERT_TRUE(PhoneLoaded());
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PHONE), static_cast<int>(sample::PhoneContacts().size()));
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_SIM), static_cast<int>(sample::SimContacts().size()));
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 4) << "the PC store's sample";
        EXPECT_EQ(CSMS::Instance().GetItemCount(STORAGE_PHONE), 5);
        EXPECT_EQ(CSMS::Instance().GetItemCount(STORAGE_SIM), 2);
        EXPECT_EQ(CSchedule::Instance().GetItemCount(STORAGE_PHONE), 3);
        EXPECT_EQ(CCallRecords::Instance().GetItemCount(STORAGE_PHONE), 6) << "the handset's own call records";
        for (int view = 0; view < 4; ++view) {
            frame.SwitchView(view);
            test::pumpFor(std::chrono::milliseconds(50));
            ASSERT_NE(frame.ActiveView(), nullptr) << view;
            EXPECT_GT(frame.ActiveView()->model()->rowCount(), 0) << "view " << view << " shows the data";
            ui::SaveScreenshot(window, QString("Palvio-e2e-view-%1").arg(view));
        }

        // ---- a contact of the SIM edited and saved back to the SIM
        frame.SwitchView(0);
        CPvListView* view = frame.ActiveView();
        ASSERT_NE(view, nullptr);
        const int row = RowWith(*view, QString::fromStdString(simTom));
        ASSERT_GE(row, 0) << "the SIM's contact is listed";
        view->setFocus();
        view->selectRow(row);
        test::WhenModalOpens<CPBNewDlg>([&](CPBNewDlg* dialog) {
            TypeInto(*dialog, dialog->GetDlgItem(pvdlg::IDC_PB_NAME), " Miller", true);
            QTest::mouseClick(dialog->GetDlgItem(IDOK), Qt::LeftButton);
        });
        phone.clearRequests();
        Command(hwnd, kEdit);
        ASSERT_TRUE(test::pumpUntil([&] { return Requested(phone, "AT+CPBW=2,") && NoModalOpen(); }, kLong));
        EXPECT_NE(RequestStarting(phone, "AT+CPBW=2,").find("\"Tom Miller\""), std::string::npos);
        EXPECT_GE(RowWith(*frame.ActiveView(), "Tom Miller"), 0) << "the view shows the new name";

        // ---- a message composed and sent
        test::WhenModalOpens<CNewMsgDlg>([&](CNewMsgDlg* dialog) {
            TypeInto(*dialog, dialog->GetDlgItem(pvdlg::IDC_MSG_RECIPIENTS), "+491722223333", false);
            TypeInto(*dialog, dialog->GetDlgItem(pvdlg::IDC_MSG_TEXT), "See you at eight", false);
            QTest::mouseClick(dialog->GetDlgItem(IDOK), Qt::LeftButton);
        });
        phone.clearRequests();
        Command(hwnd, kNewSms);
        ASSERT_TRUE(test::pumpUntil([&] { return Requested(phone, "See you at eight") && NoModalOpen(); }, kLong));
        EXPECT_TRUE(Requested(phone, "AT+CMGS=\"+491722223333\""));

        // ---- the cable pulled while a new SIM entry is open: the dialog is
        // told (the entry moves to the PC), the phone's data leave the views
        bool offlineSeen = false;
        test::WhenModalOpens<CPBNewDlg>([&](CPBNewDlg* dialog) {
            QTest::mouseClick(dialog->GetDlgItem(pvdlg::IDC_PB_SIM), Qt::LeftButton);
            EXPECT_TRUE(dialog->IsDlgButtonChecked(pvdlg::IDC_PB_SIM));
            phone.hangUp();
            offlineSeen = test::pumpUntil([&] { return !frame.IsOnline(); }, kLong);
            EXPECT_TRUE(dialog->IsDlgButtonChecked(pvdlg::IDC_PB_PC)) << "the open dialog was told";
            ui::SaveScreenshot(window, "Palvio-e2e-offline");
            QTest::mouseClick(dialog->GetDlgItem(IDCANCEL), Qt::LeftButton);
        });
        Command(hwnd, kNewPhonebookEntry);
        ASSERT_TRUE(test::pumpUntil([&] { return offlineSeen && NoModalOpen(); }, kLong)) << "offline";
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PHONE), 0) << "the phone's data cleared";
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_SIM), 0);
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PC), 4) << "the PC's stay";
        frame.SwitchView(0);
        EXPECT_EQ(frame.ActiveView()->model()->rowCount(), 4) << "the view lists the PC's entries only";

        // ---- plugged in again: online and loaded once more
        phone.plugIn();
        ASSERT_TRUE(test::pumpUntil([&] { return frame.IsOnline(); }, kLong)) << "online again";
        ASSERT_TRUE(test::pumpUntil([&] { return PhoneLoaded() && NoModalOpen(); }, kLong)) << "reloaded";
        EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_SIM), static_cast<int>(sample::SimContacts().size()));
        EXPECT_GE(RowWith(*frame.ActiveView(), "Tom Miller"), 0) << "the SIM kept the edit";

        // ---- the messages view chosen, then the program closed
        Command(hwnd, kViewSms);
        ASSERT_TRUE(test::pumpUntil([&] { return frame.CurrentView() == 1; }, kLong));
        frame.CloseFrame();
    });
    if (code == -1)
        GTEST_SKIP() << "the program makes no main frame in this build";
    EXPECT_TRUE(stepsRan);
    EXPECT_EQ(session.boxes, std::vector<std::string>{}) << "nothing failed on the way";
    EXPECT_EQ(code, 0);

    // The handset after the session: the SIM's contact renamed, the port free.
    handset::TerminalPort port;
    ASSERT_TRUE(port.open(phone.devicePath())) << "the program closed its port";
    port.write("AT+CPBS=\"SM\"\r");
    port.readUntil("OK\r\n", kShort);
    port.write("AT+CPBR=2\r");
    EXPECT_NE(port.readUntil("OK\r\n", kShort).find("\"Tom Miller\""), std::string::npos);

    // The settings file: the port kept, the installation folder, the view chosen.
    const std::string settings = test::TempDir::readFile(CSettings::Instance().UserFile());
    EXPECT_NE(settings.find("CommPort=int:9"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Path=text:\"" + ProgramSession::InstallFolder() + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("AppPathName=text:\"" + ProgramSession::InstallFolder() + "/Quillon\""), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("DefaultView=int:1"), std::string::npos) << settings;
}

// The German library when the build makes it, else the tests' own German
// library (a few texts) beside the English one in an installation of the
// session's own.
TEST(EndToEnd, TheLanguageChangesToAnotherLibraryAndBack)
{
    ProgramSession session;
    if (!std::filesystem::exists(LanguageLibraryPath(ProgramSession::InstallFolder(), kGermany))) {
        if (!std::filesystem::exists(TEST_LANGUAGE_PATH))
            GTEST_SKIP() << "no other language library is built (" << TEST_LANGUAGE_PATH << " is missing)";
        const std::filesystem::path folder = session.home() / "install";
        std::filesystem::create_directories(folder / "LANG");
        std::filesystem::create_symlink(ProgramSession::InstallFolder() + "/PvRes.so", folder / "PvRes.so");
        std::filesystem::create_symlink(TEST_LANGUAGE_PATH, LanguageLibraryPath(folder.string(), kGermany));
        session.SetInstallFolder(folder.string());
    }
    const int code = session.Run([&](IFrameHost& frame, QWidget& window, HWND hwnd) {
        ASSERT_TRUE(test::pumpUntil([&] { return frame.IsOnline(); }, kLong));
        ASSERT_TRUE(test::pumpUntil([&] { return PhoneLoaded() && NoModalOpen(); }, kLong));
        frame.SwitchView(0);
        CPvListView* view = frame.ActiveView();
        ASSERT_NE(view, nullptr);
        // The whole header row: a single title may be the same word in both
        // languages ("Name", "Fax").
        const auto header = [&] {
            QStringList titles;
            QAbstractItemModel* model = frame.ActiveView()->model();
            for (int c = 0; c < model->columnCount(); ++c)
                titles << model->headerData(c, Qt::Horizontal).toString();
            return titles;
        };
        const QStringList englishHeader = header();
        EXPECT_EQ(englishHeader.value(2), "Name");
        const QStringList englishMenus = MenuTitles(window);
        EXPECT_FALSE(englishMenus.isEmpty());

        SendMessage(hwnd, WM_CHANGELOCALE, kGermany, kEnglishLanguageId);
        test::pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(GetThreadLocale(), kGermany);
        EXPECT_NE(header(), englishHeader) << "the view's columns in the other language";
        EXPECT_NE(MenuTitles(window), englishMenus) << "the menus in the other language";
        ui::SaveScreenshot(window, "Palvio-e2e-language");

        SendMessage(hwnd, WM_CHANGELOCALE, kEnglishLanguageId, kGermany);
        test::pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(GetThreadLocale(), kEnglishLanguageId);
        EXPECT_EQ(header(), englishHeader);
        EXPECT_EQ(MenuTitles(window), englishMenus);
    });
    if (code == -1)
        GTEST_SKIP() << "the program makes no main frame in this build";
    EXPECT_EQ(code, 0);
}

} // namespace
