// The update's steps against a test server on 127.0.0.1: the exchanges, the
// download as the bytes really arrive, the installer's name and size from the
// server, cancel, the private folder, the signature check and the start.
#include "Platform/Trust/tests/TestPki.h"
#include "Platform/Win/Paths.h"
#include "PvLiveUpdate/UpdateEngine.h"
#include "PvLiveUpdate/tests/UpdateFixtures.h"
#include "PvLiveUpdate/tests/UpdateServer.h"
#include "Resources/TextIds.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test::Field;
using test::MakeReply;
using test::ScriptedReply;

namespace {

using test::FileReply;
using test::MemoryPasswordStore;
using test::VersionReply;
// The reply that comes before the installer's bytes. Tests send it as a write of its own or joined
// to the first bytes, since the engine must find the border in both cases.
const std::string kDownloadHeader = test::DownloadHeader();

// Drives the engine directly, without dialogs: a scripted server, a password store in memory and a
// starter that starts nothing. Engine() builds from the members as they are at the call, so a test
// changes the settings first and then asks for an engine.
class UpdateEngineTest : public ::testing::Test {
protected:
    UpdateEngineTest()
    {
        settings.host = "127.0.0.1";
        settings.port = server.port();
        settings.userId = "VLMUSR    ";
        settings.connectTimeoutMs = 2000;
        settings.replyTimeoutMs = 2000;
        // Short, so that the test of a stalled download ends quickly. The cancel test raises it to
        // keep the stall from ending the download first.
        settings.stallTimeoutMs = 300;
    }

    // The store reports the given keyring state and writes what it is told to keep into saved. The
    // prompt counts its calls and returns answer, where no value stands for a user who cancels.
    // Each engine gets its own password object, so nothing asked for in one update carries over to
    // the next.
    std::unique_ptr<CUpdateEngine> Engine(IPasswordStore::Read keyring = IPasswordStore::Read::Found)
    {
        auto password = std::make_shared<CUpdatePassword>(
            std::make_unique<MemoryPasswordStore>(keyring, "SECRET    ", &saved), [this]() -> std::optional<std::string> {
                ++prompts;
                return answer;
            });
        auto engine = std::make_unique<CUpdateEngine>(CVersionManager(), settings, password);
        // Notes the path and returns a made-up process number, so nothing runs. The signature
        // tests put in a starter of their own.
        engine->SetStarter([this](const std::string& path) {
            started.push_back(path);
            return 4242;
        });
        return engine;
    }

    // The server's answers to a whole update: version, file information and
    // the download header with the installer's bytes.
    void ServeUpdate(const std::string& name, const std::string& size, const std::string& payload)
    {
        ServeInformation(name, size);
        // Header and bytes are two writes, after which the server closes the connection.
        server.Push({{kDownloadHeader, payload}, false});
    }
    void ServeInformation(const std::string& name, const std::string& size)
    {
        server.Push(ScriptedReply::Whole(VersionReply("1XEH2")));
        server.Push(ScriptedReply::Whole(FileReply(name, size)));
    }

    // Asks for the version first, as the dialog does: the file request carries the version code
    // the server gave, and the first scripted reply is meant for the version request. Received
    // counts are added to progress, so a test that calls this in a loop empties the list between
    // rounds.
    UpdateStep Download(CUpdateEngine& engine)
    {
        const UpdateStep version = engine.CheckVersion();
        EXPECT_TRUE(version.ok);
        return engine.Download([this](std::uint64_t received, std::int64_t) { progress.push_back(received); },
                               cancel);
    }

    fs::path DownloadDir() const { return cache.DownloadDir(); }

