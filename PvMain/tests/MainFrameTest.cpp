// The main window on the offscreen platform with the real stack behind it: the
// local store in a folder of the test's own, the phone library talking to the
// simulated handset on a pseudo-terminal as COM7. Start-up offline, the phone
// coming and going, the notice when the SIM is not ready, status texts, the
// dialogs told, the language, port and view changes, and screenshots.
#include "PvMain/MainFrame.h"

#include "PvMain/AppSettings.h"
#include "PvMain/FrameMessages.h"
#include "PvMain/Languages.h"
#include "PvMain/PhoneValues.h"
#include "PvMain/PvListView.h"
#include "PvMain/ReloadDlg.h"
#include "PvMain/tests/FrameSession.h"
#include "PvMain/StatusPanes.h"
#include "PvMain/tests/PhoneEntries.h"

#include "Platform/Ui/Menus.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Platform/Win/Settings.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "PvData/LocalStore.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PvDialog.h"
#include "PvLib/PvKindBar.h"
#include "PvLib/PvOutBar.h"
#include "VLMGSMAPI/Connection.h"
#include "VLMGSMAPI/GsmBase.h"
#include "tests/support/HandsetFixture.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <map>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// The expected notices are looked up by string id at the moment of the check, so the tests compare
// against the same string table the frame reads and survive a reworded text.
std::string Text(unsigned id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

// A dialog of the system that records what the frame tells it.
class RecordingDialog : public CPvDialog {
public:
    // The log is kept by reference and may be shared by several dialogs, which is how the order
    // between them becomes visible. The vector must therefore be declared before the dialogs, so
    // that it outlives them.
    RecordingDialog(std::vector<std::string>& log, std::string name)
        : CPvDialog(22016, nullptr, true), m_log(log), m_name(std::move(name))
    {
    }

protected:
    // Records first and then passes the message on, so the dialog still reacts as the base class
    // does. Log entries stand in order of arrival, even if the base class sends something further
    // while it handles one.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_ONLINE carries the model name as a character pointer in wParam. It is copied into the
        // log entry here, so nothing depends on the pointer after the call.
        if (message == WM_ONLINE)
            m_log.push_back(m_name + " online " + reinterpret_cast<const char*>(wParam));
        else if (message == WM_OFFLINE)
            m_log.push_back(m_name + " offline");
        else if (message == WM_POPUPRELOADDLG)
            m_log.push_back(m_name + " reload " + std::to_string(wParam));
        return CPvDialog::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Building the frame is left to start(), not done in SetUp, because many tests first change the
// port, the automatic loading or the handset's rules. Those settings must be in place before the
// frame comes up, since it opens the port during start-up.
class MainFrameTest : public test::HandsetFixture {
protected:
    void SetUp() override
    {
        // The base goes first: the serial line below is made from its handset and its folder.
        test::HandsetFixture::SetUp();
        serial_ = std::make_unique<test::HandsetSerial>(handset(), dir_.path());
        // Short pauses and a 300 ms cap keep the refused or unanswered commands in these tests
        // from using up the waits. TearDown puts the defaults back, because the timing is global
        // to the library.
        VLMGSM_TIMING t;
        t.retryPauseMs = 5;
        t.commandTimeoutCapMs = 300;
        VLMGSM_SetTiming(t);
        // The frame's timing is static and has to be set before start() makes a frame. A status
        // text stays 400 ms, the model name is polled at 30 ms and a lost port is tried again
        // after 50 ms. Tests that pump for 100 or 150 ms rely on these values being well below
        // that.
        CMainFrame::Timing timing;
        timing.statusMs = 400;
        timing.modelPollMs = 30;
        timing.quietPollMs = 5;
        timing.reopenMs = 50;
        timing.connect = {10ms, 3};
        CMainFrame::SetTiming(timing);
        english_ = CResourceLibrary::Load(PVRES_PATH);
        SetCurrentResourceLibrary(english_);
        SetThreadLocale(1033);
        // Stands in for the message box: the text is noted and OK is answered at once, so no test
        // stops to wait for a click. The lock lets a box raised on another thread be recorded
        // while the test reads the list.
        previousBox_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT) {
            std::lock_guard lock(boxLock_);
            boxes.push_back(text);
            return IDOK;
        });
        // The default is the port of the simulated handset. A test that wants to begin offline
        // overrides it with 9 before it calls start().
        appsettings::SetCommPort(serial_->comNumber());
        appsettings::SetPath(std::filesystem::path(PVRES_PATH).parent_path().string());
        // The prompt answers false without touching the string, so a reload cannot stop at a
        // password window that nobody would close.
        CReloadDlg::SetPasswordPrompt([](QWidget*, std::string&) { return false; });
    }

    void TearDown() override
    {
        // The frame and document end first, while the box handler, the resource library and the
        // serial line they may still use are in place. Moving this further down would let a
        // closing frame reach an empty library or a port that is already gone.
        test::EndFrame(frame, doc);
        SetMessageBoxHandler(previousBox_);
        SetCurrentResourceLibrary(nullptr);
        CMainFrame::SetTiming({});
        VLMGSM_SetTiming({});
        serial_.reset();
        test::HandsetFixture::TearDown();
    }

    // The program as the start-up makes it: the document, then the frame, shown.
    void start()
    {
        // The document comes first because the frame is constructed with a reference to it. The
        // short pump at the end lets messages posted and timers started during start-up run before
        // the test looks at anything.
        doc = std::make_unique<CPvDoc>();
        frame = std::make_unique<CMainFrame>(*doc);
        SendMessage(frame->GetSafeHwnd(), WM_UPDATECAPTION, 1, 0);
        frame->show();
        test::pumpFor(50ms);
    }

    // Pumps the event loop instead of sleeping, since the frame does its work on this same thread.
    // It gives false when the time is up, so callers put it in ASSERT_TRUE.
    bool waitOnline() { return test::pumpUntil([&] { return frame->IsOnline(); }, test::kHandsetWait); }
    bool waitReloadDone()
    {
        // Right after the phone comes online no reload is running, pending or at work yet, so the
        // first three conditions alone could hold too early. Asking for the loaded phone phonebook
        // as well makes the wait last until the reload has really been through.
        return test::pumpUntil([&] {
            return !frame->ReloadRunning() && !frame->ReloadPending() && !CReloadDlg::AnyWorkerRunning() &&
                   CPhonebook::Instance().GetLoadState(STORAGE_PHONE) == LOADSTATE_LOADED;
        }, test::kHandsetWait);
    }
    int requests(const std::string& prefix)
    {
        int n = 0;
        // rfind with position 0 is a starts-with test, and its result adds 0 or 1. With the prefix
        // "AT+CPBR" a request such as "AT+CPBR=1,20" counts, while one that merely contains the
        // text further on does not.
        for (const std::string& r : handset().requests())
            n += r.rfind(prefix, 0) == 0;
        return n;
    }
    // The model name as the phone gives it: the handset's without its maker.
    std::string shownModel()
    {
        const std::string full = handset().model();
        // "VELMORA VRN-C100" gives "VRN-C100". With no space in the name, find returns npos,
        // adding 1 wraps to 0, and the whole name is kept.
        return full.substr(full.find(' ') + 1);
    }
    std::vector<std::string> shownBoxes()
    {
        // Hands out a copy made under the lock, so the caller can compare it while further boxes
        // arrive.
        std::lock_guard lock(boxLock_);
        return boxes;
    }
    static void addPcContact(const std::string& name, const std::string& number)
    {
        // Opens the store on its own, apart from any document, and closes it again. Call it before
        // start(): the frame reads the PC store as it comes up and would not see a contact written
        // behind its back. The ASSERT leaves this helper, not the test that called it.
        CPvLocalStore store;
        ASSERT_TRUE(static_cast<bool>(store.Open()));
        // The counter runs on across calls and tests, so two contacts added in one test get
        // different ids.
        static long id = 1;
        CPhonebookItem item(STORAGE_PC, id++);
        item.SetName(name);
        item.SetPhone(CTelephone(number), -1);
        store.Add(item);
        store.Close();
    }

    test::TempDir xdg_{true};
    std::unique_ptr<test::HandsetSerial> serial_;
    std::shared_ptr<const CResourceLibrary> english_;
    MessageBoxHandler previousBox_;
    // Guards boxes between the handler installed in SetUp and shownBoxes().
    std::mutex boxLock_;
    std::vector<std::string> boxes;
    // Declared before the frame on purpose: members are destroyed in reverse order, so the frame
    // goes before the document it refers to.
    std::unique_ptr<CPvDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

// Separators become "-", so a single list comparison checks the order of the items and their
// grouping together.
QStringList Titles(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

TEST_F(MainFrameTest, StartsOfflineWithThePcStoreWhenThePortDoesNotOpen)
{
    addPcContact("Ada Byron", "0301234");
    appsettings::SetCommPort(9);   // no such port
    start();

    // Comparing the whole list, not searching it, also proves that the failed port is told once
    // and that nothing else is shown at start-up.
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{Text(28952)});
    EXPECT_FALSE(frame->IsOnline());
    EXPECT_FALSE(frame->ConnectionPane()->isEnabled());
    EXPECT_EQ(frame->ConnectionPane()->ShownText(), "Offline");
    EXPECT_EQ(frame->StatusText(), "Ready");
    EXPECT_EQ(frame->CurrentView(), 0);
    ASSERT_NE(frame->ActiveView(), nullptr);
    EXPECT_EQ(frame->ActiveView()->model()->rowCount(), 1) << "the PC store is read all the same";
    EXPECT_EQ(frame->windowTitle(), "Phonebook - Velmora Quillon");
    EXPECT_FALSE(frame->Animation()->Playing());

    // The menus: View third, ending with the sort submenu and the view's columns.
    const QList<QAction*> top = frame->menuBar()->actions();
    EXPECT_EQ(Titles(top), QStringList({"&File", "&Edit", "&View", "&Phone", "&Tools", "&Help"}));
    QMenu* sort = frame->SortMenu();
    ASSERT_NE(sort, nullptr);
    const QStringList sortItems = Titles(sort->actions());
    ASSERT_GE(sortItems.size(), 4);
    EXPECT_EQ(sortItems.mid(0, 3), QStringList({"&Ascending", "&Descending", "-"}));
    // The three entries taken off are the two directions and the separator; the rest stand for
    // columns. One column of the model is not offered for sorting, so a view with 7 columns would
    // have 3 + 6 = 9 entries.
    EXPECT_EQ(sortItems.size() - 3, frame->ActiveView()->model()->columnCount() - 1);
    // Offline the reloads are refused, whatever sends them.
    EXPECT_FALSE(frame->Commands().Dispatch(40961));
    EXPECT_FALSE(frame->ReloadRunning());
    // The reload button carries the five reloads.
    QToolButton* reload = frame->ToolButton(40961);
    ASSERT_NE(reload, nullptr);
    ASSERT_NE(reload->menu(), nullptr);
    EXPECT_EQ(reload->menu()->actions().size(), 5);
    EXPECT_EQ(reload->popupMode(), QToolButton::MenuButtonPopup);
    test::pumpFor(20ms);
    EXPECT_FALSE(reload->isEnabled());
    EXPECT_TRUE(frame->ToolButton(40968)->isEnabled()) << "the PC entries can be printed";
    // No fixed state is expected here. What counts is that the button agrees with the command
    // table, whichever way the table decides.
    EXPECT_EQ(frame->ToolButton(40970)->isEnabled(), frame->Commands().IsEnabled(40970));

    // An unknown dialog leaving changes nothing.
    int unknown = 0;
    // The address of a local int plays a dialog that was never registered. The frame may compare
    // this pointer with its list but must not use it as a dialog, as there is none behind it.
    SendMessage(frame->GetSafeHwnd(), WM_DIALOGDESTROYED, reinterpret_cast<WPARAM>(&unknown), 0);
    EXPECT_TRUE(frame->Dialogs().empty());
}

TEST_F(MainFrameTest, DefaultViewOutsideTheTableIsThePhonebook)
{
    appsettings::SetCommPort(9);
    // The values 7 and -1 lie on either side of the four views 0 to 3 and fall back to 0, while 1
    // and 3 are taken as stored. The title is checked too, so the fallback has to reach the view
    // shown and not just the number.
    const struct {
        int stored;
        int view;
        const char* title;
    } cases[] = {{7, 0, "Phonebook"}, {-1, 0, "Phonebook"}, {1, 1, "SMS"}, {3, 3, "Call records"}};
    for (const auto& c : cases) {
        // Names the stored value in failures, which would otherwise not tell the rounds of the
        // loop apart.
        SCOPED_TRACE(c.stored);
        CSettings::Instance().SetInt(appsettings::kSettingsSection, appsettings::kDefaultView, c.stored);
        start();
        EXPECT_EQ(frame->CurrentView(), c.view);
        EXPECT_EQ(frame->GetDefaultView(), c.view);
        EXPECT_TRUE(frame->windowTitle().startsWith(c.title)) << frame->windowTitle().toStdString();
        // The frame is closed and destroyed before the document, and both before the next round.
        // start() assigns the document first, so a frame left over from this round would for a
        // moment refer to a destroyed document.
        frame->close();
        frame.reset();
        doc.reset();
    }
}

TEST_F(MainFrameTest, GoesOnlineTellsTheDialogsAndReloadsThenGoesOfflineInOrder)
{
    std::vector<std::string> log;
    // Starting on a port that does not open gives time to create the dialogs offline; the phone
    // then arrives through the port change below.
    appsettings::SetCommPort(9);
    start();
    // A dialog open while offline learns of the phone when it comes.
    RecordingDialog first(log, "first");
    ASSERT_TRUE(first.Create());
    RecordingDialog second(log, "second");
    ASSERT_TRUE(second.Create());
    ASSERT_EQ(frame->Dialogs().size(), 2u);
    // Drops the notice about port 9 from start-up, so that the later check for no boxes speaks of
    // the port change and reload alone.
    boxes.clear();

    // wParam is the new port and lParam the one before it, here from 9 to the handset's.
    SendMessage(frame->GetSafeHwnd(), WM_CHANGECOMMPORT, static_cast<WPARAM>(serial_->comNumber()), 9);
    ASSERT_TRUE(waitOnline());
    const std::string model = shownModel();
    EXPECT_TRUE(frame->ConnectionPane()->isEnabled());
    EXPECT_EQ(frame->ConnectionPane()->ShownText().toStdString(), model);
    EXPECT_TRUE(frame->Animation()->Playing());
    // The same state is asked for through each route other code may use: the message to the frame,
    // the dialogs' shared model name, the phone values and the stored settings. They have to
    // change together.
    EXPECT_EQ(SendMessage(frame->GetSafeHwnd(), WM_GETONLINEFLAG, 0, 0), 1);
    EXPECT_EQ(CPvDialog::GetModelName(), model);
    EXPECT_TRUE(GetPhoneValues().online);
    EXPECT_EQ(CSettings::Instance().GetString(appsettings::kInformationSection, appsettings::kModel), model);
    // Last registered first; then the automatic reload closes them.
    ASSERT_TRUE(waitReloadDone());
    EXPECT_GT(requests("AT+CPBR"), 0) << "the automatic reload read the phonebook";
    // The port change took them offline first (last registered first), then
    // online, then closed them for the reload.
    const std::vector<std::string> expected = {
        "second offline", "first offline", "second online " + model, "first online " + model,
        "second reload 1", "first reload 1", "second reload 0", "first reload 0"};
    // Four notices to two dialogs make eight entries. Each notice reaches both dialogs, second
    // before first, before the next notice begins; a frame that finished one dialog before turning
    // to the other would produce a different list.
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(shownBoxes().empty());
    // Destroying the windows must take them out of the frame's list by itself, which the check for
    // an empty list confirms.
    first.DestroyWindow();
    second.DestroyWindow();
    EXPECT_TRUE(frame->Dialogs().empty());

    // The handset is unplugged: offline, phone data cleared.
    log.clear();
    RecordingDialog third(log, "third");
    ASSERT_TRUE(third.Create());
    handset().hangUp();
    ASSERT_TRUE(test::pumpUntil([&] { return !frame->IsOnline(); }, test::kHandsetWait));
    EXPECT_EQ(log, std::vector<std::string>{"third offline"});
    EXPECT_FALSE(frame->ConnectionPane()->isEnabled());
    EXPECT_FALSE(frame->Animation()->Playing());
    // Item counts cannot be negative, so a sum of 0 means that both the phone and the SIM list are
    // empty.
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PHONE) + CPhonebook::Instance().GetItemCount(STORAGE_SIM), 0);
    EXPECT_FALSE(GetPhoneValues().online);
    EXPECT_EQ(CPvDialog::GetModelName(), "");
    EXPECT_FALSE(frame->Use8182());

    // Plugged in again: online again and read again.
    third.DestroyWindow();
    // Forgets the commands of the first reading. The count above 0 at the end can then come only
    // from the second one.
    handset().clearRequests();
    handset().plugIn();
    ASSERT_TRUE(waitOnline());
    ASSERT_TRUE(waitReloadDone());
    EXPECT_GT(requests("AT+CPBR"), 0);
}

