// The reload dialog and its worker against the simulated handset on a
// pseudo-terminal through the real phone library and data library: the
// progress texts and the bar, Stop and a second reload waiting for the first,
// the handset's password asked once on the GUI thread, the phone going
// offline, failures, and the workers joined at quit.
#include "PvMain/ReloadDlg.h"

#include "PvData/tests/DataFixture.h"
#include "PvMain/tests/PhoneEntries.h"

#include "Platform/Ui/GuiThread.h"
#include "Platform/Ui/Screenshots.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "PvLib/PasswordDlg.h"
#include "PvLib/PvDialog.h"
#include "Resources/TextIds.h"
#include "tests/support/ModalWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <atomic>

namespace {

using test::DataEnvironment;

using test::WhenModalOpens;

// A reload dialog that keeps every progress text it showed.
class RecordingReloadDlg : public CReloadDlg {
public:
    using CReloadDlg::CReloadDlg;
    std::vector<std::string> texts;
    std::function<void(const ReloadProgress&)> onProgress;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_RELOADPROGRESS && wParam && onProgress)
            onProgress(*reinterpret_cast<const ReloadProgress*>(wParam));
        const LRESULT result = CReloadDlg::WindowProc(message, wParam, lParam);
        if (message == WM_RELOADPROGRESS && (texts.empty() || texts.back() != ProgressText().toStdString()))
            texts.push_back(ProgressText().toStdString());
        return result;
    }
};

TEST(ReloadCommandsTest, EachCommandReadsItsKindsAndIsEnabledOnlyOnlineWithAKnownModel)
{
    const struct {
        UINT command;
        int kinds;
        int view;
    } cases[] = {
        {40961, 511, -1}, {40962, 1, 0}, {40963, 2, 1}, {40964, 240, 2}, {40965, 256, 3},
    };
    for (const auto& c : cases) {
        const ReloadCommand* entry = FindReloadCommand(c.command);
        ASSERT_NE(entry, nullptr) << c.command;
        EXPECT_EQ(entry->kinds, c.kinds) << c.command;
        EXPECT_EQ(entry->view, c.view) << c.command;
    }
    EXPECT_EQ(FindReloadCommand(40966), nullptr);
    EXPECT_TRUE(ReloadEnabled(true, 3));
    EXPECT_FALSE(ReloadEnabled(true, 0)) << "the model is not known yet";
    EXPECT_FALSE(ReloadEnabled(false, 3));
}

class ReloadDialog : public test::DataPhone {
protected:
    void SetUp() override
    {
        test::DataPhone::SetUp();
        store_ = std::make_unique<test::RealStore>();
        ASSERT_TRUE(store_->opened());
        doc_ = std::make_unique<CPvDoc>();
        previousBox_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes.push_back(text);
            return (type & 0xF) == MB_YESNO ? answer : IDOK;
        });
    }
    void TearDown() override
    {
        CReloadDlg::CancelAndJoinAll();
        CReloadDlg::SetPasswordPrompt(nullptr);
        SetMessageBoxHandler(previousBox_);
        doc_.reset();
        store_.reset();
        test::DataPhone::TearDown();
    }

    void fillPhonebook(int count)
    {
        test::WritePhoneEntries(count);
        handset().clearRequests();
    }

    static std::string text(UINT id) { return DataEnvironment::text(id); }

    std::unique_ptr<test::RealStore> store_;
    std::unique_ptr<CPvDoc> doc_;
    MessageBoxHandler previousBox_;
    std::vector<std::string> boxes;
    int answer = IDYES;
};

