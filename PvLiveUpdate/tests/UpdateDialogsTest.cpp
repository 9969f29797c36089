// The update dialogs as the user runs them, on real widgets, against a test
// server on 127.0.0.1 through the real engine: the versions, the download with
// its progress, cancel, the password prompt, the confirmation, the signature
// check and the start of the installer.
#include "Platform/Trust/tests/TestPki.h"
#include "Platform/Ui/Screenshots.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Paths.h"
#include "Platform/Win/ResourceLibrary.h"
#include "PvLib/LocaleText.h"
#include "PvLiveUpdate/CurVerDlg.h"
#include "PvLiveUpdate/LiveUpdate.h"
#include "PvLiveUpdate/UpdateDownDlg.h"
#include "PvLiveUpdate/tests/UpdateFixtures.h"
#include "Resources/Templates/Ids_PvLiveUpdate.h"
#include "Resources/TextIds.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <chrono>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace liveupdate;
using test::FileReply;
using test::MakeReply;
using test::ScriptedReply;
using test::VersionReply;
using State = CUpdateDownDlg::State;

namespace {

// Looks the expected wording up by its id, so the tests compare with the loaded resources and hold
// no copy of the texts themselves.
std::string Text(unsigned id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

// A label that is missing, or is not a QLabel, gives "(no label)" in place of a null pointer, so
// the comparison fails with a readable value and the test goes on.
std::string LabelText(ui::CDialog& dialog, UINT id)
{
    auto* label = dialog.Item<QLabel>(id);
    return label ? label->text().toStdString() : std::string("(no label)");
}

// One message box as the handler saw it, without its caption. The defaulted comparison lets a test
// compare whole vectors, which checks the number and the order of the boxes as well as their
// contents.
struct Box {
    std::string text;
    UINT type;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by the type of its argument and calls it when a comparison fails. The type
// is printed in hex because it is a combination of MB_ flags.
void PrintTo(const Box& box, std::ostream* os) { *os << "{\"" << box.text << "\", 0x" << std::hex << box.type << "}"; }

// Swaps the current resource library and the message box handler for the test's own and puts both
// back at the end. Tests change settings, keyring, answers or the server's replies first and then
// open a dialog, whose engine is built from those values.
class UpdateDialogTest : public ::testing::Test {
protected:
    // Failures here are EXPECTs: the fatal assertions of GoogleTest return from the function and
    // cannot be used in a constructor.
    UpdateDialogTest()
    {
        std::string error;
        m_library = CResourceLibrary::Load(PVRES_PATH, &error);
        EXPECT_TRUE(m_library) << error;
        m_previousLibrary = SetCurrentResourceLibrary(m_library);
        // Records the box and answers it without showing anything, so that no message waits for a
        // user. Answers are taken from the front of the list, and an empty list means IDOK: with
        // answers = {IDCANCEL} the first box is cancelled and a second one would get IDOK.
        m_previousBoxes = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes.push_back({text, type});
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        settings.host = "127.0.0.1";
        settings.port = server.port();
        // Ten characters with its padding, the width of the user field in the request.
        settings.userId = "VLMUSR    ";
        settings.connectTimeoutMs = 2000;
        settings.replyTimeoutMs = 2000;
        settings.stallTimeoutMs = 30000; // only a cancel ends a stalled download here
        // The test's own root goes into a file that the settings name, so the signature check
        // judges the installer against this root.
        test::WritePem((dir.path() / "roots.pem").string(), {&root});
        settings.trustRoots = (dir.path() / "roots.pem").string();
        settings.publisher = test::SubjectOf(publisher);
        record = dir.path() / "started.txt";
        // The script writes the path it was started by into the record file. The record therefore
        // shows both that the installer ran and from where.
        installer = "#!/bin/sh\necho \"$0\" > '" + record.string() + "'\n";
    }
    // The handler captures this fixture, so it has to be taken out before the fixture is gone. The
    // children are waited for in the body because the members, the temporary folder among them,
    // are destroyed after it, and a script may still be writing its record there.
    ~UpdateDialogTest() override
    {
        SetMessageBoxHandler(m_previousBoxes);
        SetCurrentResourceLibrary(m_previousLibrary);
        for (int pid : pids)
            ::waitpid(pid, nullptr, 0);
    }

    // The engine of each update: this test's server, keys and keyring, and a
    // starter that records what it starts.
    UpdateEngineFactory Factory()
    {
        // Runs when an engine is wanted, not when Factory() is called, so it takes the settings
        // and the keyring state of that moment. It captures the fixture, which must outlive every
        // dialog that holds the factory.
        return [this](const CVersionManager& version, PasswordPrompt prompt) {
            auto password = std::make_shared<CUpdatePassword>(
                std::make_unique<test::MemoryPasswordStore>(keyring, "SECRET    "), std::move(prompt));
            auto engine = std::make_unique<CUpdateEngine>(version, settings, password);
            // Really starts the file and notes its path even if the start fails.
            engine->SetStarter([this](const std::string& path) {
                started.push_back(path);
                const int pid = StartProgram(path, {});
                // Only a real process number is kept: waitpid in the destructor would take 0 or -1
                // as a request to wait for other children.
                if (pid > 0)
                    pids.push_back(pid);
                return pid;
            });
            return engine;
        };
    }

    // The update dialog on the screen, its version request under way.
    std::unique_ptr<CUpdateDownDlg> OpenUpdate()
    {
        auto dialog = std::make_unique<CUpdateDownDlg>();
        dialog->SetVersionManager(&version);
        dialog->SetEngineFactory(Factory());
        dialog->SetStartDelay(10);
        // The version request starts by itself after this. No test clicks a button to set it off;
        // they wait for the state they need.
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }
    // Runs the event loop until the dialog is in exactly this state. A state that passes between
    // two looks would be missed, so the tests wait for states that last until a click or an answer
    // from the server.
    bool WaitFor(CUpdateDownDlg& dialog, State state)
    {
        return test::pumpUntil([&] { return dialog.GetState() == state; });
    }
    // Both conditions count: the state tells that the update's work is over, the visibility that
    // the window has really gone.
    bool WaitUntilClosed(CUpdateDownDlg& dialog)
    {
        return test::pumpUntil([&] { return dialog.GetState() == State::Done && !dialog.isVisible(); });
    }
    // Sends a real mouse click. Qt drops clicks on a disabled button without a word, so the button
    // is checked first. The function returns void because the ASSERT macros need that; a failed
    // one leaves only this function, and the calling test goes on.
    static void Click(ui::CDialog& dialog, UINT id)
    {
        auto* button = dialog.Item<QAbstractButton>(id);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The result holds the content together with its signature, so its size, not that of the
    // content, is what the server has to announce.
    std::string Signed(const std::string& content) const
    {
        const auto bytes = test::SignContent(content, publisher);
        return std::string(bytes.begin(), bytes.end());
    }
    // The server's answers to a whole update, the installer's bytes in `pieces`
    // writes.
    void ServeUpdate(const std::string& file, int pieces = 1, bool stall = false, std::size_t size = 0)
    {
        // Three replies in the order of the engine's requests: version, file information,
        // download.
        server.Push(ScriptedReply::Whole(VersionReply("1XEH2")));
        // A size other than 0 replaces the file's own. Announcing more than is sent leaves the
        // download waiting for the rest.
        server.Push(ScriptedReply::Whole(FileReply("QuillonSetup.run", std::to_string(size ? size : file.size()))));
        // The header is a write of its own, ahead of the installer's bytes. With stall set, the
        // server falls silent after the last piece and keeps the connection open.
        ScriptedReply download{{test::DownloadHeader()}, stall};
        // Rounded up, so that the rest does not need an extra piece: 10 bytes in 4 pieces give a
        // step of (10 + 3) / 4 = 3 and writes of 3, 3, 3 and 1. The number of pieces must be at
        // least 1. An empty file gives no piece after the header.
        const std::size_t step = (file.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; at < file.size(); at += step)
            download.pieces.push_back(file.substr(at, step));
        server.Push(std::move(download));
    }

    // Declared first because the cache folder below is made from its path; destruction runs the
    // other way round, so the folder goes last.
    test::TempDir dir{true};
    test::CacheHome cache{dir.path()};
    test::UpdateServer server;
    UpdateSettings settings;
    CVersionManager version;
    // What the keyring answers when the password is read. The factory takes the value when it
    // builds an engine, so set it before the dialog opens.
    IPasswordStore::Read keyring = IPasswordStore::Read::Found;
    std::vector<Box> boxes;
    // Answers for the coming message boxes, first one first. Left empty, each box is answered with
    // IDOK.
    std::vector<int> answers;
    std::vector<std::string> started;
    // Children still to be waited for. A test that waits for one itself takes it out of the list.
    std::vector<int> pids;
    // Must stand before publisher, whose certificate is issued with this key while the members are
    // initialised.
    test::Identity root = test::MakeIdentity({"Velmora Test Root", "Velmora", true, "", "", -test::kDay, 3650 * test::kDay});
    test::Identity publisher = test::MakeIdentity({"Velmora Software"}, &root);
    std::string installer;
    fs::path record;

private:
    std::shared_ptr<const CResourceLibrary> m_library;
    std::shared_ptr<const CResourceLibrary> m_previousLibrary;
    MessageBoxHandler m_previousBoxes;
};

// StartLiveUpdate returns only when its dialog has been closed, so what the user does is arranged
// beforehand and runs once the dialog is open. The version text and the layout are read in there
// and judged afterwards.
TEST_F(UpdateDialogTest, TheInstalledVersionIsShownAndCancelAsksNoServer)
{
    CLiveUpdate update;
    update.SetEngineFactory(Factory());
    std::string shown;
    bool clean = false;
    std::string why;
    test::WhenModalOpens([&](QWidget* modal) {
        auto* dialog = dynamic_cast<CCurVerDlg*>(modal);
        ASSERT_TRUE(dialog);
        shown = LabelText(*dialog, IDC_CURVER_VERSION);
        clean = test::LaidOutCleanly(*dialog, &why);
        ui::SaveScreenshot(*dialog, "PvLiveUpdate-current-version");
        Click(*dialog, IDCANCEL);
    });
    EXPECT_FALSE(update.StartLiveUpdate());
    EXPECT_EQ(shown, "Velmora Quillon Tarvell 1.0 1.0EH1");
    EXPECT_TRUE(clean) << why;
    // The version shown first is the installed one; the server is contacted only after the user
    // goes on from this dialog.
    EXPECT_EQ(server.Connections(), 0);
}

// Each row takes one of two ways. With a status the dialog stays open and shows both versions;
// without one it closes by itself, either after one message box or silently.
TEST_F(UpdateDialogTest, TheServersAnswerToTheVersionRequest)
{
    struct Case {
        const char* what;
        std::optional<std::string> reply; // none: nobody listens
        unsigned status;                  // the status text once the versions are shown, 0: the dialog ends
        std::string serverText;
        unsigned box; // the message the dialog ends with, 0: none
    };
    // The code 1XEH2 appears on the screen as 1.0EH2. An equal version is still offered for
    // download. A result of 907 and a port where nobody listens end with the same message, while
    // result 910 and a reply that belongs to another request end without any.
    const Case cases[] = {
        {"a newer version", VersionReply("1XEH2"), textid::IDS_UPDATE_NEW_VERSION, "Velmora Quillon Tarvell 1.0 1.0EH2", 0},
        {"the same version", VersionReply("1XEH1"), textid::IDS_UPDATE_SAME_VERSION,
         "Velmora Quillon Tarvell 1.0 1.0EH1", 0},
        {"result 901", MakeReply("2001", "901", 82), 0, "", textid::IDS_UPDATE_REFUSED},
        {"result 905", MakeReply("2001", "905", 82), 0, "", textid::IDS_UPDATE_NOT_REGISTERED},
        {"result 906", MakeReply("2001", "906", 82), 0, "", textid::IDS_UPDATE_NO_VERSION},
        {"result 907", MakeReply("2001", "907", 82), 0, "", textid::IDS_UPDATE_CONNECTION_FAILED},
        {"result 910: no message", MakeReply("2001", "910", 82), 0, "", 0},
        {"a reply to another request", FileReply("a", "1"), 0, "", 0},
        {"no server", std::nullopt, 0, "", textid::IDS_UPDATE_CONNECTION_FAILED},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // The settings are shared by all rows, so the port is kept here and put back at the end of
        // the row.
        const std::uint16_t port = settings.port;
        if (c.reply)
            server.Push(ScriptedReply::Whole(*c.reply));
        else
            settings.port = 1; // nothing listens on the first port
        auto dialog = OpenUpdate();
        if (c.status) {
            ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown)) << c.what;
            EXPECT_EQ(LabelText(*dialog, IDC_UPDATE_STATUS), Text(c.status)) << c.what;
            EXPECT_EQ(LabelText(*dialog, IDC_UPDATE_SERVER_VERSION), c.serverText) << c.what;
            EXPECT_EQ(LabelText(*dialog, IDC_UPDATE_LOCAL_VERSION), "Velmora Quillon Tarvell 1.0 1.0EH1") << c.what;
            EXPECT_TRUE(dialog->GetDlgItem(IDOK)->isEnabled()) << c.what << ": the download is offered either way";
            EXPECT_FALSE(dialog->GetDlgItem(IDC_UPDATE_PROGRESS)->isEnabled()) << c.what;
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what;
            EXPECT_TRUE(boxes.empty()) << c.what;
            if (c.status == textid::IDS_UPDATE_NEW_VERSION) {
                std::string why;
                EXPECT_TRUE(test::LaidOutCleanly(*dialog, &why)) << why;
                ui::SaveScreenshot(*dialog, "PvLiveUpdate-update-versions");
            }
        } else {
            ASSERT_TRUE(WaitUntilClosed(*dialog)) << c.what;
            // A row without a message expects an empty list, so an unexpected box fails the test
            // too.
            const std::vector<Box> expected =
                c.box ? std::vector<Box>{{Text(c.box), MB_OK}} : std::vector<Box>{};
            EXPECT_EQ(boxes, expected) << c.what;
        }
        settings.port = port;
    }
}

TEST_F(UpdateDialogTest, TheDownloadShowsItsProgressAndAsksBeforeTheStart)
{
    // The filler starts on a line of its own and is a comment to the shell, so the script still
    // means the same. It brings the file above 96 KiB, and twelve writes of a little over 8 KiB
    // give the bar several steps to show.
    const std::string file = Signed(installer + std::string(96 * 1024, '#') + "\n");
    ServeUpdate(file, 12);
    auto dialog = OpenUpdate();
    ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown));
    auto* bar = dialog->Item<QProgressBar>(IDC_UPDATE_PROGRESS);
    ASSERT_TRUE(bar);
    std::vector<int> positions;
    // Connected before the download starts, so that the first change of the bar is recorded too.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { positions.push_back(value); });
    answers = {IDCANCEL}; // the user does not start it after all
    Click(*dialog, IDOK);
    // Checked as soon as the click returns: a second click on OK must not be able to start another
    // download.
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->isEnabled());
    EXPECT_TRUE(bar->isEnabled());
    ASSERT_TRUE(WaitUntilClosed(*dialog));

    EXPECT_EQ(boxes, (std::vector<Box>{{Text(textid::IDS_UPDATE_START_INSTALLER), MB_OKCANCEL | MB_ICONWARNING}}));
    ASSERT_FALSE(positions.empty());
    // Equal neighbours pass; what must not happen is that the bar goes back.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), static_cast<int>(file.size()));
    EXPECT_EQ(bar->maximum(), static_cast<int>(file.size()));
    EXPECT_EQ(LabelText(*dialog, IDC_UPDATE_BYTES), ProgressText(file.size(), file.size()));
    EXPECT_TRUE(started.empty());
    // The file stays where it was received, for the user to start another time.
    EXPECT_EQ(test::FilesIn(cache.DownloadDir()), std::set<std::string>{"QuillonSetup.run.download"});
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // A request starts with four characters of length and four of request code. 1011 asks for the
    // file information and 1012 for the file itself.
    EXPECT_EQ(requests[1].substr(4, 4), "1011");
    EXPECT_EQ(requests[2].substr(4, 4), "1012");
}