TEST_F(MainFrameTest, SimNotReadyTellsOnceSkipsTheReloadAndKeepsAutoLoad)
{
    // The wake-up is refused for good, yet the frame is expected to come online: this kind of
    // error leads to a notice and a skipped reload, not to a closed port. The SIM error in
    // APhoneWithoutSimGoesOfflineIsToldOnceAndIsFoundAgain is treated differently.
    handset::Rule everyAtz = handset::Rule::error("ATZ");
    everyAtz.times = handset::Rule::kEveryTime;
    handset().addRule(everyAtz);
    // A precondition, not a result: with automatic loading off no notice would appear, as the next
    // test shows.
    ASSERT_TRUE(appsettings::AutoLoad());
    start();
    ASSERT_TRUE(waitOnline());
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{Text(29022)});
    EXPECT_TRUE(appsettings::AutoLoad()) << "the setting is never switched off";
    // With 1 as the default this passes when the key is missing as well as when it holds 1. It
    // fails if the skipped reload was remembered by writing 0.
    EXPECT_EQ(CSettings::Instance().GetInt(appsettings::kUserSection, appsettings::kAutoLoad, 1), 1);
    // The name did not come with the tries: "Unknown" until the poll has it.
    // (The poll asks the model name only, which the handset answers.)
    test::pumpUntil([&] { return !frame->ModelPollRunning(); }, test::kHandsetWait);
    EXPECT_FALSE(frame->ModelPollRunning());
    EXPECT_EQ(frame->ConnectionPane()->ShownText().toStdString(), shownModel());
    // Leaves time for a reload that would start late; checking at once would prove little.
    test::pumpFor(100ms);
    EXPECT_FALSE(frame->ReloadRunning());
    EXPECT_EQ(requests("AT+CPBR"), 0) << "no automatic reload this time";
}

