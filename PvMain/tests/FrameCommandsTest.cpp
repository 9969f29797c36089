// The main window's commands through the frame's router, as the menus and keys
// send them: a small window in the frame's place with the four real views over
// the real document and local store, and the simulated handset where a command
// talks to the phone. The enable rules are a table of cases for every id.
#include "PvMain/FrameCommands.h"

#include "PvMain/AppSettings.h"
#include "PvMain/CallRecordsView.h"
#include "PvMain/OrganizerView.h"
#include "PvMain/PhoneBookView.h"
#include "PvMain/SMSView.h"
#include "PvMain/tests/ViewFixture.h"

#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Format.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "PvMain/Languages.h"
#include "PvMain/tests/FrameCommandsTestDialogs.h"
#include "Resources/TextIds.h"
#include "Resources/Templates/Ids_PvDlg.h"
#include "VLMGSMAPI/Sms.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace framecmd;
using test::ViewEnvironment;

// ---------------------------------------------------------------------------
// The enable rules.

struct RuleCase {
    const char* what;
    std::vector<UINT> ids;
    // Applied to a fresh Idle() context, so a case states just what differs from it; the cases
    // without a view replace the whole context instead.
    std::function<void(CommandContext&)> set;
    CommandState expected;
};

// For commands that carry no check mark: nullopt says there is none to show, where Mark(on, false)
// says there is one and it is off.
CommandState Enabled(bool on)
{
    return {on, std::nullopt};
}

CommandState Mark(bool on, bool mark)
{
    return {on, mark};
}

// A context with a view shown, nothing selected, offline.
CommandContext Idle()
{
    // Fields not set here keep their defaults, and the cases rest on those: no selection, empty
    // cut and copy lists, not busy, no sorted column and ascending order. With six columns, 0 to
    // 5, the sort ids up to 40994 have a column and 40995 is the first without one.
    CommandContext c;
    c.currentView = kPhonebookView;
    c.hasView = true;
    c.viewKind = 0;
    c.rowCount = 3;
    c.columnCount = 6;
    return c;
}

