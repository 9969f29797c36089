/*
 * Checks the folder lookups and StartProgram against the real file system and real child
 * processes. The started program writes the arguments it received to a file, each ended by a NUL,
 * so a test first waits for its exit and then compares that file with what was passed.
 */
#include "Platform/Win/Paths.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

// Gives the exit code, or -1 when waiting fails or the child did not exit normally. An exit code
// lies between 0 and 255, so the two cannot be confused.
int waitForExit(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Only a NUL completes a part, so an empty argument is kept as an empty string and bytes after the
// last NUL are dropped.
std::vector<std::string> splitAtNul(const std::string& bytes)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            parts.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

TEST(Paths, InstallDirIsTheFolderOfTheRunningProgram)
{
    const std::filesystem::path dir = winpath::InstallDir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(dir / "PlatformWinTest"));
}

TEST(Paths, UserDataDirIsCreatedUnderXdgDataHome)
{
    test::TempDir dir(true);
    const std::filesystem::path expected = dir.path() / "data" / "Velmora" / "Quillon";
    // The folder must be absent first, or its existence below would not prove that UserDataDir
    // created it.
    ASSERT_FALSE(std::filesystem::exists(expected));
    EXPECT_EQ(winpath::UserDataDir(), expected.string());
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(Paths, TempDirFollowsTmpdir)
{
    const char* old = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(winpath::TempDir(), "/var/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(winpath::TempDir(), "/tmp");
    if (old != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
}

TEST(StartProgram, ArgumentsReachTheProgramAsTheyStand)
{
    test::TempDir dir;
    const std::string out = (dir / "args").string();
    const std::string marker = (dir / "ran").string();
    // A shell would split, expand or redirect these. Had one run them, the marker file would exist
    // at the end.
    const std::vector<std::string> args = {
        out, "two words", "semi;colon && echo x", "$(touch " + marker + ")", "`touch " + marker + "`",
        "'single' \"double\"", "*", "", "line\nbreak", "> " + marker,
    };
    const int pid = StartProgram(ARGV_RECORDER, args);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitForExit(pid), 0);
    // The first argument names the output file and is not recorded, so the comparison starts at
    // the second.
    EXPECT_EQ(splitAtNul(test::TempDir::readFile(out)), std::vector<std::string>(args.begin() + 1, args.end()));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(StartProgram, RunsInTheWorkingFolderGiven)
{
    test::TempDir dir;
    // A relative output name lands in the program's working folder.
    const int pid = StartProgram(ARGV_RECORDER, {"args", "x"}, dir.path().string());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitForExit(pid), 0);
    EXPECT_EQ(splitAtNul(test::TempDir::readFile((dir / "args").string())), std::vector<std::string>{"x"});
}

TEST(StartProgram, AMissingProgramIsNotStarted)
{
    test::TempDir dir;
    EXPECT_EQ(StartProgram((dir / "no such program").string(), {}), -1);
    EXPECT_EQ(StartProgram("", {}), -1);
}

} // namespace