TEST_F(MainFrameTest, AnEmptyModelNameShowsUnknownAndThePollRunsUntilOffline)
{
    handset::Rule everyAtz = handset::Rule::error("ATZ");
    everyAtz.times = handset::Rule::kEveryTime;
    handset().addRule(everyAtz);
    // Refusing the model query as well means the poll cannot get a name either, so "Unknown" has
    // to stay.
    handset::Rule everyCgmm = handset::Rule::error("AT+CGMM");
    everyCgmm.times = handset::Rule::kEveryTime;
    handset().addRule(everyCgmm);
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 0);
    start();
    ASSERT_TRUE(waitOnline());
    EXPECT_TRUE(shownBoxes().empty()) << "no notice with the automatic loading off";
    EXPECT_EQ(frame->ConnectionPane()->ShownText(), "Unknown");
    EXPECT_TRUE(frame->ModelPollRunning());
    // At 30 ms a poll, 150 ms leaves room for about five tries. The poll must outlast several
    // refusals and not give up after the first.
    test::pumpFor(150ms);
    EXPECT_TRUE(frame->ModelPollRunning());
    EXPECT_EQ(frame->ConnectionPane()->ShownText(), "Unknown");
    handset().hangUp();
    ASSERT_TRUE(test::pumpUntil([&] { return !frame->IsOnline(); }, test::kHandsetWait));
    EXPECT_FALSE(frame->ModelPollRunning()) << "the poll stops offline";
}

