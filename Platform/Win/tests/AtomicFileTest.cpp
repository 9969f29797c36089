/*
 * Exercises atomic file replacement against a real temporary folder, through both the one-call
 * WriteFileAtomically and the stepwise AtomicFile. Each test compares the target's content, its
 * permission bits or the folder listing, so a stray temporary file shows up as an extra name.
 * Umask and FileSizeLimit change state of the whole process and restore it in their destructors,
 * which keeps one test from affecting the next even when an ASSERT returns early.
 */
#include "Platform/Win/AtomicFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const std::filesystem::path& file)
{
    // Zeroed so that a failed stat yields mode 0 after the reported failure, not an indeterminate
    // value.
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    // Drops the file type bits: a regular file's 0100644 becomes 0644.
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
struct Umask {
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

// Writes beyond `limit` bytes fail with EFBIG (a full disk as the writer sees it).
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        // The default action of SIGXFSZ ends the process; with it ignored, the write call returns
        // an error instead.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = old;
        // Only the soft limit drops. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        capped.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    rlimit old {};
    void (*oldHandler)(int) = nullptr;
};

TEST(AtomicFile, ANewFileGetsTheContentAndTheUmasksPermissions)
{
    test::TempDir dir;
    const struct {
        mode_t umask;
        // The expected mode is 0666 with the umask's bits cleared: 0666 & ~027 = 0640.
        mode_t expected;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}};
    for (const auto& c : cases) {
        Umask mask(c.umask);
        // The mask is printed in decimal, so 022 gives "new-18"; distinct names let the final
        // count equal the number of cases.
        const auto target = dir / ("new-" + std::to_string(c.umask));
        ASSERT_TRUE(WriteFileAtomically(target.string(), "first\n"));
        EXPECT_EQ(test::TempDir::readFile(target), "first\n");
        EXPECT_EQ(modeOf(target), c.expected) << std::oct << c.umask;
    }
    EXPECT_EQ(test::FilesIn(dir.path()).size(), std::size(cases));
}

TEST(AtomicFile, AReplacedFileKeepsItsPermissionsAndNothingIsLeftBeside)
{
    test::TempDir dir;
    const auto target = dir / "phone.conf";
    // Longer than the replacement, so an overwrite in place without truncation would leave a
    // visible tail.
    test::TempDir::writeFile(target, "old content that is longer\n");
    ::chmod(target.c_str(), 0604);

    ASSERT_TRUE(WriteFileAtomically(target.string(), "new\n"));
    EXPECT_EQ(test::TempDir::readFile(target), "new\n");
    EXPECT_EQ(modeOf(target), 0604u);
    EXPECT_EQ(test::FilesIn(dir.path()), std::set<std::string>{"phone.conf"});
}

TEST(AtomicFile, TheTemporaryFileSitsInTheTargetsFolderUntilCommitted)
{
    test::TempDir dir;
    const auto target = dir / "photo.jpg";
    test::TempDir::writeFile(target, "old");
    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        ASSERT_TRUE(file.Write("abc", 3));
        char back[3] = {};
        // pread takes its own offset and leaves the descriptor's position alone.
        EXPECT_EQ(::pread(file.Descriptor(), back, 3, 0), 3);
        EXPECT_EQ(std::string(back, 3), "abc");
        // The untouched target plus the temporary file.
        EXPECT_EQ(test::FilesIn(dir.path()).size(), 2u);
        EXPECT_EQ(test::TempDir::readFile(target), "old");
        // Not committed: dropped when it goes out of scope.
    }
    EXPECT_EQ(test::TempDir::readFile(target), "old");
    EXPECT_EQ(test::FilesIn(dir.path()), std::set<std::string>{"photo.jpg"});

    AtomicFile file(target.string());
    ASSERT_TRUE(file.Create());
    ASSERT_TRUE(file.Write("new", 3));
    file.Discard();
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(test::TempDir::readFile(target), "old");
    EXPECT_EQ(test::FilesIn(dir.path()), std::set<std::string>{"photo.jpg"});
}

TEST(AtomicFile, AFailureLeavesTheOldFileAndNoTemporaryFile)
{
    test::TempDir dir;
    const auto target = dir / "settings.conf";
    test::TempDir::writeFile(target, "old\n");

    {   // The disk fills up during the write.
        FileSizeLimit limit(4096);
        AtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        // Twice the limit: the first 4096 bytes may be accepted as a short write before the error
        // appears.
        const std::string big(8192, 'x');
        EXPECT_FALSE(file.Write(big.data(), big.size()));
        EXPECT_FALSE(file.Commit());
        EXPECT_FALSE(WriteFileAtomically(target.string(), big));
    }
    EXPECT_EQ(test::TempDir::readFile(target), "old\n");
    EXPECT_EQ(test::FilesIn(dir.path()), std::set<std::string>{"settings.conf"});

    // The rename is refused: a folder with something in it stands in the target's place.
    std::filesystem::create_directories(dir / "busy" / "inside");
    EXPECT_FALSE(WriteFileAtomically((dir / "busy").string(), "new\n"));
    // The listing includes folders, but not what is inside them.
    EXPECT_EQ(test::FilesIn(dir.path()), (std::set<std::string>{"busy", "settings.conf"}));

    // The folder does not exist: nothing is made.
    EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "file").string(), "new\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
