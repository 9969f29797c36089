// The store against a second, real process: one that holds it open, and one
// killed with SIGKILL while it writes.
#include "Platform/Jet/PimStore.h"
#include "Platform/Jet/Sqlite.h"

#include "tests/support/TempDir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs the store against a writer program started as a real child process and steered through
// pipes: the lines it prints tell how far it is, and closing its input lets a holder end. One test
// checks that whichever process opens the store first keeps the other out. The other kills the
// writer in the middle of its writes and checks that each id it reported is in the file. The
// Writer destructor kills and reaps a child not yet waited for, so a failed assertion leaves no
// process behind.
extern char** environ;

namespace {

// The writer program with its standard input and output on pipes.
class Writer {
public:
    explicit Writer(const std::vector<std::string>& args)
    {
        // O_CLOEXEC keeps the original pipe ends out of the child, while the copies made by dup2
        // as 0 and 1 stay open. Otherwise the child would hold the write end of its own input and
        // never see it close.
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> all = {PIM_STORE_WRITER};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers refer into the strings of all, so that vector must not change from here
        // until the spawn.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, PIM_STORE_WRITER, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~Writer()
    {
        closeInput();
        if (output_ >= 0)
            ::close(output_);
        // A pid of -1 would make kill signal every process it may, and a child already reaped may
        // have had its pid reused; both are excluded here.
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    // The next line the writer printed; empty at its end.
    std::string line()
    {
        // One read may bring several lines or part of one, so the rest waits in buffer_. A last
        // line without its newline is dropped, which keeps a half-written id from counting as
        // reported.
        while (true) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string l = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return l;
            }
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    void closeInput()
    {
        // The exchange makes a second call harmless, as when the destructor follows an explicit
        // close.
        if (input_ >= 0)
            ::close(std::exchange(input_, -1));
    }

    void kill() { ::kill(pid_, SIGKILL); }

    // The exit status, or 128 + the signal.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        // A child ended by SIGKILL, signal 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    bool waited_ = false;
    std::string buffer_;
};

TEST(PimStoreProcess, SecondProcessOpeningTheStoreIsToldBusy)
{
    test::TempDir dir;
    const std::string file = (dir / "PIM.db").string();
    {
        CPimStore store;
        ASSERT_TRUE(store.Open(file));
        ASSERT_TRUE(store.Add(PimPresetMsgRecord{0, "mine", "m"}));
    }
    Writer holder({file, "hold"});
    ASSERT_TRUE(holder.started());
    // Waiting for this line makes sure the writer has the store before the second open is tried.
    ASSERT_EQ(holder.line(), "open");

    CPimStore second;
    const PimResult opened = second.Open(file);
    EXPECT_EQ(opened.status, PimStatus::Busy) << opened.detail;
    EXPECT_NE(opened.detail.find("in use by another process"), std::string::npos) << opened.detail;
    EXPECT_FALSE(second.IsOpen());
    // A busy file must not be taken for a damaged one, or a store in use would be set aside.
    EXPECT_EQ(second.TakeDamageReport(), "");

    // And the other way round: while this process has it, the other is told busy.
    holder.closeInput();
    ASSERT_EQ(holder.wait(), 0);
    ASSERT_TRUE(second.Open(file));
    Writer late({file, "hold"});
    EXPECT_EQ(late.wait(), 3);
    std::vector<PimPresetMsgRecord> rows;
    ASSERT_TRUE(second.Load(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].subject, "mine");
}

TEST(PimStoreProcess, ProcessKilledWhileWritingLeavesASoundFileWithEveryReportedWrite)
{
    test::TempDir dir;
    const std::string file = (dir / "PIM.db").string();
    std::set<long> reported;
    // Killed at three points of its 1,000 writes; each run adds to the same file.
    for (const size_t killAfter : {1u, 137u, 401u}) {
        SCOPED_TRACE(killAfter);
        Writer writer({file, "write", "1000"});
        ASSERT_TRUE(writer.started());
        size_t seen = 0;
        for (; seen < killAfter; ++seen) {
            const std::string id = writer.line();
            ASSERT_FALSE(id.empty()) << "the writer stopped early";
            reported.insert(std::stol(id));
        }
        writer.kill();
        // What it reported before it died counts too.
        for (std::string id = writer.line(); !id.empty(); id = writer.line())
            reported.insert(std::stol(id));
        EXPECT_EQ(writer.wait(), 128 + SIGKILL);

        {
            // SQLite itself checks the file before CPimStore opens it, because the store replaces
            // a damaged file and would hide the damage. The block closes this connection first.
            sqlite::Database raw;
            ASSERT_EQ(raw.Open(file, SQLITE_OPEN_READWRITE), SQLITE_OK);
            sqlite::Statement check(raw, "PRAGMA integrity_check");
            ASSERT_EQ(check.Step(), SQLITE_ROW);
            EXPECT_EQ(check.Text(0), "ok");
        }
        CPimStore store;
        const PimResult opened = store.Open(file);
        ASSERT_TRUE(opened) << opened.detail;
        EXPECT_EQ(store.TakeDamageReport(), "");
        std::vector<PimPhonebookRecord> rows;
        ASSERT_TRUE(store.Load(rows));
        std::set<long> stored;
        for (const auto& row : rows) {
            stored.insert(row.id);
            // The expected name is rebuilt from the row's own tail, so this checks the prefix
            // "Entry " and not the number.
            EXPECT_EQ(row.name, "Entry " + row.name.substr(6));
        }
        for (long id : reported)
            EXPECT_TRUE(stored.count(id)) << "id " << id << " was reported saved and is missing";
        // At most the one write that was under way when the kill came is extra.
        EXPECT_LE(stored.size(), reported.size() + 1);
        // The possible extra row joins the known ones, so the allowance of one holds again in the
        // next round.
        reported = stored;
    }
}

} // namespace