TEST_F(MainFrameTest, AStatusTextStaysItsTimeAfterTheLastOne)
{
    // Changes the copy of the current timing in one field, so the other short values from SetUp
    // stay. A time of 1000 ms leaves a margin of hundreds of milliseconds around the two 600 ms
    // pumps.
    CMainFrame::Timing timing = CMainFrame::GetTiming();
    timing.statusMs = 1000;
    CMainFrame::SetTiming(timing);
    appsettings::SetCommPort(9);
    start();
    const HWND window = frame->GetSafeHwnd();
    SendMessage(window, WM_SETSTATUSTEXT, reinterpret_cast<WPARAM>("first"), 0);
    EXPECT_EQ(frame->StatusText(), "first");
    test::pumpFor(600ms);
    SendMessage(window, WM_SETSTATUSTEXT, reinterpret_cast<WPARAM>("second"), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(frame->StatusText(), "second");
    // The first one's time runs out with the second still shown.
    test::pumpFor(600ms);
    // About 1200 ms have passed since "first" and 600 since "second". Had the second text not
    // restarted the time, "Ready" would have come back at 1000 ms, in the middle of this pump.
    EXPECT_EQ(frame->StatusText(), "second");
    ASSERT_TRUE(test::pumpUntil([&] { return frame->StatusText() == "Ready"; }, 5s));
    // The lower limit is the rule under test. The 5 s above are merely patience for a slow
    // machine.
    EXPECT_GE(clock.elapsed(), 1000);
}

TEST_F(MainFrameTest, Use8182FollowsTheModel)
{
    // The rule goes model by model, not by range: C120 and C320 are false although models around
    // them are true. MODELID_NONE, as when no phone is known, gives false.
    const struct {
        MODELID model;
        bool use;
    } cases[] = {{MODELID_A100, false}, {MODELID_C100, true}, {MODELID_C120, false}, {MODELID_C150, true},
                 {MODELID_C220, true},  {MODELID_C300, true}, {MODELID_C320, false}, {MODELID_NONE, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::Use8182ForModel(c.model), c.use) << c.model;

    handset().setModel("VELMORA VRN-C100");
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 0);
    start();
    ASSERT_TRUE(waitOnline());
    // If the model is not recognised, a single failure naming the id is more useful than failures
    // of the checks that depend on it.
    if (frame->ModelId() == MODELID_C100) {
        EXPECT_TRUE(frame->Use8182());
        // Read with 0 as the default, so a 1 proves that the frame stored the setting when the
        // phone came online.
        EXPECT_EQ(CSettings::Instance().GetInt(appsettings::kSettingsSection, appsettings::kUse8182, 0), 1);
    } else {
        ADD_FAILURE() << "the handset's model is " << frame->ModelId();
    }
}

TEST_F(MainFrameTest, PortChangeGoesOfflineClosesSetsAndOpens)
{
    // No automatic reload here: it would send the dialog its reload messages and spoil the
    // one-line log expected below.
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 0);
    std::vector<std::string> log;
    start();
    ASSERT_TRUE(waitOnline());
    RecordingDialog dialog(log, "dialog");
    ASSERT_TRUE(dialog.Create());
    SendMessage(frame->GetSafeHwnd(), WM_CHANGECOMMPORT, 9, static_cast<LPARAM>(serial_->comNumber()));
    // Checked without pumping in between: going offline, closing the old port and trying the new
    // one are all finished when the message returns.
    EXPECT_FALSE(frame->IsOnline());
    EXPECT_FALSE(CMainFrame::FlagConnected());
    EXPECT_EQ(log, std::vector<std::string>{"dialog offline"});
    // The chosen number is kept even though the port did not open, so the library stands at 9 with
    // no connection.
    EXPECT_EQ(CommGetPortNum(), 9);
    EXPECT_FALSE(CommIsConnected());
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{Text(28952)}) << "a port that does not open is told";
    // And back.
    SendMessage(frame->GetSafeHwnd(), WM_CHANGECOMMPORT, static_cast<WPARAM>(serial_->comNumber()), 9);
    ASSERT_TRUE(waitOnline());
    EXPECT_EQ(CommGetPortNum(), serial_->comNumber());

    // Quitting closes the port through the normal close.
    frame->CloseFrame();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(CommIsConnected());
    EXPECT_FALSE(CMainFrame::FlagConnected());
}