// Both ends are included: Range(40961, 40965) gives five ids.
std::vector<UINT> Range(UINT first, UINT last)
{
    std::vector<UINT> ids;
    for (UINT id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Runs EvaluateCommand on plain contexts, with no window or store behind it. An id may stand in
// several cases, since a rule may need one case for on and another for off; the check at the end
// makes sure none is left out.
TEST(CommandRules, EveryIdOfTheRange)
{
    // The inner function runs after online() has returned, so it must hold the model by value;
    // select() below does the same with view and count.
    const auto online = [](int model) {
        return [model](CommandContext& c) {
            c.online = true;
            c.modelId = model;
        };
    };
    const auto select = [](int view, int count) {
        return [view, count](CommandContext& c) {
            c.currentView = view;
            c.selectedCount = count;
        };
    };
    const auto none = [](CommandContext&) {};
    // The ids are written as numbers, so the table also pins the values behind the command names.
    // Sort column n has the id 40989 + n, so sortColumn 3 marks 40992; 40989 itself has no action.
    const RuleCase cases[] = {
        {"the reloads are the frame's", Range(40961, 40965), online(3), Enabled(false)},
        {"ids without an action", {40960, 40973, 40981, 40986, 40989, 41028}, online(3), Enabled(false)},
        {"always: setup, print setup, new entries, presets, import/export, help, update",
         {40966, 40967, 40970, 40971, 40972, 41015, 41019, 41022, 41026, 41027}, none, Enabled(true)},
        {"always, also without a view", {40966, 40970, 40971, 40972, 41015, 41019, 41022, 41026, 41027},
         [](CommandContext& c) { c = CommandContext{}; }, Enabled(true)},
        {"print and preview need a view", {40968, 40969}, none, Enabled(true)},
        {"no view: no view command", {40968, 40969, 40974, 40975, 40976, 40977, 40978, 40979, 40980},
         [](CommandContext& c) { c = CommandContext{}; }, Enabled(false)},
        {"a working view takes no command", {40968, 40969, 40974, 40975, 40976, 40978, 40979, 40980},
         [](CommandContext& c) {
             // The selection would enable edit, cut, copy and delete, so it must be the busy flag
             // that turns them off.
             c.viewBusy = true;
             c.selectedCount = 1;
         },
         Enabled(false)},
        {"select all", {40980}, none, Enabled(true)},
        {"edit: nothing selected", {40974}, none, Enabled(false)},
        {"edit: one row", {40974}, select(kPhonebookView, 1), Enabled(true)},
        {"edit: one message", {40974}, select(kSmsView, 1), Enabled(true)},
        {"edit: one organizer entry", {40974}, select(kOrganizerView, 1), Enabled(true)},
        {"edit: two rows", {40974}, select(kPhonebookView, 2), Enabled(false)},
        {"edit: never a call record", {40974}, select(kCallRecordsView, 1), Enabled(false)},
        {"cut, copy, delete: nothing selected", {40975, 40976, 40978}, none, Enabled(false)},
        {"cut, copy, delete: a selection", {40975, 40976, 40978}, select(kCallRecordsView, 2), Enabled(true)},
        {"paste: empty lists", {40977}, none, Enabled(false)},
        {"paste: the cut list", {40977}, [](CommandContext& c) { c.cutList = true; }, Enabled(true)},
        {"paste: the copy list", {40977}, [](CommandContext& c) { c.copyList = true; }, Enabled(true)},
        {"paste: never into every store at once", {40977},
         [](CommandContext& c) {
             // The copy list alone would enable paste; kind -1, which shows every store, leaves no
             // single store to paste into.
             c.copyList = true;
             c.viewKind = -1;
         },
         Enabled(false)},
        {"delete all: rows", {40979}, none, Enabled(true)},
        {"delete all: an empty list", {40979}, [](CommandContext& c) { c.rowCount = 0; }, Enabled(false)},
        {"the default view's mark", {40983}, [](CommandContext& c) { c.defaultView = 1; }, Mark(true, true)},
        {"the other views unmarked", {40982, 40984, 40985}, [](CommandContext& c) { c.defaultView = 1; },
         Mark(true, false)},
        {"sorting, no column sorted", {40987, 40988}, none, Mark(true, false)},
        {"ascending marked", {40987}, [](CommandContext& c) { c.sortColumn = 2; }, Mark(true, true)},
        {"descending unmarked then", {40988}, [](CommandContext& c) { c.sortColumn = 2; }, Mark(true, false)},
        {"descending marked", {40988},
         [](CommandContext& c) {
             c.sortColumn = 2;
             c.sortAscending = false;
         },
         Mark(true, true)},
        {"the sorted column marked", {40992}, [](CommandContext& c) { c.sortColumn = 3; }, Mark(true, true)},
        {"other columns unmarked", {40990, 40991, 40993, 40994}, [](CommandContext& c) { c.sortColumn = 3; },
         Mark(true, false)},
        {"columns the view does not have", Range(40995, 41012), none, Mark(false, false)},
        {"SMS to contact and e-mail: phonebook selection", {41013, 41014}, select(kPhonebookView, 2), Enabled(true)},
        {"SMS to contact and e-mail: nothing selected", {41013, 41014}, none, Enabled(false)},
        {"SMS to contact: not from messages", {41013}, select(kSmsView, 1), Enabled(false)},
        {"e-mail: a message to its sender", {41014}, select(kSmsView, 1), Enabled(true)},
        {"SMS to contact and e-mail: not from the organizer", {41013, 41014}, select(kOrganizerView, 1),
         Enabled(false)},
        {"new SMS from a message: a selected message", {41016, 41017, 41018}, select(kSmsView, 1), Enabled(true)},
        {"new SMS from a message: none selected", {41016, 41017, 41018},
         [](CommandContext& c) { c.currentView = kSmsView; }, Enabled(false)},
        {"new SMS from a message: not in the phonebook", {41016, 41017, 41018}, select(kPhonebookView, 1),
         Enabled(false)},
        {"senders offline", {41020, 41021}, none, Enabled(true)},
        {"senders online, model 1", {41020, 41021}, online(1), Enabled(true)},
        {"senders online, model 2", {41020, 41021}, online(2), Enabled(true)},
        {"senders online, model 3", {41020, 41021}, online(3), Enabled(false)},
        {"senders online, model not known yet", {41020, 41021}, online(0), Enabled(false)},
        {"file manager offline", {41023}, none, Enabled(true)},
        {"file manager online, model 1", {41023}, online(1), Enabled(false)},
        {"file manager online, model 2", {41023}, online(2), Enabled(false)},
        {"file manager online, model 3", {41023}, online(3), Enabled(true)},
        {"file manager online, model 8", {41023}, online(8), Enabled(true)},
        {"internet access: no program", {41024}, none, Enabled(false)},
        {"internet access: its program", {41024}, [](CommandContext& c) { c.internetAccessExists = true; },
         Enabled(true)},
        {"image editor: no program", {41025}, none, Enabled(false)},
        {"image editor: its program", {41025}, [](CommandContext& c) { c.imageEditorExists = true; }, Enabled(true)},
        {"outside the range", {40959, 41029}, none, Enabled(false)},
    };
    std::set<UINT> covered;
    for (const RuleCase& c : cases) {
        CommandContext context = Idle();
        c.set(context);
        for (UINT id : c.ids) {
            covered.insert(id);
            EXPECT_EQ(EvaluateCommand(id, context), c.expected) << c.what << ": " << id;
        }
    }
    // A command added to the range without a case fails here. The two ids outside the range are in
    // the set too, but this loop does not ask for them.
    for (UINT id = kFirstCommand; id <= kLastCommand; ++id)
        EXPECT_TRUE(covered.count(id)) << id << " has no case";
}

// Crosses the online flag with model numbers on both sides of each limit. Offline, the three
// commands are enabled whatever the model; online, model 0 enables none of them, models 1 and 2
// the senders, and 3, 4 and 9 the file manager.
TEST(CommandRules, SendersAndFileManagerByOnlineAndModel)
{
    for (bool online : {false, true}) {
        for (int model : {0, 1, 2, 3, 4, 9}) {
            CommandContext c = Idle();
            c.online = online;
            c.modelId = model;
            const bool senders = !online || model == 1 || model == 2;
            EXPECT_EQ(EvaluateCommand(ID_MELODY_SENDER, c).enabled, senders) << online << " " << model;
            EXPECT_EQ(EvaluateCommand(ID_IMAGE_SENDER, c).enabled, senders) << online << " " << model;
            EXPECT_EQ(EvaluateCommand(ID_FILE_MANAGER, c).enabled, !online || model > 2) << online << " " << model;
        }
    }
}

// An address goes into the link percent-encoded except for its @, so the ?, = and & in it become
// %3F, %3D and %26. Left as they are, the first ? would end the address and start the header
// fields.
TEST(MailLinks, AddressesAreEncodedSoNoneAddsAHeaderField)
{
    struct Case {
        const char* what;
        std::vector<std::string> addresses;
        std::string body;
        std::string link;
    } cases[] = {
        {"no address", {}, "", "mailto:"},
        {"two addresses", {"anna@example.org", "carl@example.org"}, "", "mailto:anna@example.org,carl@example.org"},
        {"a question mark and ampersand stay in the address", {"x@example.org?cc=eve@example.org&bcc=mallory"}, "",
         "mailto:x@example.org%3Fcc%3Deve@example.org%26bcc%3Dmallory"},
        {"a text as the body", {"anna@example.org"}, "Hi & bye?", "mailto:anna@example.org?body=Hi%20%26%20bye%3F"},
    };
    for (const Case& c : cases) {
        const std::string link = MailLinkOf(c.addresses, c.body);
        EXPECT_EQ(link, c.link) << c.what;
        // Parsing the link again checks what a mail program would read from it: without a body
        // there must be no query at all.
        const QUrl url(QString::fromStdString(link));
        if (c.body.empty()) {
            EXPECT_FALSE(url.hasQuery()) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// The window in the frame's place.

class TestHost : public QWidget, public IFrameHost {
public:
    // The order of the views must match the view index constants, since ActiveView and SwitchView
    // use the index directly. The stack is each view's parent and deletes it, so the vector holds
    // plain pointers. Showing the window and running the events once gives the views their layout
    // before a test uses them.
    explicit TestHost(ViewEnvironment& env) : m_env(env)
    {
        auto* layout = new QHBoxLayout(this);
        stack = new QStackedWidget(this);
        layout->addWidget(stack);
        views = {new CPhoneBookView(stack), new CSMSView(stack), new COrganizerView(stack), new CCallRecordsView(stack)};
        for (CPvListView* v : views)
            stack->addWidget(v);
        resize(900, 420);
        show();
        QApplication::processEvents();
    }

    // A negative index stands for no view shown; current is otherwise used unchecked, so it must
    // lie within views.
    CPvListView* ActiveView() override { return current >= 0 ? views[static_cast<size_t>(current)] : nullptr; }
    int CurrentView() const override { return current; }
    int GetDefaultView() const override { return defaultView; }
    void SetDefaultView(int index) override { defaultView = index; }
    void SwitchView(int index) override
    {
        current = index;
        stack->setCurrentIndex(index);
    }
    void UpdateAllViews() override
    {
        // Counted so that a test can tell whether a command refreshed the views, then passed on so
        // that their rows really change.
        ++updates;
        for (CPvListView* v : views)
            v->OnUpdate();
    }
    CPvDoc& Document() override { return *m_env.doc; }
    HWND MainWindow() const override { return m_env.statusWindow.GetSafeHwnd(); }
    QWidget* Window() override { return this; }
    bool IsOnline() const override { return online; }
    MODELID ModelId() const override { return model; }
    // Just counts: the window stays open, so a test can go on after a command that ends the
    // program.
    void CloseFrame() override { ++closes; }

    QStackedWidget* stack = nullptr;
    std::vector<CPvListView*> views;
    int current = 0;
    int defaultView = 0;
    bool online = false;
    MODELID model = MODELID_NONE;
    int updates = 0;
    int closes = 0;

private:
    ViewEnvironment& m_env;
};

// The frame's router with the commands bound, the host around them.
struct Frame {
    // Bind comes last, when the three members exist. They are built in the order of their
    // declaration, host, router, commands, whatever the initialiser list says; commands takes the
    // host, so the host has to stay declared before it. Destruction runs the other way, and the
    // host goes last.
    explicit Frame(ViewEnvironment& env) : host(env), commands(host) { commands.Bind(router); }
    bool Command(UINT id) { return router.Dispatch(id); }
    bool Checked(UINT id)
    {
        QAction* action = router.Action(id);
        // The mark is set on update, so UpdateAll has to run before isChecked, or the answer could
        // come from an earlier state.
        router.UpdateAll();
        return action->isChecked();
    }
    void Show(int view, int kind)
    {
        // The view is switched by index, then the kind is set on that same view: in the store
        // views kinds 0, 1 and 2 are the PC, the phone and the SIM.
        host.SwitchView(view);
        host.views[static_cast<size_t>(view)]->SetCurrentKind(kind);
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        CPvListView* view = host.ActiveView();
        // Clearing first makes the given rows the whole selection. The Rows flag widens column 0
        // to the full row.
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TestHost host;
    ui::CommandRouter router;
    CFrameCommands commands;
};

// Answers the modal windows as they open, one answer each, in order; the
// answers left when it goes are dropped, so none reaches a later test.
class ModalAnswers {
public:
    // A modal window keeps the command that opened it from returning, so the test cannot act after
    // the call. The timer still fires inside the window's own event loop and plays the user there;
    // Then() must therefore be called before the command.
    ModalAnswers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Nothing is taken while no modal window is visible, while the one on top was the last
            // answered, or when the answers have run out. A window for which no answer is left
            // stays open and blocks the command.
            if (!modal || !modal->isVisible() || modal == m_last || m_answers.empty())
                return;
            // Remembered before the answer runs, because the answer may let events through and the
            // timer would find the same window again.
            m_last = modal;
            opened.push_back(cmdtest::DialogName(modal));
            // Taken out of the queue before it is called: if the answer opens another window, the
            // timer fires again inside it and must find the next answer in front.
            auto answer = std::move(m_answers.front());
            m_answers.pop_front();
            answer(modal);
        });
        m_timer.start();
    }
    void Then(std::function<void(QWidget*)> answer) { m_answers.push_back(std::move(answer)); }
    std::vector<std::string> opened;

private:
    QTimer m_timer;
    // Compared but not dereferenced, so it may outlast its window.
    QWidget* m_last = nullptr;
    std::deque<std::function<void(QWidget*)>> m_answers;
};

// A URL opener that records what it is asked and answers `accept`.
class Urls {
public:
    explicit Urls(bool accept = true)
    {
        // The opener is replaced for the life of this object, so no browser starts. The function
        // holds this, so the object must stay where it is until the destructor puts the previous
        // opener back.
        m_previous = ui::SetUrlOpener([this, accept](const QUrl& url) {
            opened.push_back(url);
            return accept;
        });
    }
    ~Urls() { ui::SetUrlOpener(m_previous); }
    std::vector<QUrl> opened;

private:
    ui::UrlOpener m_previous;
};

// Plain pointers into the phonebook, which keeps the ownership; they hold until its entries
// change. The cast relies on the collection containing phonebook items and nothing else.
std::vector<CPhonebookItem*> Listed(STORAGE storage)
{
    std::vector<CPhonebookItem*> out;
    for (const auto& item : CPhonebook::Instance().Items())
        if (item->GetStorage() == storage)
            out.push_back(static_cast<CPhonebookItem*>(item.get()));
    return out;
}

CPhonebookItem* AddEntry(STORAGE storage, const std::string& name, const std::string& mobile,
                         const std::string& email = "")
{
    auto item = std::make_unique<CPhonebookItem>(storage);
    item->SetName(name);
    item->SetPhone(mobile, -1);
    item->SetEmail(email);
    // Read before Save, which is given the unique_ptr itself and may empty it.
    CPhonebookItem* raw = item.get();
    EXPECT_TRUE(CPvItem::Save(item)) << name;
    return raw;
}

class CommandsOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.opened);
        test::QuietObserver observer;
        test::LoadPcStores(observer);
    }
    ViewEnvironment env;
};

