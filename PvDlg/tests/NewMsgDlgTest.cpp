// The message composer typed into as a user does and run against the handset:
// sends to phonebook names, the free places a store needs, retries, a link
// lost mid-run, the offline rules, and the mail link.
#include "PvDlg/NewMsgDlg.h"
#include "PvDlg/PvPhoneEditEx.h"
#include "PvDlg/SelPhNoDlg.h"

#include "PvDlg/tests/DialogPhone.h"
#include "PvDlg/tests/DlgSupport.h"
#include "PvData/Sms.h"
#include "Platform/Ui/Format.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

using test::DataEnvironment;

TEST(NewMsgTest, TheMailLinkIsPercentEncoded)
{
    // Typed characters with a meaning in a link lose it: '?' becomes %3F, '=' %3D and '&' %26, so
    // neither an address nor the body can begin another header field. The '@' of an address stays
    // but becomes %40 in the body, the comma between addresses stays as the separator, and a line
    // break becomes %0D%0A.
    struct Case {
        const char* what;
        std::vector<std::string> addresses;
        std::string body, link;
    } cases[] = {
        {"no address: the body only", {}, "Hi there", "mailto:?body=Hi%20there"},
        {"two addresses", {"anna@example.org", "bert@example.org"}, "", "mailto:anna@example.org,bert@example.org"},
        {"a typed header stays text", {"a@x.org?cc=evil@x.org"}, "a&bcc=evil@x.org\r\nX: y",
         "mailto:a@x.org%3Fcc%3Devil@x.org?body=a%26bcc%3Devil%40x.org%0D%0AX%3A%20y"},
        {"non-ASCII text as UTF-8", {}, "Grüße", "mailto:?body=Gr%C3%BC%C3%9Fe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newmsg::MailLink(c.addresses, c.body), c.link) << c.what;
}

// Loads the messages and the phonebook before each test, so that recipients can be found by name
// and the stores count as loaded. The helpers drive the composer through its own controls, and
// sends() reads the result from the handset's record.
class NewMsgPhone : public dlgtest::DialogPhone {
protected:
    void SetUp() override
    {
        dlgtest::DialogPhone::SetUp();
        load();
    }
    // The base's load has to be named with its class, because this function hides it.
    void load() { DialogPhone::load({&CSMS::Instance(), &CPhonebook::Instance()}); }
    static void type(CNewMsgDlg& d, UINT id, const QString& text)
    {
        // A widget has the focus only in the active window, so the dialog is activated first. The
        // wait gives up after half a second without failing the test.
        QWidget* w = d.GetDlgItem(id);
        d.activateWindow();
        QApplication::setActiveWindow(&d);
        w->setFocus();
        test::pumpUntil([&] { return w->hasFocus(); }, std::chrono::milliseconds(500));
        QTest::keyClicks(w, text);
    }
    static void choose(CNewMsgDlg& d, newmsg::Action action)
    {
        auto* combo = d.Item<QComboBox>(pvdlg::IDC_MSG_ACTION);
        // Selects the entry and then sends the selection change itself, so that the dialog adapts
        // to the action as it does after a user's choice.
        combo->setCurrentIndex(action);
        d.SendNotify({pvdlg::IDC_MSG_ACTION, ui::Notify::SelChange, action, -1, {}});
    }
    static void ok(CNewMsgDlg& d) { QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton); }
    // Counts the send commands the handset received, refused ones included, so a retry adds one.
    // The search with rfind at position 0 tests for a prefix.
    int sends() const
    {
        const auto r = const_cast<NewMsgPhone*>(this)->handset().requests();
        return static_cast<int>(std::count_if(r.begin(), r.end(), [](const std::string& s) { return s.rfind("AT+CMGS", 0) == 0; }));
    }
    // Messages of a store: as many as `count`.
    void fill(STORAGE storage, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto m = std::make_unique<CSMSItem>(storage);
            m->SetMessage("old " + std::to_string(i));
            m->SetPhone("0301", -1);
            m->SetType(SMSTYPE_STO_UNSENT);
            // A failed assertion leaves only this helper; the calling test goes on.
            ASSERT_TRUE(CPvItem::Save(m));
        }
    }
};