// The rule keeps its default count, unlike those set to kEveryTime. One ATZ is refused and a later
// one gets through, which is what lets the second opening succeed.
TEST_F(MainFrameTest, APhoneWithoutSimGoesOfflineIsToldOnceAndIsFoundAgain)
{
    // The first wake-up is answered as a phone without a SIM answers it.
    handset().addRule(handset::Rule::cmeError("ATZ", 10));
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 0);
    start();
    // Waits for the notice and not for the offline state, because the port is tried again after 50
    // ms and a short offline spell could be missed.
    ASSERT_TRUE(test::pumpUntil([&] { return !shownBoxes().empty(); }, test::kHandsetWait));
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{Text(31101)});
    // The port opens again by itself, and this time the phone answers.
    ASSERT_TRUE(waitOnline());
    EXPECT_EQ(frame->ConnectionPane()->ShownText().toStdString(), shownModel());
    EXPECT_EQ(shownBoxes().size(), 1u);
}

TEST_F(MainFrameTest, ALineDownDuringAReloadClearsThePhoneDataOnlyOnceTheReloadIsOut)
{
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 0);
    start();
    ASSERT_TRUE(waitOnline());
    // Twenty entries together with the 15 ms reply delay below stretch the reading, so that the
    // line can go down in the middle of it.
    test::WritePhoneEntries(20);
    // Connecting and writing the entries may have used the same commands. The count in the timer
    // below must start from the reload's own.
    handset().clearRequests();
    handset().setReplyDelay(15ms);
    // The line reported down while the reload reads (as the connection window
    // reports it): the offline notice goes out at once, the phone's data stay
    // until the reload's worker has left.
    bool unplugged = false;
    // Set once the state in between has been observed: the notice is out, the worker still reads
    // and the phone's data are held back. If the frame cleared everything at once, no tick would
    // see it and the check after the loop would fail.
    bool heldWhileReading = false;
    // Fires on this thread from inside the pump, between the frame's own events. It looks every 2
    // ms, much more often than the replies 15 ms apart.
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // More than two read commands show that the reload is well under way. The flag makes sure
        // the line is reported down once, although the timer goes on ticking.
        if (!unplugged && frame->ReloadRunning() && requests("AT+CPBR") > 2) {
            unplugged = true;
            SendMessage(frame->GetSafeHwnd(), WM_COMMCONNECT, 0, 0);
        }
        // A disabled pane says that the first half of going offline is done, a running reload or
        // worker that the second half must wait. During that time the frame has to report held
        // steps and still count as online.
        if (unplugged && !frame->ConnectionPane()->isEnabled() &&
            (frame->ReloadRunning() || CReloadDlg::AnyWorkerRunning()))
            heldWhileReading = heldWhileReading || (frame->HeldSteps() && frame->IsOnline());
    });
    watch.start();
    // Posted and not sent, so the call returns at once and pumpUntil serves the reload and the
    // watch timer together.
    PostMessage(frame->GetSafeHwnd(), WM_COMMAND, 40962, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return unplugged && !frame->IsOnline(); }, test::kHandsetWait));
    watch.stop();
    EXPECT_TRUE(heldWhileReading);
    EXPECT_FALSE(frame->ReloadRunning());
    EXPECT_FALSE(CReloadDlg::AnyWorkerRunning());
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PHONE), 0);
    // Breaking the link makes the reload end early. It must do so quietly, without the notice a
    // failed reading would bring.
    EXPECT_TRUE(shownBoxes().empty()) << "a lost link is not a failed reload";
}