// The table above tests the rules alone; this one tests that Context() is filled from the host and
// the active view, and that the router follows the rules as these change.
TEST_F(CommandsOffline, TheBindingAppliesTheRulesToWhatTheFrameShows)
{
    Frame frame(env);
    for (UINT id = kFirstReload; id <= kLastReload; ++id)
        EXPECT_FALSE(frame.router.HasHandler(id)) << id << " is the frame's";
    // What the host shows reaches the rules: a selection enables edit.
    AddEntry(STORAGE_PC, "Anna", "0301");
    frame.host.UpdateAllViews();
    frame.Show(kPhonebookView, 0);
    EXPECT_FALSE(frame.router.IsEnabled(ID_EDIT_ITEM));
    frame.SelectRows({0});
    EXPECT_TRUE(frame.router.IsEnabled(ID_EDIT_ITEM));
    EXPECT_TRUE(frame.router.IsEnabled(ID_SMS_TO_CONTACT));
    // Online with a model without a file system: the senders, not the file manager.
    frame.host.online = true;
    frame.host.model = MODELID_A120;
    EXPECT_TRUE(frame.router.IsEnabled(ID_IMAGE_SENDER));
    EXPECT_FALSE(frame.router.IsEnabled(ID_FILE_MANAGER));
    EXPECT_FALSE(frame.Command(ID_FILE_MANAGER)) << "a disabled command is refused however it is sent";
    // Each id but the reloads, which have no handler here, must give the same answer through the
    // router as straight from the rules, which catches an id bound to the wrong rule or not bound.
    for (UINT id = kFirstCommand; id <= kLastCommand; ++id) {
        if (id >= kFirstReload && id <= kLastReload)
            continue;
        EXPECT_EQ(frame.router.IsEnabled(id), EvaluateCommand(id, frame.commands.Context()).enabled) << id;
    }
}