TEST_F(NewMsgPhone, AMessageToTwoContactsIsSentToBoth)
{
    entry(STORAGE_SIM, "Anna", "0301111");
    entry(STORAGE_PHONE, "Bert", "0302222");
    // Drops the commands that saving the two entries caused, so that the record below holds only
    // the dialog's.
    handset().clearRequests();
    CNewMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.Item<QComboBox>(pvdlg::IDC_MSG_ACTION)->currentIndex(), newmsg::ACTION_SEND);
    EXPECT_EQ(dialog.Item<QComboBox>(pvdlg::IDC_MSG_VALIDITY)->currentIndex(), 3);
    type(dialog, pvdlg::IDC_MSG_RECIPIENTS, "Anna; Bert");
    type(dialog, pvdlg::IDC_MSG_TEXT, "See you at eight");
    ok(dialog);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(dialog.isVisible());
    // The names are resolved to numbers in the order typed, although one entry is on the SIM and
    // the other in the phone.
    EXPECT_EQ(dialog.GetPhoneArray(), (std::vector<CTelephone>{"0301111", "0302222"}));
    EXPECT_EQ(dialog.DoneCount(), 2);
    const auto r = handset().requests();
    std::vector<std::string> sent;
    for (const std::string& s : r)
        if (s.rfind("AT+CMGS", 0) == 0)
            sent.push_back(s.substr(0, s.find('\r')));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("0301111"), std::string::npos);
    EXPECT_NE(sent[1].find("0302222"), std::string::npos);
    EXPECT_TRUE(test::Listed<CSMSItem>(CSMS::Instance(), STORAGE_SIM).empty()) << "a send stores nothing";
}