TEST_F(ReloadDialog, ShowsTheStoreAndKindBeingReadWithTheCountsAndTheBar)
{
    fillPhonebook(3);
    // The records as the document sends them, shown as they come. The
    // dialog's own worker waits at the lock's door: an earlier reload holds
    // the lock, stuck on a handset that does not answer.
    handset().setSilent(true);
    CReloadDlg earlier(PVDATA_PHONEBOOK);
    ASSERT_TRUE(earlier.Create());
    RecordingReloadDlg dialog(PVDATA_PHONEBOOK);
    ASSERT_TRUE(dialog.Create());
    // Checked before the records: the earlier reload gives up once the retry
    // rule has run out, which a loaded machine can reach before the end.
    EXPECT_TRUE(test::pumpUntil([&] { return dialog.WaitingForLock(); }, test::kHandsetWait));
    struct Case {
        const char* what;
        ReloadProgress record;
        std::string text;
        int upper;
        int pos;
    };
    const Case cases[] = {
        {"a count", {PVDATA_PHONEBOOK, STORAGE_PHONE, 3, 10}, "Reading from Phone: Phonebook (3/10)", 10, 3},
        {"the same total again", {PVDATA_PHONEBOOK, STORAGE_PHONE, 4, 10}, "Reading from Phone: Phonebook (4/10)", 10, 4},
        {"the password being asked", {PVDATA_SMS, STORAGE_SIM, 0, -1}, "Reading from SIM: SMS", 1, 0},
        {"no entry read yet", {PVDATA_TODO, STORAGE_PHONE, -1, -1}, "Reading from Phone: To-do", 1, 0},
        {"the call records", {PVDATA_CALLRECORDS, STORAGE_PHONE, 2, 7}, "Reading from Phone: Call records (2/7)", 7, 2},
        {"a kind it does not name", {8, STORAGE_PHONE, 1, 2}, "", 2, 1},
        {"a store it does not name", {PVDATA_SMS, 3, 1, 3}, "", 3, 1},
    };
    for (const Case& c : cases) {
        ReloadProgress record = c.record;
        EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_RELOADPROGRESS, reinterpret_cast<WPARAM>(&record), 0), 1)
            << c.what;
        EXPECT_EQ(dialog.ProgressText().toStdString(), c.text) << c.what;
        ASSERT_NE(dialog.ProgressBar(), nullptr);
        EXPECT_EQ(dialog.ProgressBar()->GetUpper(), c.upper) << c.what;
        EXPECT_EQ(dialog.ProgressBar()->GetPos(), c.pos) << c.what;
        EXPECT_EQ(record.total, c.record.total) << "the sender's record is left as it was";
        if (std::string(c.what) == "a count") {
            test::pumpFor(std::chrono::milliseconds(50));
            ui::SaveScreenshot(dialog, "PvMain-reload-dialog");
        }
    }
    // A total of 0 changes nothing.
    ReloadProgress none{PVDATA_SMS, STORAGE_PHONE, 0, 0};
    EXPECT_EQ(SendMessage(dialog.GetSafeHwnd(), WM_RELOADPROGRESS, reinterpret_cast<WPARAM>(&none), 0), 0);
    EXPECT_EQ(dialog.ProgressBar()->GetUpper(), 3);
    dialog.DestroyWindow();
    earlier.DestroyWindow();
    handset().setSilent(false);
}

TEST_F(ReloadDialog, AReloadOfEverythingReadsThePhoneAndEndsWithOk)
{
    fillPhonebook(3);
    RecordingReloadDlg dialog(PVDATA_ALL);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PHONE), 3);
    EXPECT_EQ(CPhonebook::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);
    EXPECT_EQ(CSMS::Instance().GetLoadState(STORAGE_SIM), LOADSTATE_LOADED);
    EXPECT_EQ(CCallRecords::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);
    ASSERT_FALSE(dialog.texts.empty());
    EXPECT_NE(std::find(dialog.texts.begin(), dialog.texts.end(), "Reading from Phone: Phonebook (3/3)"),
              dialog.texts.end());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReloadDialog, TheHandsetPasswordIsAskedOnceOnTheGuiThreadWhileTheWorkerWaits)
{
    reconnectAs("VELMORA VRN-D100");
    handset().withState([](handset::HandsetState& s) {
        s.messageLock = true;
        s.lockPassword = "1234";
    });
    int asked = 0;
    // The user types the password into the box over the dialog.
    WhenModalOpens<CReloadDlg>([&](CReloadDlg*) {
        WhenModalOpens<CPasswordDlg>([&](CPasswordDlg* box) {
            ++asked;
            EXPECT_TRUE(ui::IsGuiThread());
            EXPECT_EQ(box->GetDlgItemText(IDC_PASSWORD_LABEL), text(textid::IDS_RELOAD_PASSWORD));
            auto* edit = box->Item<QLineEdit>(IDC_PASSWORD);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            QTest::keyClicks(edit, "1234");
            QTest::keyClick(edit, Qt::Key_Return);
        });
    });
    CReloadDlg dialog(PVDATA_SMS);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CSMS::Instance().GetLoadState(STORAGE_PHONE), LOADSTATE_LOADED);
}