TEST_F(CommandsOffline, TheViewMenuChoosesTheDefaultViewAndWritesIt)
{
    Frame frame(env);
    // The ids 40982 to 40985 go with the view indexes 0 to 3, so index 0, where the host starts,
    // marks 40982.
    EXPECT_TRUE(frame.Checked(40982));
    ASSERT_TRUE(frame.Command(40984));
    EXPECT_EQ(frame.host.CurrentView(), kOrganizerView);
    EXPECT_EQ(frame.host.GetDefaultView(), kOrganizerView);
    EXPECT_EQ(appsettings::DefaultView(), kOrganizerView);
    EXPECT_TRUE(frame.Checked(40984));
    EXPECT_FALSE(frame.Checked(40982));
    // 40981 and 40986 lie in the range and do nothing.
    EXPECT_FALSE(frame.Command(40981));
    EXPECT_FALSE(frame.Command(40986));
    EXPECT_EQ(appsettings::DefaultView(), kOrganizerView);
}

TEST_F(CommandsOffline, SortingWithoutASortedColumnSortsByTheFirst)
{
    // Saved out of alphabetical order, so Anna on top after the ascending sort cannot come from
    // the order of saving.
    AddEntry(STORAGE_PC, "Berta", "0302");
    AddEntry(STORAGE_PC, "Anna", "0301");
    Frame frame(env);
    frame.host.UpdateAllViews();
    CPvListView* view = frame.host.ActiveView();
    // -1 means no column is sorted; the sort command then has to choose one, and chooses column 0.
    ASSERT_EQ(view->SortColumn(), -1);
    ASSERT_TRUE(frame.Command(ID_SORT_ASCENDING));
    EXPECT_EQ(view->SortColumn(), 0);
    EXPECT_TRUE(view->SortAscending());
    EXPECT_TRUE(frame.Checked(ID_SORT_ASCENDING));
    // A column keeps the order; descending keeps the column.
    ASSERT_TRUE(frame.Command(ID_SORT_COLUMN_BASE + 2));
    EXPECT_EQ(view->SortColumn(), 2);
    EXPECT_EQ(frame.host.ActiveView()->model()->index(0, 2).data().toString(), "Anna");
    ASSERT_TRUE(frame.Command(ID_SORT_DESCENDING));
    EXPECT_EQ(view->SortColumn(), 2);
    EXPECT_FALSE(view->SortAscending());
    EXPECT_EQ(frame.host.ActiveView()->model()->index(0, 2).data().toString(), "Berta");
    EXPECT_TRUE(frame.Checked(ID_SORT_COLUMN_BASE + 2));
    EXPECT_TRUE(frame.Checked(ID_SORT_DESCENDING));
}