TEST_F(MainFrameTest, TheAutomaticReloadWaitsUntilNoModalWindowIsOpen)
{
    appsettings::SetCommPort(9);
    start();
    boxes.clear();
    // A window of another kind than the system's dialogs, which does not close
    // for a reload (a file chooser, a message box).
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    // show() and not exec(): the window counts as the active modal one while the test keeps its
    // own loop.
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    SendMessage(frame->GetSafeHwnd(), WM_CHANGECOMMPORT, static_cast<WPARAM>(serial_->comNumber()), 9);
    ASSERT_TRUE(waitOnline());
    // The reload has to be noted as pending first. Without this wait, the checks that nothing runs
    // could pass before the frame had thought of a reload at all.
    ASSERT_TRUE(test::pumpUntil([&] { return frame->ReloadPending(); }, test::kHandsetWait));
    test::pumpFor(100ms);
    EXPECT_TRUE(frame->ReloadPending());
    EXPECT_FALSE(frame->ReloadRunning());
    EXPECT_EQ(requests("AT+CPBR"), 0);
    // No further message is sent after this. The frame must notice by itself that the modal window
    // is gone and start the reload it kept.
    modal.hide();
    ASSERT_TRUE(waitReloadDone());
    EXPECT_GT(requests("AT+CPBR"), 0);
}