TEST_F(ReloadDialog, StopAsksThenASecondReloadWaitsUntilTheFirstHasLeft)
{
    fillPhonebook(4);
    RecordingReloadDlg first(PVDATA_PHONEBOOK);
    // The phone falls silent once the first entry is in: the first worker
    // hangs in its next exchange.
    first.onProgress = [&](const ReloadProgress& p) {
        if (p.done >= 1)
            handset().setSilent(true);
    };
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(test::pumpUntil([&] { return first.ProgressText().endsWith("(1/4)"); }, test::kHandsetWait));
    answer = IDNO;
    QTest::mouseClick(first.GetDlgItem(IDC_RELOAD_STOP), Qt::LeftButton);
    EXPECT_EQ(boxes, std::vector<std::string>{text(textid::IDS_RELOAD_STOP)});
    EXPECT_TRUE(first.isVisible()) << "No keeps reading";
    answer = IDYES;
    QTest::mouseClick(first.GetDlgItem(IDC_RELOAD_STOP), Qt::LeftButton);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(first.result(), IDCANCEL);

    CReloadDlg second(PVDATA_PHONEBOOK);
    ASSERT_TRUE(second.Create());
    // Its worker starts and finds the lock held (a loaded machine may take a
    // while to run it).
    EXPECT_TRUE(test::pumpUntil([&] { return second.WaitingForLock(); }, test::kHandsetWait))
        << "the first worker is still inside the reload";
    EXPECT_TRUE(second.isVisible());
    handset().setSilent(false);
    ASSERT_TRUE(test::pumpUntil([&] { return !second.isVisible(); }, test::kHandsetWait));
    EXPECT_EQ(second.result(), IDOK);
    EXPECT_EQ(CPhonebook::Instance().GetItemCount(STORAGE_PHONE), 4);
    first.DestroyWindow();
    second.DestroyWindow();
}

TEST_F(ReloadDialog, ThePhoneGoingOfflineClosesItWithoutAQuestion)
{
    fillPhonebook(2);
    handset().setSilent(true);
    CReloadDlg dialog(PVDATA_PHONEBOOK);
    ASSERT_TRUE(dialog.Create());
    SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_TRUE(boxes.empty());
    dialog.DestroyWindow();
    handset().setSilent(false);
}

TEST_F(ReloadDialog, AFailedReloadClosesItsDialogAndSaysWhatFailed)
{
    fillPhonebook(2);
    struct Case {
        const char* what;
        std::function<void()> breakPhone;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"the phone does not say how many entries it holds",
         [&] {
             handset::Rule rule = handset::Rule::cmeError("AT+CPBS", 100);
             rule.times = handset::Rule::kEveryTime;
             handset().addRule(rule);
         },
         {"The data could not be read from the phone (Phonebook from Phone).\nPlease reload the data."}},
        {"the link is lost: the frame goes offline, nothing more is said",
         [&] {
             handset().hangUp();
             // The reload starts once the library has seen the line go, as
             // the frame's would after the phone was pulled.
             ASSERT_TRUE(test::pumpUntil([] { return !CommIsConnected(); }, test::kHandsetWait));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        c.breakPhone();
        CReloadDlg dialog(PVDATA_PHONEBOOK);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(boxes, c.told);
    }
}

TEST_F(ReloadDialog, AReloadStillRunningAtQuitIsCancelledAndJoined)
{
    fillPhonebook(2);
    handset().setSilent(true);
    auto dialog = std::make_unique<CReloadDlg>(PVDATA_PHONEBOOK);
    ASSERT_TRUE(dialog->Create());
    test::pumpFor(std::chrono::milliseconds(50));
    dialog.reset();
    CReloadDlg::CancelAndJoinAll();
    handset().setSilent(false);
    // Nothing is left running: a new reload takes the lock at once.
    CReloadDlg next(PVDATA_PHONEBOOK);
    EXPECT_EQ(next.DoModal(), IDOK);
}

} // namespace