TEST_F(CommandsOffline, MailToThePhonebookSelectionNamesEveryAddressGiven)
{
    AddEntry(STORAGE_PC, "Anna", "0301", "anna@example.org");
    // Has no e-mail address: the link must skip this entry without leaving an extra comma.
    AddEntry(STORAGE_PC, "Bodo", "0302");
    AddEntry(STORAGE_PC, "Carl", "0303", "carl@example.org?cc=eve@example.org&x");
    Frame frame(env);
    frame.Show(kPhonebookView, 0);
    frame.SelectRows({0, 1, 2});
    Urls urls;
    ASSERT_TRUE(frame.Command(ID_SEND_MAIL));
    ASSERT_EQ(urls.opened.size(), 1u);
    const QUrl& mail = urls.opened[0];
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_FALSE(mail.hasQuery()) << "no header field from an address";
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded).toStdString(),
              "mailto:anna@example.org,carl@example.org%3Fcc%3Deve@example.org%26x");
    // Decoded, the path gives the address back in full: its extra part was kept as address text,
    // not cut off.
    EXPECT_EQ(mail.path().toStdString(), "anna@example.org,carl@example.org?cc=eve@example.org&x");
}

TEST_F(CommandsOffline, MailFromAMessageGoesToItsSendersAddressWithItsText)
{
    AddEntry(STORAGE_PC, "Anna", "+49301234", "anna@example.org");
    // The first number is Anna's and the second belongs to nobody, so the two messages show the
    // mail with an address and the one without.
    for (const auto& [number, text] : {std::pair{"+49301234", "See you at 8"}, std::pair{"0999", "Who?"}}) {
        auto m = std::make_unique<CSMSItem>(STORAGE_PC);
        m->SetPhone(CTelephone(number), -1);
        m->SetMessage(text);
        m->SetType(SMSTYPE_REC_READ);
        ASSERT_TRUE(CPvItem::Save(m));
    }
    Frame frame(env);
    frame.Show(kSmsView, 0);
    frame.SelectRows({0, 1});
    Urls urls;
    ASSERT_TRUE(frame.Command(ID_SEND_MAIL));
    ASSERT_EQ(urls.opened.size(), 2u) << "one mail a message";
    EXPECT_EQ(urls.opened[0].toString(QUrl::FullyEncoded).toStdString(),
              "mailto:anna@example.org?body=See%20you%20at%208");
    EXPECT_EQ(urls.opened[1].toString(QUrl::FullyEncoded).toStdString(), "mailto:?body=Who%3F")
        << "a number nobody has: no address";
}

TEST_F(CommandsOffline, TheToolsOpenTheirWindowsModally)
{
    struct Case {
        UINT id;
        const char* window;
    } cases[] = {
        {ID_SETUP, "CSetupDlg"},
        {ID_PRESET_MESSAGES, "CPreSetMsgDlg"},
        {ID_IMAGE_SENDER, "CImgToPhnDlg"},
        {ID_MELODY_SENDER, "CMelToPhnDlg"},
        {ID_FILE_MANAGER, "CFileManagerDlg"},
        {ID_LIVE_UPDATE, "CCurVerDlg"},
        {ID_NEW_SMS, "CNewMsgDlg"},
        {ID_FILE_PRINT_SETUP, "QPrintDialog"},
    };
    Frame frame(env);
    for (const Case& c : cases) {
        // A new set for each window, so that opened lists this command's windows alone and an
        // unused answer is dropped.
        ModalAnswers answers;
        answers.Then([](QWidget* w) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        });
        ASSERT_TRUE(frame.Command(c.id)) << c.window;
        EXPECT_EQ(answers.opened, std::vector<std::string>{c.window});
    }
    EXPECT_EQ(frame.host.closes, 0) << "an update closed unstarted leaves the program open";
    // The import/export wizard, closed at its first page: the views show what
    // it may have imported.
    {
        ModalAnswers answers;
        answers.Then([](QWidget* w) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        });
        // The count is taken after the windows above, so the difference belongs to the wizard
        // alone. One update is expected although nothing was imported.
        const int updates = frame.host.updates;
        ASSERT_TRUE(frame.Command(ID_IMPORT_EXPORT));
        EXPECT_EQ(frame.host.updates, updates + 1);
    }
    EXPECT_TRUE(env.boxes.boxes.empty());
}

// The composer's recipients and text as the user sees them.
std::pair<std::string, std::string> ComposerFields(QWidget* composer)
{
    // A control is found by the name ctl_ and its id. A missing one gives "?" rather than an empty
    // text, so it cannot pass for an empty field where the test expects one.
    const auto text = [composer](UINT id) {
        QWidget* control = composer->findChild<QWidget*>(QStringLiteral("ctl_%1").arg(id));
        return control ? control->property("windowText").toString().toStdString() : std::string("?");
    };
    return {text(pvdlg::IDC_MSG_RECIPIENTS), text(pvdlg::IDC_MSG_TEXT)};
}

TEST_F(CommandsOffline, TheComposerOpensInTheModeOfItsCommand)
{
    // The contact and the message have different numbers, so a field shows which of them the
    // composer was filled from.
    AddEntry(STORAGE_PC, "Anna", "0301234");
    auto m = std::make_unique<CSMSItem>(STORAGE_PC);
    m->SetPhone(CTelephone("0309876"), -1);
    m->SetMessage("Hello");
    m->SetType(SMSTYPE_REC_READ);
    ASSERT_TRUE(CPvItem::Save(m));
    struct Case {
        const char* what;
        int view;
        UINT id;
        std::pair<std::string, std::string> fields;
    } cases[] = {
        {"SMS to the contact's mobile", kPhonebookView, ID_SMS_TO_CONTACT, {"0301234", ""}},
        {"edit: number and text", kSmsView, ID_EDIT_ITEM, {"0309876", "Hello"}},
        {"from the number", kSmsView, ID_SMS_FROM_NUMBER, {"0309876", ""}},
        {"from the text", kSmsView, ID_SMS_FROM_TEXT, {"", "Hello"}},
        {"from both", kSmsView, ID_SMS_FROM_BOTH, {"0309876", "Hello"}},
    };
    Frame frame(env);
    for (const Case& c : cases) {
        frame.Show(c.view, 0);
        frame.SelectRows({0});
        ModalAnswers answers;
        std::pair<std::string, std::string> seen;
        // The fields are read before the click, while the composer is still there. The answer can
        // hold seen by reference, as the command does not return before the composer is closed.
        answers.Then([&](QWidget* w) {
            seen = ComposerFields(w);
            cmdtest::ClickDialogButton(w, IDCANCEL);
        });
        ASSERT_TRUE(frame.Command(c.id)) << c.what;
        EXPECT_EQ(answers.opened, std::vector<std::string>{"CNewMsgDlg"}) << c.what;
        EXPECT_EQ(seen, c.fields) << c.what;
    }
}