TEST_F(NewMsgPhone, APickedNumberTooLongForARecipientIsRefusedNotCut)
{
    entry(STORAGE_PC, "Lang", "+49301234567890123456789");   // 24 characters
    entry(STORAGE_SIM, "Kurz", "0301111");
    CNewMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    auto* recipients = dialog.Item<CPvPhoneEditEx>(pvdlg::IDC_MSG_RECIPIENTS);
    const auto pick = [&](UINT store) {
        // Queued before the click, because the search button runs the picker modally and the click
        // returns only when it has closed. The timer fires inside the picker's own loop, chooses
        // the store and confirms the entry offered there.
        QTimer::singleShot(0, [store] {
            auto* picker = dynamic_cast<CSelPhNoDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            QTest::mouseClick(picker->GetDlgItem(store), Qt::LeftButton);
            QTest::mouseClick(picker->GetDlgItem(IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_MSG_SEARCH), Qt::LeftButton);
    };
    pick(pvdlg::IDC_SELPHNO_PC);
    // The number has 24 characters and the limit named in the box is 20.
    EXPECT_EQ(boxes(), std::vector<std::string>{ui::FormatResourceText(textid::IDS_NUMBER_TOO_LONG, {20})});
    EXPECT_EQ(recipients->ProgramText(), "") << "nothing of the number is taken";
    boxes().clear();
    pick(pvdlg::IDC_SELPHNO_SIM);
    EXPECT_TRUE(boxes().empty());
    // Only the start is compared, since the field may put a separator behind a picked number.
    EXPECT_EQ(recipients->ProgramText().toStdString().find("0301111"), 0u);
}

TEST_F(NewMsgPhone, StoringNeedsAFreePlaceForEveryRecipient)
{
    fill(STORAGE_SIM, 28); // of 30
    load();
    // The cases share one SIM with two free places, so their order matters. Storing for three is
    // refused before anything is sent, sending to three uses no place, and only the last case
    // stores, which takes the SIM from 28 to 30.
    struct Case {
        const char* what;
        newmsg::Action action;
        QString recipients;
        std::string box;
        int done;
    } cases[] = {
        {"three to store, two places", newmsg::ACTION_SEND_AND_STORE, "0301;0302;0303",
         ui::FormatResourceText(textid::IDS_SMS_NOT_ENOUGH_ROOM, {2}), 0},
        {"sending needs no place", newmsg::ACTION_SEND, "0301;0302;0303", "", 3},
        {"a send to nobody", newmsg::ACTION_SEND, "", DataEnvironment::text(textid::IDS_NO_RECIPIENT), 0},
        {"two stored in the two places", newmsg::ACTION_STORE, "0301;0302", "", 2},
    };
    for (const Case& c : cases) {
        boxes().clear();
        CNewMsgDlg dialog;
        dialog.SetStorageType(STORAGE_SIM);
        ASSERT_TRUE(dialog.Create()) << c.what;
        choose(dialog, c.action);
        type(dialog, pvdlg::IDC_MSG_RECIPIENTS, c.recipients);
        type(dialog, pvdlg::IDC_MSG_TEXT, "Hello");
        ok(dialog);
        // A refusal leaves the composer open with its text; a finished run closes it.
        EXPECT_EQ(dialog.isVisible(), !c.box.empty()) << c.what;
        if (c.box.empty())
            EXPECT_TRUE(boxes().empty()) << c.what;
        else
            EXPECT_EQ(boxes(), std::vector<std::string>{c.box}) << c.what;
        EXPECT_EQ(dialog.DoneCount(), c.done) << c.what;
    }
    EXPECT_EQ(test::Listed<CSMSItem>(CSMS::Instance(), STORAGE_SIM).size(), 30u);
    // A store to nobody on the PC keeps one message without a number.
    CNewMsgDlg dialog;
    // No store is set here, so the composer starts on the PC, and the full SIM does not matter.
    ASSERT_TRUE(dialog.Create());
    choose(dialog, newmsg::ACTION_STORE);
    type(dialog, pvdlg::IDC_MSG_TEXT, "Draft");
    ok(dialog);
    const auto pc = test::Listed<CSMSItem>(CSMS::Instance(), STORAGE_PC);
    ASSERT_EQ(pc.size(), 1u);
    EXPECT_EQ(pc[0]->GetPhone(), "");
    EXPECT_EQ(pc[0]->GetMessage(), "Draft");
}

TEST_F(NewMsgPhone, AFailedSendIsRetriedForTheSameRecipientOrSkipped)
{
    // The answers are used up in order. Once they are gone the handler says No, so an unexpected
    // further question cannot keep the retries going.
    std::vector<int> answers{IDYES, IDNO};
    std::vector<std::string> asked;
    // Takes the place of the fixture's recording handler, so the questions land in asked and not
    // in boxes().
    const auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
        asked.push_back(text);
        const int a = answers.empty() ? IDNO : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return a;
    });
    // The rule refuses two sends and then no longer applies, so the third send gets through.
    handset().addRule(handset::Rule{"AT+CMGS", handset::Rule::Action::CmeError, 500, {}, 2});
    handset().clearRequests();
    CNewMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    type(dialog, pvdlg::IDC_MSG_RECIPIENTS, "0301;0302");
    type(dialog, pvdlg::IDC_MSG_TEXT, "Hi");
    ok(dialog);
    // Put back before the checks: the handler refers to locals of this test, and a failing ASSERT
    // would leave the test at once.
    SetMessageBoxHandler(previous);
    // 0301 fails, Yes: 0301 again fails, No: on to 0302, which goes.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].rfind(DataEnvironment::text(textid::IDS_SMS_RETRY_SEND), 0), 0u);
    EXPECT_NE(asked[0].find("0301"), std::string::npos);
    // Two tries for 0301 and one for 0302 make three commands, but only the last succeeded, so the
    // done count is 1.
    EXPECT_EQ(sends(), 3);
    EXPECT_EQ(dialog.DoneCount(), 1);
}