TEST_F(MainFrameTest, LanguageChangeLoadsTheLibraryFromPathOrKeepsTheOldOne)
{
    appsettings::SetCommPort(9);
    start();
    boxes.clear();
    const std::string folder = std::filesystem::path(PVRES_PATH).parent_path().string();
    // A menu title changed by hand comes back from the library loaded.
    frame->menuBar()->actions()[0]->setText("stale");
    // wParam is the new language and lParam the old. Both are 1033 here, and the library is loaded
    // all the same, which the return of "&File" in place of "stale" shows.
    SendMessage(frame->GetSafeHwnd(), WM_CHANGELOCALE, 1033, 1033);
    EXPECT_TRUE(shownBoxes().empty());
    ASSERT_NE(CurrentResourceLibrary(), nullptr);
    EXPECT_EQ(CurrentResourceLibrary()->Path(), folder + "/PvRes.so") << "English is not in LANG";
    EXPECT_EQ(appsettings::Lcid(), 1033);
    EXPECT_EQ(frame->menuBar()->actions()[0]->text(), "&File");
    EXPECT_EQ(frame->StatusText(), "Ready");

    // A language whose library is missing: told, and nothing changes.
    test::TempDir empty;
    // LANG exists but holds nothing, so what fails is finding the library and not the folder.
    std::filesystem::create_directories(empty.path() / "LANG");
    appsettings::SetPath(empty.path().string());
    // Kept to compare the library object itself. Loading the same file anew would give the same
    // texts but another object.
    const auto before = CurrentResourceLibrary();
    SendMessage(frame->GetSafeHwnd(), WM_CHANGELOCALE, 1031, 1033);
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{Text(28728)});
    EXPECT_EQ(CurrentResourceLibrary(), before);
    // The stored language, the folder and the thread's locale have to agree with the library still
    // in use. A half-made change would mix two languages.
    EXPECT_EQ(appsettings::Lcid(), 1033);
    EXPECT_EQ(appsettings::Path(), empty.path().string());
    EXPECT_EQ(GetThreadLocale(), 1033);
}

TEST_F(MainFrameTest, OutBarKindBarAndSortMenuFollowTheViewShown)
{
    addPcContact("Ada Byron", "0301234");
    addPcContact("Alan Turing", "0305678");
    appsettings::SetCommPort(9);
    start();
    // The clicks below go to positions computed from the layout, so the frame gets a fixed size
    // and time to lay itself out first.
    frame->resize(1000, 640);
    test::pumpFor(30ms);

    // A click on the out bar's SMS item shows the SMS view.
    CPvOutBar* outBar = frame->OutBar();
    ASSERT_EQ(outBar->GetItemCount(0), 4);
    QTest::mouseClick(outBar, Qt::LeftButton, {}, outBar->ItemRect(1).center());
    test::pumpFor(30ms);
    EXPECT_EQ(frame->CurrentView(), 1);
    // The sort submenu must be rebuilt for the view shown. The count follows the SMS columns by
    // the same sum as in the start-up test.
    EXPECT_EQ(frame->SortMenu()->actions().size() - 3, frame->ActiveView()->model()->columnCount() - 1);
    // isVisibleTo asks whether the button would show if the frame did, so the answer depends on
    // the button being hidden and not on the state of the window.
    EXPECT_FALSE(frame->ToolButton(40970)->isVisibleTo(frame.get())) << "the SMS view hides new contact";
    EXPECT_TRUE(frame->ToolButton(40971)->isVisibleTo(frame.get()));
    EXPECT_TRUE(frame->windowTitle().startsWith("SMS"));

    // Back to the phonebook; the kind bar lists its stores and switches kind.
    frame->SwitchView(0);
    test::pumpFor(30ms);
    CPvKindBar* kinds = frame->KindBar();
    ASSERT_EQ(kinds->topLevelItemCount(), 3);
    const QRect pcRow = kinds->visualItemRect(kinds->topLevelItem(0));
    // An item view takes its mouse events on the viewport, and visualItemRect is in the viewport's
    // coordinates. A click sent to the tree widget itself would miss the row.
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, pcRow.center());
    test::pumpFor(30ms);
    EXPECT_EQ(frame->ActiveView()->GetCurrentKind(), 0);
    EXPECT_EQ(frame->ActiveView()->model()->rowCount(), 2);
    EXPECT_EQ(frame->windowTitle(), "Phonebook (PC) - Velmora Quillon");
    // The same view again shows every store.
    frame->SwitchView(0);
    // The kind -1 stands for all stores. Choosing the view that is already shown thus drops the PC
    // filter and the highlight in the kind bar with it.
    EXPECT_EQ(frame->ActiveView()->GetCurrentKind(), -1);
    EXPECT_EQ(kinds->currentItem(), nullptr);

    // The View menu's commands switch the view through the frame.
    EXPECT_TRUE(frame->Commands().Dispatch(40985));
    EXPECT_EQ(frame->CurrentView(), 3);
    EXPECT_TRUE(frame->Commands().Dispatch(40982));
    EXPECT_EQ(frame->CurrentView(), 0);

    // A sort item's header text is the status text while it is highlighted.
    QMenu* sort = frame->SortMenu();
    // Entries 0 to 2 are the directions and the separator, so 3 is the first column.
    QAction* byName = sort->actions().at(3);
    // Raises the signal directly, which tests the connection to the status bar without opening the
    // menu or moving a mouse.
    emit sort->hovered(byName);
    EXPECT_EQ(frame->StatusText(), byName->text());
}