// Whatever ends the update after the versions were shown, the user gets exactly one message, and
// neither a part of the file nor a started program remains.
TEST_F(UpdateDialogTest, ADownloadThatFailsEndsWithItsMessageAndLeavesNothing)
{
    const std::string file = Signed(installer);
    struct Case {
        const char* what;
        std::vector<ScriptedReply> replies; // after the version reply
        unsigned box;
    };
    // The rows stop at different points: in the middle of the bytes, at the file name, at the file
    // request and at the download request. Each lists just the replies that are asked for up to
    // there, since one left over would answer the version request of the next row.
    const Case cases[] = {
        {"the server closes before the whole installer",
         {ScriptedReply::Whole(FileReply("QuillonSetup.run", std::to_string(file.size()))),
          {{test::DownloadHeader(), file.substr(0, file.size() / 2)}, false}},
         textid::IDS_UPDATE_CONNECTION_FAILED},
        {"a name with a folder in it", {ScriptedReply::Whole(FileReply("../../x", "10"))},
         textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {"the file request refused: result 905", {ScriptedReply::Whole(MakeReply("2011", "905", 120))},
         textid::IDS_UPDATE_NOT_REGISTERED},
        {"the download request refused: result 909",
         {ScriptedReply::Whole(FileReply("QuillonSetup.run", "10")), ScriptedReply::Whole(MakeReply("2012", "909", 60))},
         textid::IDS_UPDATE_REFUSED},
    };
    for (const Case& c : cases) {
        boxes.clear();
        server.Push(ScriptedReply::Whole(VersionReply("1XEH2")));
        for (const ScriptedReply& reply : c.replies)
            server.Push(reply);
        auto dialog = OpenUpdate();
        ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown)) << c.what;
        Click(*dialog, IDOK);
        ASSERT_TRUE(WaitUntilClosed(*dialog)) << c.what;
        EXPECT_EQ(boxes, (std::vector<Box>{{Text(c.box), MB_OK}})) << c.what;
        EXPECT_EQ(test::FilesIn(cache.DownloadDir()), std::set<std::string>{}) << c.what;
        EXPECT_TRUE(started.empty()) << c.what;
    }
}