TEST_F(NewMsgPhone, ALostLinkKeepsTheRecipientsNotReached)
{
    CNewMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    type(dialog, pvdlg::IDC_MSG_RECIPIENTS, "0301;0302;0303");
    type(dialog, pvdlg::IDC_MSG_TEXT, "Hi");
    // The link drops after the composer was opened and filled in, so it is the run itself that
    // meets the loss.
    handset().hangUp();
    ok(dialog);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_FALSE(boxes().empty());
    // None of the three was reached, hence 0 and 3. Only the last box is compared, as others may
    // come before it.
    EXPECT_EQ(boxes().back(), ui::FormatResourceText(textid::IDS_NEWMSG_LINK_LOST, {0, 3}));
    QWidget* field = dialog.GetDlgItem(pvdlg::IDC_MSG_RECIPIENTS);
    // The recipients come back from the dialog's own list: typed without blanks, they now stand
    // with a blank behind each semicolon.
    EXPECT_EQ(static_cast<CPvPhoneEditEx*>(field)->ProgramText(), "0301; 0302; 0303");
}

TEST_F(NewMsgPhone, OfflineAndStoresNotLoaded)
{
    // This message is never saved to a store. The dialog is given its address, so it is declared
    // outside the block and outlives the dialog.
    CSMSItem received(STORAGE_PHONE);
    received.SetPhone("0301", -1);
    received.SetMessage("Hello");
    {
        CNewMsgDlg dialog;
        // Mode, message and store are set before Create, because the title and the recipients are
        // filled in as the window is built.
        dialog.SetOpenMode(CNewMsgDlg::MODE_EDIT);
        dialog.SetItemToEdit(&received);
        dialog.SetStorageType(STORAGE_PHONE);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.GetWindowText(), DataEnvironment::text(textid::IDS_TITLE_EDIT_SMS));
        EXPECT_EQ(static_cast<CPvPhoneEditEx*>(dialog.GetDlgItem(pvdlg::IDC_MSG_RECIPIENTS))->ProgramText(), "0301");
        // Only the window is told that the phone has gone; the handset itself stays connected.
        SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
        EXPECT_FALSE(dialog.isVisible()) << "opened on the phone's message: closes";
    }
    {
        CNewMsgDlg dialog;
        // A new message holds nothing that belongs to the phone, so the composer stays open and
        // moves from the SIM to the PC. Sending is no longer possible, so the action changes to
        // storing and is locked.
        dialog.SetStorageType(STORAGE_SIM);
        ASSERT_TRUE(dialog.Create());
        SendMessage(dialog.GetSafeHwnd(), WM_OFFLINE, 0, 0);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetStorageType(), STORAGE_PC);
        EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_MSG_PC));
        EXPECT_EQ(dialog.Item<QComboBox>(pvdlg::IDC_MSG_ACTION)->currentIndex(), newmsg::ACTION_STORE);
        EXPECT_FALSE(dialog.GetDlgItem(pvdlg::IDC_MSG_ACTION)->isEnabled());
    }
    // The phone's messages not loaded, and the store chosen: back to the PC.
    CSMS::Instance().SetLoadState(STORAGE_PHONE, LOADSTATE_NOT_LOADED);
    CNewMsgDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // The action starts as sending, so storing is chosen before the store is clicked.
    choose(dialog, newmsg::ACTION_STORE);
    QTest::mouseClick(dialog.GetDlgItem(pvdlg::IDC_MSG_PHONE), Qt::LeftButton);
    EXPECT_EQ(boxes(), std::vector<std::string>{DataEnvironment::text(textid::IDS_NOT_LOADED_SMS)});
    EXPECT_TRUE(dialog.IsDlgButtonChecked(pvdlg::IDC_MSG_PC));
    EXPECT_EQ(dialog.GetStorageType(), STORAGE_PC);
}

TEST_F(NewMsgPhone, LooksRightInEachLanguage)
{
    std::unique_ptr<CNewMsgDlg> dialog;
    dlgtest::CheckLookInEachLanguage(
        "sms-composer",
        [&](dlgtest::Language) {
            dialog = std::make_unique<CNewMsgDlg>();
            dialog->SetStorageType(STORAGE_SIM);
            EXPECT_TRUE(dialog->Create());
            // Mixes a bare number with a name, so that both kinds of recipient are in the picture.
            static_cast<CPvPhoneEditEx*>(dialog->GetDlgItem(pvdlg::IDC_MSG_RECIPIENTS))->SetProgramText("0301234; Anna");
            return static_cast<QWidget*>(dialog.get());
        },
        [&] { dialog.reset(); });
}

} // namespace