TEST_F(CommandsOffline, ANewOrganizerItemForTheSimKindDoesNothing)
{
    Frame frame(env);
    frame.Show(kOrganizerView, 2);
    ModalAnswers answers;
    // Ready in case a window does open: it would be closed and listed in opened, and the test
    // would fail rather than hang.
    answers.Then([](QWidget* w) { cmdtest::ClickDialogButton(w, IDCANCEL); });
    ASSERT_TRUE(frame.Command(ID_NEW_ORGANIZER));
    EXPECT_TRUE(answers.opened.empty()) << "no window opened";
    EXPECT_EQ(frame.host.updates, 0);
}

TEST_F(CommandsOffline, ANewScheduleEntryGoesThroughTheCategoryToItsDialog)
{
    Frame frame(env);
    frame.Show(kOrganizerView, 0);
    ModalAnswers answers;
    // The category dialog opens on the schedule; OK takes it, then the
    // schedule dialog is cancelled.
    answers.Then([](QWidget* w) { cmdtest::ClickDialogButton(w, IDOK); });
    answers.Then([](QWidget* w) { cmdtest::ClickDialogButton(w, IDCANCEL); });
    ASSERT_TRUE(frame.Command(ID_NEW_ORGANIZER));
    EXPECT_EQ(answers.opened, (std::vector<std::string>{"COrgCategoryDlg", "CScheduleDlg"}));
}

TEST_F(CommandsOffline, EachSelectedOrganizerEntryOpensItsKindsDialogInTurn)
{
    const COleDateTime day(2026, 12, 24, 18, 0, 0);
    auto schedule = std::make_unique<CScheduleItem>(STORAGE_PC);
    schedule->SetDate(day);
    schedule->SetSubject("Dinner");
    auto anniversary = std::make_unique<CAnniversaryItem>(STORAGE_PC);
    anniversary->SetDate(day);
    anniversary->SetSubject("Wedding");
    auto call = std::make_unique<CReservedCallItem>(STORAGE_PC);
    call->SetDate(day);
    call->SetName("Anna");
    call->SetPhone(CTelephone("0301"));
    auto todo = std::make_unique<CToDoListItem>(STORAGE_PC);
    todo->SetSubject("Presents");
    ASSERT_TRUE(CPvItem::Save(schedule));
    ASSERT_TRUE(CPvItem::Save(anniversary));
    ASSERT_TRUE(CPvItem::Save(call));
    ASSERT_TRUE(CPvItem::Save(todo));
    Frame frame(env);
    frame.Show(kOrganizerView, 0);
    ASSERT_EQ(frame.host.ActiveView()->model()->rowCount(), 4);
    std::vector<std::string> expected;
    // The expected windows are worked out from the rows as the view orders them, not from the
    // order of saving, so the test holds whatever the view's sorting is. What is none of the first
    // three types must be the to-do entry.
    for (const auto& row : frame.host.ActiveView()->Model().Rows()) {
        CPvItem* item = row.item;
        expected.push_back(dynamic_cast<CScheduleItem*>(item)      ? "CScheduleDlg"
                           : dynamic_cast<CAnniversaryItem*>(item) ? "CAnniversaryDlg"
                           : dynamic_cast<CReservedCallItem*>(item) ? "CReservedCallDlg"
                                                                    : "CToDoDlg");
    }
    frame.SelectRows({0, 1, 2, 3});
    ModalAnswers answers;
    for (int i = 0; i < 4; ++i)
        answers.Then([](QWidget* w) { cmdtest::ClickDialogButton(w, IDCANCEL); });
    // Called directly and not through the router, since the edit rule turns down a selection of
    // two phonebook rows in the table above.
    frame.commands.DoModalEditOrganizer();
    EXPECT_EQ(answers.opened, expected);
    EXPECT_TRUE(env.boxes.boxes.empty());
}

TEST_F(CommandsOffline, HelpOpensTheLanguagesFileOrSaysWhatIsMissing)
{
    const std::filesystem::path folder = env.dir.path() / "install";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(appsettings::SetPath(folder.string()));
    // 1031 is 0x0407, and the help folder is named by the LCID in four hexadecimal digits.
    ASSERT_TRUE(appsettings::SetLcid(1031));
    const std::filesystem::path help = folder / "Help" / "0407" / "index.html";
    {
        Frame frame(env);
        EXPECT_EQ(frame.commands.HelpFilePath(), help.string());
        Urls urls;
        ASSERT_TRUE(frame.Command(ID_APP_HELP));
        EXPECT_TRUE(urls.opened.empty());
        ASSERT_EQ(env.boxes.boxes.size(), 1u);
        EXPECT_EQ(env.boxes.boxes[0].text, ui::FormatResourceText(textid::IDS_HELP_MISSING, {help.string()}));

        // The file is created while the frame exists and then found, so the command looks for it
        // when it runs, not when the frame is made.
        std::filesystem::create_directories(help.parent_path());
        std::ofstream(help) << "<html></html>";
        env.boxes.boxes.clear();
        ASSERT_TRUE(frame.Command(ID_APP_HELP));
        ASSERT_EQ(urls.opened.size(), 1u);
        EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(QString::fromStdString(help.string())));
        EXPECT_TRUE(env.boxes.boxes.empty());
    }
    {
        // No browser to show it.
        Frame frame(env);
        // Answers false to each URL, as when nothing can show the page. The help file is still
        // there from the block above, so the message is about the viewer.
        Urls refusing(false);
        ASSERT_TRUE(frame.Command(ID_APP_HELP));
        ASSERT_EQ(env.boxes.boxes.size(), 1u);
        EXPECT_EQ(env.boxes.boxes[0].text, ViewEnvironment::Text(textid::IDS_HELP_NO_VIEWER));
    }
    // LCID 0: the thread locale's help.
    ASSERT_TRUE(appsettings::SetLcid(0));
    Frame frame(env);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", static_cast<unsigned>(GetThreadLocale()));
    EXPECT_EQ(frame.commands.HelpFilePath(), (folder / "Help" / expected / "index.html").string());
}