TEST_F(MainFrameTest, AViewsContextMenuEnablesItsItemsAsTheCommandTableSays)
{
    addPcContact("Ada Byron", "0301234");
    addPcContact("Alan Turing", "0305678");
    appsettings::SetCommPort(9);
    start();
    frame->SwitchView(0);
    test::pumpFor(30ms);
    CPvListView* view = frame->ActiveView();
    ASSERT_EQ(view->model()->rowCount(), 2);

    // Opens the context menu as a right click does and reads which of the
    // selection's items it offers enabled while it is open.
    const UINT selectionItems[] = {ID_EDIT_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE};
    auto openMenu = [&] {
        // An id gets an entry only if the menu contains its action. An item missing from the menu
        // thus shows as a smaller map, not as a disabled item.
        std::map<UINT, bool> enabled;
        bool opened = false;
        // Queued before the event is sent, because the menu may run a loop of its own and keep
        // sendEvent from returning. The timer then fires inside that loop, reads the items and
        // closes the menu, which ends the wait.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            for (UINT id : selectionItems) {
                QAction* action = frame->Commands().Action(id);
                // The menu is searched for the very action object of the command table, so both
                // show one and the same enabled state.
                if (menu->actions().contains(action))
                    enabled[id] = action->isEnabled();
            }
            ui::SaveScreenshot(*menu, QString("PvMain-context-menu-phonebook-%1")
                                          .arg(view->GetSelectedCount() ? "selection" : "no-selection"));
            menu->close();
        });
        const QPoint at = view->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(opened);
        return enabled;
    };

    view->clearSelection();
    std::map<UINT, bool> none = openMenu();
    // Without this check an empty map would let the loop below pass without looking at anything.
    ASSERT_EQ(none.size(), std::size(selectionItems));
    for (const auto& [id, on] : none)
        EXPECT_FALSE(on) << id << " without a selection";

    view->selectRow(0);
    for (const auto& [id, on] : openMenu())
        EXPECT_TRUE(on) << id << " with one entry selected";
}

TEST_F(MainFrameTest, ScreenshotsOfEachView)
{
    for (int i = 0; i < 30; ++i)
        addPcContact("Contact " + std::to_string(i + 1), "0301234" + std::to_string(i));
    // Set openly, since waitReloadDone() below counts on the automatic reload and nothing here
    // asks for one by hand.
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 1);
    start();
    frame->resize(1000, 640);
    ASSERT_TRUE(waitOnline());
    ASSERT_TRUE(waitReloadDone());
    const char* names[] = {"phonebook", "sms", "organizer", "call-records"};
    for (int view = 0; view < 4; ++view) {
        frame->SwitchView(view);
        test::pumpFor(60ms);
        ui::SaveScreenshot(*frame, QString("PvMain-main-window-%1").arg(names[view]));
    }
    frame->SwitchView(0);
    test::pumpFor(30ms);
    // The menus as they open, with their items' states.
    const char* menus[] = {"file", "edit", "view", "phone", "tools", "help"};
    // The names follow the order of the menu bar, as the start-up test checks it. A menu added or
    // moved there would put pictures under the wrong names here.
    for (int m = 0; m < 6; ++m) {
        QMenu* menu = frame->menuBar()->actions()[m]->menu();
        // popup() returns at once, unlike exec(), so the picture can be taken after a short pump
        // and the menu hidden by the test.
        menu->popup(frame->mapToGlobal(QPoint(20, 30)));
        test::pumpFor(30ms);
        ui::SaveScreenshot(*menu, QString("PvMain-main-window-menu-%1").arg(menus[m]));
        menu->hide();
    }
    QMenu* sort = frame->SortMenu();
    sort->popup(frame->mapToGlobal(QPoint(20, 30)));
    test::pumpFor(30ms);
    ui::SaveScreenshot(*sort, "PvMain-main-window-menu-sort");
    sort->hide();
    // The views' context menus, the default item first and bold.
    const struct {
        UINT id;
        const char* name;
    } contexts[] = {{12547, "phonebook"}, {12548, "sms"}, {12546, "organizer"}, {12544, "call-records"}};
    for (const auto& c : contexts) {
        // The menus are loaded straight from the resources with a handler that does nothing, so no
        // view needs to be active and choosing an item would have no effect.
        auto menu = ui::LoadPopupMenu(c.id, 0, [](UINT) {}, frame.get());
        ASSERT_NE(menu, nullptr) << c.id;
        // The call records' menu has no default item to check; a double click in that view opens
        // nothing either.
        if (c.id != 12544) {
            ASSERT_NE(menu->defaultAction(), nullptr) << c.id;
            EXPECT_EQ(menu->defaultAction(), menu->actions().front()) << c.id;
        }
        menu->popup(frame->mapToGlobal(QPoint(40, 40)));
        test::pumpFor(30ms);
        ui::SaveScreenshot(*menu, QString("PvMain-context-menu-%1").arg(c.name));
        menu->hide();
    }
}

} // namespace