TEST_F(UpdateDialogTest, CancelInTheMiddleOfTheDownloadRemovesTheFile)
{
    // Half the installer arrives, then the server falls silent.
    const std::string file = Signed(installer + std::string(64 * 1024, '#'));
    // The server announces the whole size but sends half of it in up to four writes and then stays
    // silent, so the download can neither finish nor fail by itself before the stall timeout.
    ServeUpdate(file.substr(0, file.size() / 2), 4, true, file.size());
    auto dialog = OpenUpdate();
    ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown));
    Click(*dialog, IDOK);
    auto* bar = dialog->Item<QProgressBar>(IDC_UPDATE_PROGRESS);
    // Half the size is all that will come, so from here on the state stays the same until the
    // click.
    ASSERT_TRUE(test::pumpUntil([&] { return bar->value() >= static_cast<int>(file.size() / 2); }));
    EXPECT_EQ(dialog->GetState(), State::Downloading);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the bar shows the work once bytes arrive";
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(*dialog, &why)) << why;
    ui::SaveScreenshot(*dialog, "PvLiveUpdate-update-downloading");

    const auto before = std::chrono::steady_clock::now();
    Click(*dialog, IDCANCEL);
    // The stall timeout is 30 seconds in this fixture. An end within 5 shows that the cancel
    // interrupted the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << "the stall was not waited out";
    EXPECT_FALSE(dialog->isVisible());
    // Checked without running the event loop again: by the time the click returns, the download
    // has ended, its file is gone and the message has been shown.
    EXPECT_EQ(boxes, (std::vector<Box>{{Text(textid::IDS_UPDATE_CANCELLED), MB_OK}}));
    EXPECT_EQ(test::FilesIn(cache.DownloadDir()), std::set<std::string>{});
    EXPECT_TRUE(started.empty());
}