    // The folder comes before the cache that is made from its path, and is therefore destroyed
    // after it.
    test::TempDir dir{true};
    test::CacheHome cache{dir.path()};
    test::UpdateServer server;
    UpdateSettings settings;
    // Stays empty unless the password store is told to keep a password.
    std::string saved;
    int prompts = 0;
    std::optional<std::string> answer = std::string("ASKED     ");
    std::vector<std::string> started;
    std::vector<std::uint64_t> progress;
    // Atomic because the cancel test sets it from its own thread while the worker reads it.
    std::atomic<bool> cancel{false};
};

// TCP keeps the order of the bytes but not the borders of the writes, so the reply must be
// understood in whatever pieces it arrives.
TEST_F(UpdateEngineTest, VersionRequestReadsTheServersCodeHoweverTheReplyIsSplit)
{
    const std::string reply = VersionReply("1XEH2");
    std::vector<ScriptedReply> deliveries = {ScriptedReply::Whole(reply), ScriptedReply::ByteByByte(reply)};
    // Starts at 1 and stops before the size, so neither part is empty. A reply of 82 bytes gives
    // 81 splits, 83 deliveries together with the two above.
    for (std::size_t at = 1; at < reply.size(); ++at)
        deliveries.push_back(ScriptedReply::SplitAt(reply, at));
    for (ScriptedReply& delivery : deliveries) {
        server.Push(std::move(delivery));
        auto engine = Engine();
        const UpdateStep step = engine->CheckVersion();
        ASSERT_TRUE(step.ok);
        EXPECT_EQ(engine->ServerVersion(), "1XEH2");
        EXPECT_EQ(engine->VersionStatusTextId(), textid::IDS_UPDATE_NEW_VERSION);
        EXPECT_EQ(engine->ServerVersionText(), "Velmora Quillon Tarvell 1.0 1.0EH2");
    }
    const std::string request = server.Requests().back();
    // The request is 82 bytes long and says so in its first four characters; the request code 1001
    // follows. At 22 stand the user and the password, ten characters each.
    ASSERT_EQ(request.size(), 82u);
    EXPECT_EQ(request.substr(0, 8), "00821001");
    EXPECT_EQ(request.substr(22, 23), "VLMUSR    SECRET    000");
    // One character at 60, then two fields of ten bytes filled up with zeros, then the line end: 1
    // + 10 + 10 + 1 = 22 bytes, which makes 82. The zeros are built as strings because a zero
    // inside a literal would end the text there.
    EXPECT_EQ(request.substr(60), "1TRV10" + std::string(5, '\0') + "1XEH1" + std::string(5, '\0') + "\n");
}

// Every row fails the step; what differs is the text for the user. Message 0 means that the update
// ends without one.
TEST_F(UpdateEngineTest, RepliesThatEndTheExchange)
{
    struct Case {
        const char* what;
        ScriptedReply reply;
        unsigned message;
    };
    // A connection lost before or inside the reply, a server that stops in the middle and result
    // 907 share one text. The cut after 65 bytes is too early for the fields the client needs; the
    // one after 30 bytes leaves the connection open, so only the timeout can end it.
    Case cases[] = {
        {"result 907: the text of a failed connection", ScriptedReply::Whole(MakeReply("2001", "907", 82)),
         textid::IDS_UPDATE_CONNECTION_FAILED},
        {"result 905", ScriptedReply::Whole(MakeReply("2001", "905", 82)), textid::IDS_UPDATE_NOT_REGISTERED},
        {"result 910: no text", ScriptedReply::Whole(MakeReply("2001", "910", 82)), 0},
        {"reply to another request: no text", ScriptedReply::Whole(FileReply("a", "1")), 0},
        {"closed before the reply", {{}, false}, textid::IDS_UPDATE_CONNECTION_FAILED},
        {"closed inside the reply", ScriptedReply::Whole(VersionReply("1XEH2").substr(0, 65)),
         textid::IDS_UPDATE_CONNECTION_FAILED},
        {"silent inside the reply", {{VersionReply("1XEH2").substr(0, 30)}, true},
         textid::IDS_UPDATE_CONNECTION_FAILED},
    };
    // Only the silent row waits this long; the fixture's two seconds would merely slow the test.
    settings.replyTimeoutMs = 300;
    for (Case& c : cases) {
        server.Push(std::move(c.reply));
        auto engine = Engine();
        const UpdateStep step = engine->CheckVersion();
        EXPECT_FALSE(step.ok) << c.what;
        EXPECT_EQ(step.messageId, c.message) << c.what;
    }
}

TEST_F(UpdateEngineTest, ReplyShorterThanItsLengthIsReadWhenItsFieldsCame)
{
    // The server says 82 bytes, sends the 70 the client reads, and closes.
    server.Push(ScriptedReply::Whole(VersionReply("1XEH1").substr(0, 70)));
    // Seventy bytes are enough, while the 65 bytes in the test above are not: what counts is that
    // the fields have come, not the length the reply claims.
    auto engine = Engine();
    ASSERT_TRUE(engine->CheckVersion().ok);
    EXPECT_EQ(engine->VersionStatusTextId(), textid::IDS_UPDATE_SAME_VERSION);
}

TEST_F(UpdateEngineTest, NoServerIsAFailedConnection)
{
    // The server lives only inside this function, so the port was a real one a moment ago and
    // nobody listens on it when the engine connects.
    settings.port = [] {
        test::UpdateServer gone;
        return gone.port();
    }();
    auto engine = Engine();
    EXPECT_EQ(engine->CheckVersion().messageId, textid::IDS_UPDATE_CONNECTION_FAILED);
    settings.host.clear();
    // A new engine, built from the settings with the empty host. It has to report a failed
    // connection as well.
    EXPECT_EQ(Engine()->CheckVersion().messageId, textid::IDS_UPDATE_CONNECTION_FAILED);
}

TEST_F(UpdateEngineTest, DownloadTakesExactlyTheAnnouncedBytes)
{
    const std::string payload(3000, 'p');
    // A header that announces 64 bytes and carries four more characters from offset 60. The engine
    // has to go by the announced length: one that took 60 bytes for granted would write "HDR!" at
    // the start of the file.
    const std::string header64 = MakeReply("2012", "000", 64, {{60, "HDR!"}});
    struct Case {
        const char* what;
        std::vector<ScriptedReply> replies; // the 2011 and the 2012 replies
        std::string size;
        std::string file; // what lands in the download file
    };
    // The size in the file information decides how much is written: 1000 announced and 3000 sent
    // gives a file of 1000 bytes, and 0 announced gives an empty file and a successful step. The
    // last row has a name one character longer than its field, which arrives as twenty.
    Case cases[] = {
        {"header, then the bytes", {ScriptedReply::Whole(FileReply("setup.bin", "3000")), {{kDownloadHeader, payload}}},
         "", payload},
        {"header and bytes in one write",
         {ScriptedReply::Whole(FileReply("setup.bin", "3000")), ScriptedReply::Whole(kDownloadHeader + payload)}, "",
         payload},
        {"header of its own length",
         {ScriptedReply::Whole(FileReply("setup.bin", "3000")), ScriptedReply::Whole(header64 + payload)}, "",
         payload},
        {"every byte a write of its own",
         {ScriptedReply::ByteByByte(FileReply("setup.bin", "100")),
          ScriptedReply::ByteByByte(kDownloadHeader + payload.substr(0, 100))},
         "", payload.substr(0, 100)},
        {"more bytes than announced are not written",
         {ScriptedReply::Whole(FileReply("setup.bin", "1000")), ScriptedReply::Whole(kDownloadHeader + payload)}, "",
         payload.substr(0, 1000)},
        {"nothing announced", {ScriptedReply::Whole(FileReply("setup.bin", "0")), ScriptedReply::Whole(kDownloadHeader)},
         "", ""},
        {"twenty-one characters: the field holds twenty",
         {ScriptedReply::Whole(FileReply(std::string(21, 'n'), "10")),
          ScriptedReply::Whole(kDownloadHeader + payload.substr(0, 10))},
         "", payload.substr(0, 10)},
    };
    for (Case& c : cases) {
        server.Push(ScriptedReply::Whole(VersionReply("1XEH2")));
        for (ScriptedReply& r : c.replies)
            server.Push(std::move(r));
        auto engine = Engine();
        const UpdateStep step = Download(*engine);
        ASSERT_TRUE(step.ok) << c.what << ": " << step.messageId;
        EXPECT_EQ(test::TempDir::readFile(engine->DownloadPath()), c.file) << c.what;
        EXPECT_EQ(engine->ExpectedSize(), static_cast<std::int64_t>(c.file.size())) << c.what;
        // With nothing announced there may be no progress call at all, and back() on an empty
        // vector is undefined.
        if (!c.file.empty()) {
            EXPECT_EQ(progress.back(), c.file.size()) << c.what;
        }
        progress.clear();
    }
    // The last row's requests are at the end of the list: the download request is the last and the
    // file request the one before it.
    const auto requests = server.Requests();
    EXPECT_EQ(requests.back().substr(0, 8), "01141012");
    // The name is sent back as the twenty characters that fitted the reply, filled up with zeros
    // to the forty of this field.
    EXPECT_EQ(requests.back().substr(61, 40), std::string(20, 'n') + std::string(20, '\0'));
    // The same two fields of ten as in the version request, now with the server's version 1XEH2 in
    // place of the installed 1XEH1.
    EXPECT_EQ(requests[requests.size() - 2].substr(61, 20), "TRV10" + std::string(5, '\0') + "1XEH2" + std::string(5, '\0'));
}

TEST_F(UpdateEngineTest, DownloadsThatFailLeaveNoFile)
{
    struct Case {
        const char* what;
        ScriptedReply download;
        std::string size;
        unsigned message;
    };
    // In the first two rows 500 of 1000 bytes arrive; then the server either closes or stays
    // silent for longer than the 300 ms of the fixture. The user sees the same message for both.
    // The third is refused before any byte of the file.
    Case cases[] = {
        {"server closes early", ScriptedReply::Whole(kDownloadHeader + std::string(500, 'p')), "1000",
         textid::IDS_UPDATE_CONNECTION_FAILED},
        {"server stalls", {{kDownloadHeader + std::string(500, 'p')}, true}, "1000",
         textid::IDS_UPDATE_CONNECTION_FAILED},
        {"refused download", ScriptedReply::Whole(MakeReply("2012", "906", 60)), "1000", textid::IDS_UPDATE_NO_VERSION},
    };
    for (Case& c : cases) {
        ServeInformation("setup.bin", c.size);
        server.Push(std::move(c.download));
        auto engine = Engine();
        const UpdateStep step = Download(*engine);
        EXPECT_FALSE(step.ok) << c.what;
        EXPECT_EQ(step.messageId, c.message) << c.what;
        // The 500 bytes that had been received must be gone as well.
        EXPECT_EQ(test::FilesIn(DownloadDir()), std::set<std::string>{}) << c.what;
    }
}

// The name becomes part of a path and the size decides how much is written, so both are judged
// before the download is requested or a folder is made.
TEST_F(UpdateEngineTest, NamesAndSizesFromTheServerThatAreRefused)
{
    struct Case {
        std::string name, size;
        unsigned message;
    };
    // Names with a folder in them, names that start with a dot, one that starts with a zero byte
    // and an empty one are refused as files that cannot be created. 268435457 is one byte more
    // than 256 MiB; it, a larger number, a negative one and a missing one are refused as a bad
    // reply. The length given for the zero-byte name keeps its zero: without it the string would
    // be empty and repeat the row below.
    const Case cases[] = {
        {"../../x", "10", textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {"/etc/x", "10", textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {".bashrc", "10", textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {"..", "10", textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {std::string("\0evil", 5), "10", textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {"", "10", textid::IDS_UPDATE_CANNOT_CREATE_FILE},
        {"setup.bin", "268435457", textid::IDS_UPDATE_BAD_REPLY},
        {"setup.bin", "9999999999", textid::IDS_UPDATE_BAD_REPLY},
        {"setup.bin", "-5", textid::IDS_UPDATE_BAD_REPLY},
        {"setup.bin", "", textid::IDS_UPDATE_BAD_REPLY},
    };
    for (const Case& c : cases) {
        server.Push(ScriptedReply::Whole(VersionReply("1XEH2")));
        server.Push(ScriptedReply::Whole(FileReply(c.name, c.size)));
        // Counts requests received, not replies prepared, so it may be taken after the replies are
        // pushed.
        const std::size_t before = server.Requests().size();
        auto engine = Engine();
        ASSERT_TRUE(engine->CheckVersion().ok);
        // The progress callback is left empty, since these downloads end before there is anything
        // to report.
        const UpdateStep step = engine->Download({}, cancel);
        EXPECT_FALSE(step.ok) << c.name;
        EXPECT_EQ(step.messageId, c.message) << c.name << " " << c.size;
        // No download was asked for and nothing written.
        EXPECT_EQ(server.Requests().size(), before + 2) << c.name;
        EXPECT_FALSE(fs::exists(DownloadDir())) << c.name;
    }
    // The refusals did not even create this folder on the way to the download folder.
    EXPECT_FALSE(fs::exists(dir.path() / "cache"));
}

TEST_F(UpdateEngineTest, CancelDuringTheDownloadRemovesThePart)
{
    // The download runs on its worker as the dialog runs it; the user cancels
    // from this thread once the first bytes are in.
    ServeInformation("setup.bin", "100000");
    // 500 of 100000 bytes, then silence: the download is certain to be still running when the
    // cancel comes.
    server.Push({{kDownloadHeader + std::string(500, 'p')}, true});
    settings.stallTimeoutMs = 10000; // the cancel, not the stall, ends it
    auto engine = Engine();
    ASSERT_TRUE(engine->CheckVersion().ok);
    // Written by the worker and read here, hence atomic. The plain step below is written by the
    // worker too, but is read only after the block has ended and the thread is joined.
    std::atomic<bool> receiving{false};
    UpdateStep step;
    {
        // Declared inside the block so that its destructor waits for the worker before the results
        // are looked at. The step it writes to is declared outside and lives longer.
        CUpdateTask task;
        task.Run([&] {
            step = engine->Download([&](std::uint64_t received, std::int64_t) { receiving = received > 0; }, cancel);
        });
        // Bounds the wait, so that a download that never starts fails the assertion below and does
        // not hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!receiving && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(receiving);
        // The part must exist at this point; otherwise finding the folder empty at the end would
        // prove nothing.
        EXPECT_TRUE(fs::exists(engine->DownloadPath()));
        cancel = true;
    } // the task's thread is joined here
    EXPECT_FALSE(step.ok);
    EXPECT_EQ(step.messageId, textid::IDS_UPDATE_CANCELLED);
    EXPECT_EQ(test::FilesIn(DownloadDir()), std::set<std::string>{});
}

TEST_F(UpdateEngineTest, TheDownloadFolderIsPrivateAndNeverALink)
{
    // An old file of the installer's name is replaced; the folder stays the user's alone.
    fs::create_directories(DownloadDir());
    // Open to everyone on purpose, so that the mode checked below must have been set by the
    // engine.
    fs::permissions(DownloadDir(), fs::perms::all);
    // Longer than the new content: if the old file were written over without being emptied,
    // "freshytes" would remain.
    test::TempDir::writeFile(DownloadDir() / "setup.bin.download", "old bytes");
    ServeUpdate("setup.bin", "5", "fresh");
    auto engine = Engine();
    ASSERT_TRUE(Download(*engine).ok);
    EXPECT_EQ(test::TempDir::readFile(DownloadDir() / "setup.bin.download"), "fresh");
    struct stat st {};
    ASSERT_EQ(::stat(DownloadDir().c_str(), &st), 0);
    // The mask leaves out the bits for the file type. The folder is open to its owner alone, and
    // the file can be read and written by the owner but not run.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((DownloadDir() / "setup.bin.download").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link in the folder's place is not followed.
    fs::remove_all(DownloadDir());
    fs::create_directories(dir.path() / "elsewhere");
    // The target exists and could be written to, so the refusal can only come from the link
    // itself.
    fs::create_directory_symlink(dir.path() / "elsewhere", DownloadDir());
    ServeUpdate("setup.bin", "5", "fresh");
    auto linked = Engine();
    const UpdateStep step = Download(*linked);
    EXPECT_EQ(step.messageId, textid::IDS_UPDATE_CANNOT_CREATE_FILE);
    // The message alone would not show whether something was written through the link before the
    // step failed.
    EXPECT_EQ(test::FilesIn(dir.path() / "elsewhere"), std::set<std::string>{});
}

TEST_F(UpdateEngineTest, PasswordFromTheKeyringOrAskedFor)
{
    struct Case {
        const char* what;
        IPasswordStore::Read keyring;
        std::optional<std::string> answer;
        int prompts;
        std::string sent;  // the password field of the request, "" when nothing was sent
        std::string saved; // what went into the keyring
    };
    // The prompt is called only if the keyring has no password to give. An answer is stored if the
    // keyring is there but empty, and stored nowhere if there is no keyring.
    const Case cases[] = {
        {"kept in the keyring", IPasswordStore::Read::Found, "ASKED     ", 0, "SECRET    ", ""},
        {"not yet in the keyring: asked and kept", IPasswordStore::Read::Missing, "ASKED     ", 1, "ASKED     ",
         "ASKED     "},
        {"no keyring: asked, kept nowhere", IPasswordStore::Read::Unavailable, "ASKED     ", 1, "ASKED     ", ""},
        {"the user gives none: nothing sent", IPasswordStore::Read::Unavailable, std::nullopt, 1, "", ""},
    };
    for (const Case& c : cases) {
        prompts = 0;
        saved.clear();
        answer = c.answer;
        // One reply per row. The row without a password sends no request and leaves its reply
        // unused, which does no harm as it is the last.
        server.Push(ScriptedReply::Whole(VersionReply("1XEH1")));
        const std::size_t before = server.Requests().size();
        auto engine = Engine(c.keyring);
        const bool ok = engine->CheckVersion().ok;
        // The result is not looked at, since no reply was prepared for this request; the count of
        // prompts is the point. It is 1 in the cancelled row too, so a refusal is remembered like
        // a password.
        engine->CheckVersion(); // asked once per update, not per request
        EXPECT_EQ(prompts, c.prompts) << c.what;
        EXPECT_EQ(saved, c.saved) << c.what;
        if (c.sent.empty()) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(server.Requests().size(), before) << c.what;
        } else {
            EXPECT_TRUE(ok) << c.what;
            // The first of this row's requests, with the password in its ten characters at offset
            // 32.
            EXPECT_EQ(server.Requests()[before].substr(32, 10), c.sent) << c.what;
        }
    }
}

TEST_F(UpdateEngineTest, KeyringThatIsNotThereStoresNothing)
{
    // No session bus: the keyring cannot be reached, so the password is asked
    // for and neither the keyring nor the settings file gets it.
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv. Later
    // the pointer itself is only compared with null.
    const std::string oldBus = old ? old : "";
    // A socket path in the test's folder where nothing exists, so the connection fails whatever
    // the machine's own session offers.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir.path() / "no-bus").string()).c_str(), 1);
    auto store = MakeKeyringPasswordStore(2000);
    std::string password;
    EXPECT_EQ(store->Load(password), IPasswordStore::Read::Unavailable);
    CUpdatePassword asked(std::move(store), [] { return std::optional<std::string>("TYPED     "); });
    EXPECT_EQ(asked.Get(), std::optional<std::string>("TYPED     "));
    // Searches every regular file under the test's folder. The text is looked for without its
    // padding, so a copy with other padding would be found too.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(test::TempDir::readFile(entry.path()).find("TYPED"), std::string::npos) << entry.path();
        }
    }
    // The environment belongs to the whole process, so later tests must find it as it was,
    // including the case that the variable was not set.
    if (old)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The signature check with keys made for the test: its own root, named in the
// settings, and the publisher's code-signing certificate under it.
class UpdateSignatureTest : public UpdateEngineTest {
protected:
    // The base class has already filled in the server's address, and the keys below are made
    // before this body runs, so the settings can be completed with the root and the publisher
    // here.
    UpdateSignatureTest()
    {
        test::WritePem((dir.path() / "roots.pem").string(), {&root});
        settings.trustRoots = (dir.path() / "roots.pem").string();
        settings.publisher = test::SubjectOf(publisher);
        record = dir.path() / "started.txt";
        // Writes the path it was started by into the record, which proves the start and shows
        // which file was run.
        installer = "#!/bin/sh\necho \"$0\" > '" + record.string() + "'\n";
    }

    // Signs the same script with the given key, so the files of different signers differ only in
    // who signed them.
    std::string Signed(const test::Identity& signer) const
    {
        const auto bytes = test::SignContent(installer, signer);
        return std::string(bytes.begin(), bytes.end());
    }

    // Downloads the file and confirms: the check and the start.
    UpdateStep DownloadAndStart(const std::string& file, std::unique_ptr<CUpdateEngine>& engine)
    {
        // Announces the size of the very file it sends, so even a damaged or shortened file
        // downloads completely and it is left to the signature check to refuse it.
        ServeUpdate("QuillonSetup.run", std::to_string(file.size()), file);
        // Handed back through the parameter because the tests ask the engine for the path and the
        // process afterwards.
        engine = Engine();
        // Replaces the starter that only pretends, since these tests look at what the script
        // itself leaves behind.
        engine->SetStarter([this](const std::string& path) {
            started.push_back(path);
            return StartProgram(path, {});
        });
        const UpdateStep download = Download(*engine);
        EXPECT_TRUE(download.ok);
        return engine->VerifyAndStart();
    }

    // Must stand before publisher, which is issued with this key.
    test::Identity root = test::MakeIdentity({"Velmora Test Root", "Velmora", true, "", "", -test::kDay, 3650 * test::kDay});
    test::Identity publisher = test::MakeIdentity({"Velmora Software"}, &root);
    std::string installer;
    fs::path record;
};

TEST_F(UpdateSignatureTest, TheVerifiedInstallerIsStarted)
{
    std::unique_ptr<CUpdateEngine> engine;
    const UpdateStep step = DownloadAndStart(Signed(publisher), engine);
    ASSERT_TRUE(step.ok) << step.messageId;
    ASSERT_EQ(started, std::vector<std::string>{engine->InstallerPath()});
    EXPECT_EQ(engine->InstallerPath(), (DownloadDir() / "QuillonSetup.run").string());
    int status = 0;
    // Waits for the script to end, so the record is complete when it is read and no finished child
    // is left over.
    ASSERT_EQ(::waitpid(engine->StartedProcess(), &status, 0), engine->StartedProcess());
    EXPECT_EQ(test::TempDir::readFile(record), engine->InstallerPath() + "\n");
    // Only the verified content is there, the program's alone.
    EXPECT_EQ(test::FilesIn(DownloadDir()), std::set<std::string>{"QuillonSetup.run"});
    // The started file is the bare script: the signature that came with it has been taken off, and
    // the received .download file is gone.
    EXPECT_EQ(test::TempDir::readFile(engine->InstallerPath()), installer);
    struct stat st {};
    ASSERT_EQ(::stat(engine->InstallerPath().c_str(), &st), 0);
    // The owner may run this file, whereas the received one has mode 0600 and cannot be started as
    // it is.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Each row is wrong in one respect and right in the others, so dropping any single check would let
// its row through.
TEST_F(UpdateSignatureTest, AFileThatFailsTheCheckIsNeverStartedAndIsRemoved)
{
    // The same names as the root in the settings but another key, so the first row fails only if
    // the chain is checked and not just the names.
    const test::Identity strangerRoot = test::MakeIdentity({"Velmora Test Root", "Velmora", true});
    const test::Identity stranger = test::MakeIdentity({"Velmora Software"}, &strangerRoot);
    // Issued by the right root to another name: a valid chain alone is not enough.
    const test::Identity otherPublisher = test::MakeIdentity({"Someone Else", "Elsewhere"}, &root);
    const test::Identity noCodeSigning = test::MakeIdentity({"Velmora Software", "Velmora", false, ""}, &root);
    // Its validity ended 35 days ago, after starting 400 days ago.
    const test::Identity expired = test::MakeIdentity(
        {"Velmora Software", "Velmora", false, "codeSigning", "", -400 * test::kDay, -35 * test::kDay}, &root);
    const std::string good = Signed(publisher);
    std::string flipped = good;
    const auto at = flipped.find("echo");
    ASSERT_NE(at, std::string::npos);
    // Turns the "e" of "echo" into a "d" and leaves the length as it was. The search works because
    // the script stands in the signed file as plain text.
    flipped[at] ^= 0x01;
    const std::pair<const char*, std::string> cases[] = {
        {"certificate of another root", Signed(stranger)},
        {"another publisher", Signed(otherPublisher)},
        {"a flipped byte", flipped},
        {"no code-signing purpose", Signed(noCodeSigning)},
        {"expired certificate", Signed(expired)},
        {"truncated file", good.substr(0, good.size() / 2)},
        {"plain unsigned file", installer},
    };
    for (const auto& [what, file] : cases) {
        std::unique_ptr<CUpdateEngine> engine;
        const UpdateStep step = DownloadAndStart(file, engine);
        EXPECT_FALSE(step.ok) << what;
        EXPECT_EQ(step.messageId, textid::IDS_UPDATE_NOT_SIGNED) << what;
        EXPECT_EQ(started, std::vector<std::string>{}) << what;
        // Neither the received file nor one under the installer's final name may remain.
        EXPECT_EQ(test::FilesIn(DownloadDir()), std::set<std::string>{}) << what;
    }
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(UpdateSignatureTest, WithoutAPublisherNothingIsTrusted)
{
    settings.publisher.clear(); // and the installation folder names none
    std::unique_ptr<CUpdateEngine> engine;
    // The file is the same kind that passes in the first test; with no publisher to compare with,
    // it has to be refused.
    EXPECT_EQ(DownloadAndStart(Signed(publisher), engine).messageId, textid::IDS_UPDATE_NOT_SIGNED);
    EXPECT_EQ(started, std::vector<std::string>{});
}

TEST_F(UpdateSignatureTest, AnInstallerThatCannotStartIsRemoved)
{
    const std::string file = Signed(publisher);
    ServeUpdate("QuillonSetup.run", std::to_string(file.size()), file);
    auto engine = Engine();
    // Stands for a program that could not be started. The steps are written out here because
    // DownloadAndStart would put in its own starter.
    engine->SetStarter([](const std::string&) { return -1; });
    ASSERT_TRUE(Download(*engine).ok);
    EXPECT_EQ(engine->VerifyAndStart().messageId, textid::IDS_UPDATE_CANNOT_START);
    // The file passed the check and is removed all the same, so no installer is left behind after
    // a failed start.
    EXPECT_EQ(test::FilesIn(DownloadDir()), std::set<std::string>{});
}

} // namespace