// A program that writes its working folder into "ran" there.
std::string RecordingProgram(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "program";
    // The stream is a temporary and closes at the end of this line, so the script is complete
    // before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\npwd > ran\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

TEST_F(CommandsOffline, TheInternetAccessProgramEndsThisOneOnlyWhenTheUserSaysYes)
{
    const std::filesystem::path folder = env.dir.path() / "access";
    // Written before the frame is made, since a frame keeps its first answer about the path, as
    // the next test shows for the image editor.
    CSettings::Instance().SetString(appsettings::kInformationSection, appsettings::kInternetAccessPathName,
                                    RecordingProgram(folder));
    Frame frame(env);
    ASSERT_TRUE(frame.router.IsEnabled(ID_INTERNET_ACCESS));
    env.boxes.answers = {IDNO};
    ASSERT_TRUE(frame.Command(ID_INTERNET_ACCESS));
    ASSERT_EQ(env.boxes.boxes.size(), 1u);
    EXPECT_EQ(env.boxes.boxes[0].text, ViewEnvironment::Text(textid::IDS_INTERNET_ACCESS_CLOSES));
    EXPECT_EQ(env.boxes.boxes[0].caption, ViewEnvironment::Text(textid::IDS_MESSAGE_CAPTION));
    EXPECT_EQ(frame.host.closes, 0);
    // Gives a program started by mistake time to leave its file; checking at once would prove
    // nothing.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));

    env.boxes.answers = {IDYES};
    ASSERT_TRUE(frame.Command(ID_INTERNET_ACCESS));
    EXPECT_EQ(frame.host.closes, 1) << "the program ends through the frame's close";
    ASSERT_TRUE(test::pumpUntil([&] { return std::filesystem::exists(folder / "ran"); }));
    // The shell creates the file before pwd has written to it, so its existence is not enough: the
    // content is awaited too.
    test::pumpUntil([&] { return std::filesystem::file_size(folder / "ran") > 0; });
    EXPECT_EQ(test::TempDir::readFile((folder / "ran").string()), folder.string() + "\n") << "run in its folder";
}

TEST_F(CommandsOffline, TheExternalProgramsPathsAreTestedOncePerRun)
{
    const std::filesystem::path folder = env.dir.path() / "editor";
    const std::string program = RecordingProgram(folder);
    {
        // The first frame looks while no path is set and keeps that answer, so the path written
        // later changes nothing for it.
        Frame frame(env);
        EXPECT_FALSE(frame.router.IsEnabled(ID_IMAGE_EDITOR));
        // Set later in the run: still disabled until the next run.
        CSettings::Instance().SetString(kImageEditorSection, kImageEditorValue, program);
        EXPECT_FALSE(frame.router.IsEnabled(ID_IMAGE_EDITOR));
    }
    // A second frame stands for the next run and tests the path again.
    Frame frame(env);
    ASSERT_TRUE(frame.router.IsEnabled(ID_IMAGE_EDITOR));
    ASSERT_TRUE(frame.Command(ID_IMAGE_EDITOR));
    ASSERT_TRUE(test::pumpUntil([&] { return std::filesystem::exists(folder / "ran"); }));
    EXPECT_EQ(frame.host.closes, 0) << "the image editor leaves this program open";
    EXPECT_TRUE(env.boxes.boxes.empty());
    // The program gone since: the start fails with a message, nothing ends.
    std::filesystem::remove(program);
    // The command is still enabled, as the path was tested before the program was removed, so it
    // is the start itself that fails.
    ASSERT_TRUE(frame.Command(ID_IMAGE_EDITOR));
    ASSERT_EQ(env.boxes.boxes.size(), 1u);
    EXPECT_EQ(env.boxes.boxes[0].text, ui::FormatResourceText(textid::IDS_PROGRAM_NOT_STARTED, {program}));
    // A path longer than the store keeps is no path.
    CSettings::Instance().SetString(kImageEditorSection, kImageEditorValue, std::string(300, 'a'));
    Frame later(env);
    EXPECT_FALSE(later.router.IsEnabled(ID_IMAGE_EDITOR));
}

// ---------------------------------------------------------------------------
// Against the handset.

class CommandsPhone : public test::ViewPhone {
protected:
    void SetUp() override
    {
        // The base comes first, because the loading below needs the environment and the handset it
        // sets up.
        test::ViewPhone::SetUp();
        cmdtest::SetDialogsOnline(true);
        // Both collections are loaded before a test begins, so a message put on the handset later,
        // past the collection, needs a new Load.
        for (CPvCollection* c : std::initializer_list<CPvCollection*>{&CPhonebook::Instance(), &CSMS::Instance()})
            ASSERT_TRUE(c->Load(STORAGE_ALL, observer));
    }
    void TearDown() override
    {
        // Undone in reverse order, and reset because the setting is not part of the fixture: left
        // on, it would reach the next test.
        cmdtest::SetDialogsOnline(false);
        test::ViewPhone::TearDown();
    }
    std::unique_ptr<Frame> OnlineFrame()
    {
        auto frame = std::make_unique<Frame>(*env);
        frame->host.online = true;
        frame->host.model = GetModelId();
        return frame;
    }
    // Types a name and a number into the entry dialog and presses OK.
    static void FillAndOk(QWidget* w, const QString& name, const QString& number)
    {
        cmdtest::TypeEntry(w, name, number);
        cmdtest::ClickDialogButton(w, IDOK);
    }
};

TEST_F(CommandsPhone, ANewPhonebookEntryIsSavedToTheSimThroughTheDialog)
{
    auto frame = OnlineFrame();
    frame->Show(kPhonebookView, 2);
    ModalAnswers answers;
    answers.Then([](QWidget* w) { FillAndOk(w, "Anna Berg", "+49301234"); });
    ASSERT_TRUE(frame->Command(ID_NEW_PHONEBOOK));
    EXPECT_EQ(answers.opened, std::vector<std::string>{"CPBNewDlg"});
    EXPECT_TRUE(env->boxes.boxes.empty());
    ASSERT_FALSE(env->statuses.empty());
    EXPECT_EQ(env->statuses.back(), ViewEnvironment::Text(textid::IDS_PHONEBOOK_ADDED));
    // The collection is asked as well as the view, so a row that is shown without being saved
    // would be noticed.
    const auto sim = Listed(STORAGE_SIM);
    ASSERT_EQ(sim.size(), 1u);
    EXPECT_EQ(sim[0]->GetName(), "Anna Berg");
    EXPECT_EQ(frame->host.ActiveView()->model()->rowCount(), 1) << "the view shows it";
    EXPECT_EQ(frame->host.ActiveView()->model()->index(0, 2).data().toString(), "Anna Berg");
}

TEST_F(CommandsPhone, AFullPhoneMemoryIsToldAndTheEntryStaysInTheDialog)
{
    // The SIM has room by its count, but answers the write "memory full".
    handset().addRule(handset::Rule::cmeError("AT+CPBW=", 20));
    auto frame = OnlineFrame();
    frame->Show(kPhonebookView, 2);
    ModalAnswers answers;
    bool stayed = false;
    // The failed save must leave the dialog open, so this answer does three things in one go: OK,
    // a look at whether the window is still visible, then Cancel to let the command return. The
    // message box is recorded by the environment and needs no answer here.
    answers.Then([&](QWidget* w) {
        FillAndOk(w, "Anna Berg", "+49301234");
        stayed = w->isVisible();
        cmdtest::ClickDialogButton(w, IDCANCEL);
    });
    ASSERT_TRUE(frame->Command(ID_NEW_PHONEBOOK));
    EXPECT_TRUE(stayed) << "what the user typed is not lost";
    ASSERT_EQ(env->boxes.boxes.size(), 1u);
    EXPECT_EQ(env->boxes.boxes[0].text, ViewEnvironment::Text(textid::IDS_STORE_FULL));
    EXPECT_EQ(env->boxes.boxes[0].caption, ViewEnvironment::Text(textid::IDS_MESSAGE_CAPTION));
    ASSERT_FALSE(env->statuses.empty());
    EXPECT_EQ(env->statuses.back(), ViewEnvironment::Text(textid::IDS_PHONEBOOK_ADD_FAILED));
    EXPECT_TRUE(Listed(STORAGE_SIM).empty());
}

TEST_F(CommandsPhone, EditingAnEntryRenamesItInTheView)
{
    AddEntry(STORAGE_PHONE, "Paul", "0301");
    auto frame = OnlineFrame();
    frame->Show(kPhonebookView, 1);
    frame->SelectRows({0});
    ModalAnswers answers;
    answers.Then([](QWidget* w) {
        cmdtest::AppendToName(w, " Simon");
        cmdtest::ClickDialogButton(w, IDOK);
    });
    ASSERT_TRUE(frame->Command(ID_EDIT_ITEM));
    EXPECT_EQ(answers.opened, std::vector<std::string>{"CPBNewDlg"});
    EXPECT_TRUE(env->boxes.boxes.empty());
    // Read from the view and not the entry, so it shows that the command refreshed the list.
    EXPECT_EQ(frame->host.ActiveView()->model()->index(0, 2).data().toString(), "Paul Simon");
}

TEST_F(CommandsPhone, AMessageInPartsIsNotOpenedForEditing)
{
    // A WAP push is read as a message of parts.
    CGSMSMS sms;
    sms.SetMsgFormat(1);
    sms.SetTextModeParam(0x11, 167, 0, 0);
    int index = 0;
    // Written to the handset through the library, past the collection, which does not know of the
    // message yet.
    sms.SaveMessage(GSM_STORAGE_ME, "0301", CTelephone("0301").GetType(), GSM_SMS_REC_READ,
                    "//cburl http://example.org/push", &index, true);
    // SetUp loaded the messages before this one existed, so they are read again.
    ASSERT_TRUE(CSMS::Instance().Load(STORAGE_PHONE, observer));
    auto frame = OnlineFrame();
    frame->Show(kSmsView, 1);
    ASSERT_EQ(frame->host.ActiveView()->model()->rowCount(), 1);
    frame->SelectRows({0});
    ModalAnswers answers;
    // Closes a composer that opens by mistake, so a failure is reported and the test does not
    // hang.
    answers.Then([](QWidget* w) { cmdtest::ClickDialogButton(w, IDCANCEL); });
    for (UINT id : {ID_EDIT_ITEM, ID_SMS_FROM_NUMBER, ID_SMS_FROM_TEXT, ID_SMS_FROM_BOTH}) {
        // Emptied for each command, so the one box expected is its own.
        env->boxes.boxes.clear();
        ASSERT_TRUE(frame->Command(id)) << id;
        ASSERT_EQ(env->boxes.boxes.size(), 1u) << id;
        EXPECT_EQ(env->boxes.boxes[0].text, ViewEnvironment::Text(textid::IDS_EMS_NOT_SHOWN)) << id;
    }
    EXPECT_TRUE(answers.opened.empty()) << "no composer opened";
}

} // namespace