TEST_F(UpdateDialogTest, CancelWhileTheServerIsAskedEndsAtOnce)
{
    server.Push({{}, true}); // takes the request and never answers
    // Far longer than the 5 seconds allowed below, so a cancel that waited for the reply to time
    // out would fail the test.
    settings.replyTimeoutMs = 30000;
    auto dialog = OpenUpdate();
    ASSERT_TRUE(WaitFor(*dialog, State::AskingVersion));
    // Makes sure the request has reached the server, so that the cancel meets the wait for the
    // reply and not the connecting.
    ASSERT_TRUE(test::pumpUntil([&] { return server.Requests().size() == 1; }));
    EXPECT_EQ(LabelText(*dialog, IDC_UPDATE_STATUS), Text(textid::IDS_UPDATE_ASKING));
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the wait cursor while the server is asked";
    const auto before = std::chrono::steady_clock::now();
    Click(*dialog, IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Unlike a cancel during the download, a cancel at this point is not confirmed by a message.
    EXPECT_TRUE(boxes.empty());
}

// The whole way through both dialogs. No answers are set, so the question before the start gets
// IDOK, the file passes the check, and the handler that tells the program to quit is called once.
TEST_F(UpdateDialogTest, TheSignedInstallerIsStartedAndTheProgramToldToQuit)
{
    ServeUpdate(Signed(installer), 3);
    CLiveUpdate update;
    update.SetEngineFactory(Factory());
    int quits = 0;
    update.SetInstallerStartedHandler([&] { ++quits; });
    test::WhenModalOpens([&](QWidget* modal) {
        auto* current = dynamic_cast<CCurVerDlg*>(modal);
        ASSERT_TRUE(current);
        // The update dialog comes next: the user confirms the download there.
        test::WhenModalOpens([&](QWidget* next) {
            auto* dialog = dynamic_cast<CUpdateDownDlg*>(next);
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown));
            Click(*dialog, IDOK);
        });
        // The inner callback is in place before this click, because the click is what leads to the
        // next dialog.
        Click(*current, IDOK);
    });
    EXPECT_TRUE(update.StartLiveUpdate());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(boxes, (std::vector<Box>{{Text(textid::IDS_UPDATE_START_INSTALLER), MB_OKCANCEL | MB_ICONWARNING}}));
    const std::string program = (cache.DownloadDir() / "QuillonSetup.run").string();
    // The file is received under a name ending in .download and started under the plain name.
    ASSERT_EQ(started, std::vector<std::string>{program});
    ASSERT_EQ(pids.size(), 1u);
    int status = 0;
    // The script has to end before its record can be read in full.
    ASSERT_EQ(::waitpid(pids[0], &status, 0), pids[0]);
    // This child has been waited for, so the destructor must not do it again.
    pids.clear();
    EXPECT_EQ(test::TempDir::readFile(record), program + "\n");
}

TEST_F(UpdateDialogTest, AFileThatIsNotThePublishersIsRefused)
{
    // Root and certificate carry the same names as the real ones of this test but have other keys.
    // Comparing names would accept this file; only the chain to the root in the settings tells the
    // difference.
    const test::Identity strangerRoot = test::MakeIdentity({"Velmora Test Root", "Velmora", true});
    const test::Identity stranger = test::MakeIdentity({"Velmora Software"}, &strangerRoot);
    const auto foreign = test::SignContent(installer, stranger);
    const std::pair<const char*, std::string> cases[] = {
        {"signed under another root", std::string(foreign.begin(), foreign.end())},
        {"not signed at all", installer},
    };
    for (const auto& [what, file] : cases) {
        boxes.clear();
        ServeUpdate(file);
        auto dialog = OpenUpdate();
        ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown)) << what;
        Click(*dialog, IDOK);
        ASSERT_TRUE(WaitUntilClosed(*dialog)) << what;
        // The question comes first and is answered with IDOK; the check runs after that and adds
        // the second box.
        EXPECT_EQ(boxes, (std::vector<Box>{{Text(textid::IDS_UPDATE_START_INSTALLER), MB_OKCANCEL | MB_ICONWARNING},
                                           {Text(textid::IDS_UPDATE_NOT_SIGNED), MB_OK | MB_ICONERROR}}))
            << what;
        EXPECT_FALSE(dialog->InstallerStarted()) << what;
        EXPECT_TRUE(started.empty()) << what;
        EXPECT_EQ(test::FilesIn(cache.DownloadDir()), std::set<std::string>{}) << what;
    }
    // The script writes this file when it runs, so its absence shows that no row ran it, by
    // whatever way.
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(UpdateDialogTest, AKeyringWithoutThePasswordAsksTheUser)
{
    keyring = IPasswordStore::Read::Unavailable;
    struct Case {
        const char* what;
        bool typed; // the user types a password and chooses OK, or cancels
    };
    for (const Case c : {Case{"typed", true}, Case{"cancelled", false}}) {
        boxes.clear();
        // The list of requests grows over both rows, so the count so far is also the index of this
        // row's first request.
        const std::size_t before = server.Requests().size();
        if (c.typed)
            server.Push(ScriptedReply::Whole(VersionReply("1XEH2")));
        bool clean = false;
        std::string why;
        test::WhenModalOpens([&](QWidget* modal) {
            auto* prompt = dynamic_cast<CUpdatePasswordDlg*>(modal);
            ASSERT_TRUE(prompt);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor over the question";
            auto* edit = prompt->Item<QLineEdit>(IDC_UPDATE_PASSWORD);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            // Typed in the cancelled row as well, which shows that text left in the field is not
            // used after a cancel.
            QTest::keyClicks(edit, "TYPED");
            clean = test::LaidOutCleanly(*prompt, &why);
            ui::SaveScreenshot(*prompt, "PvLiveUpdate-password");
            Click(*prompt, c.typed ? IDOK : IDCANCEL);
        });
        auto dialog = OpenUpdate();
        if (c.typed) {
            ASSERT_TRUE(WaitFor(*dialog, State::VersionsShown)) << c.what;
            ASSERT_EQ(server.Requests().size(), before + 1) << c.what;
            // The password field is ten bytes at offset 32; the five typed characters are filled
            // up with five zero bytes.
            EXPECT_EQ(server.Requests()[before].substr(32, 10), "TYPED" + std::string(5, '\0')) << c.what;
            EXPECT_TRUE(clean) << why;
        } else {
            ASSERT_TRUE(WaitUntilClosed(*dialog)) << c.what;
            EXPECT_EQ(server.Requests().size(), before) << c.what << ": nothing is sent without a password";
        }
        EXPECT_TRUE(boxes.empty()) << c.what;
    }
}

} // namespace
