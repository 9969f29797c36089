/*
 * Checks CSettings, a single store with a user file that it reads and writes and a machine file
 * that it only reads. The usual path is to set values or write a file by hand, call Reload, and
 * read the values back, which shows what really went through the disk. When Reload meets a file it
 * cannot accept, it leaves a report that TakeDamageReport hands out once. The store outlives each
 * test, so the fixture points it at new files every time.
 */
#include "Platform/Win/Settings.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The backslashes belong to the section's name and appear unescaped in the file's header line.
const std::string kSection = "1.0\\Tarvell\\Settings";

// Each test gets its own user and machine files and the store reloaded from them.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings().Reload(userFile(), machineFile());
        // Drops any report still pending from an earlier test, so that a test sees only its own.
        settings().TakeDamageReport();
    }

    static CSettings& settings() { return CSettings::Instance(); }
    // Tests that write this file themselves create the user folder first; saving through the store
    // works without that step.
    std::string userFile() const { return (dir / "user" / "Velmora Quillon.conf").string(); }
    std::string machineFile() const { return (dir / "machine.conf").string(); }
    // Collects the copies the store set aside, known by ".damaged-" in their names. The user
    // folder must exist, since the iterator throws otherwise.
    std::vector<std::filesystem::path> damagedCopies() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "user")) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos)
                found.push_back(entry.path());
        }
        return found;
    }

    // The framework builds a new fixture object for each test, so this folder is new and ready
    // before SetUp uses it.
    test::TempDir dir{true};
};

TEST_F(Settings, EachTypeRoundTripsThroughTheFileUnderABackslashedSection)
{
    std::string everyByte;
    // The loop starts at 1, so the text holds each byte value but NUL, including sequences that
    // are not valid UTF-8.
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const std::vector<std::string> texts = {
        "", "COM3", "a=b=c", "\"quoted\"", "back\\slash\\", "line\nbreak\r\n", "\ttab", "[1.0\\x]",
        "; not a comment", "Nokia \xe6\x89\x8b\xe6\x9c\xba \xe2\x82\xac", everyByte,
    };
    const std::vector<int> numbers = {0, 1, -1, 115200, INT32_MAX, INT32_MIN};
    // The last blob contains a newline, a zero, an equals sign (0x3d) and a backslash (0x5c),
    // which would upset the file's lines if written raw.
    const std::vector<std::vector<uint8_t>> blobs = {{}, {0x00}, {0x0a, 0x00, 0xff, 0x3d, 0x5c}};

    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(settings().SetString(kSection, "Text" + std::to_string(i), texts[i]));
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_TRUE(settings().SetInt(kSection + "\\COMM", "Int" + std::to_string(i), numbers[i]));
    for (size_t i = 0; i < blobs.size(); ++i)
        ASSERT_TRUE(settings().SetBinary(kSection + "\\SelPhNo\\0", "Bytes" + std::to_string(i), blobs[i]));

    // From here on the values come from the file and not from what the setters left in memory.
    settings().Reload(userFile(), machineFile());
    EXPECT_EQ(settings().TakeDamageReport(), "");
    // The default differs from every text in the list, so a lost entry cannot pass for the empty
    // one.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(settings().GetString(kSection, "Text" + std::to_string(i), "missing"), texts[i]) << i;
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(settings().GetInt(kSection + "\\COMM", "Int" + std::to_string(i), 7), numbers[i]) << i;
    for (size_t i = 0; i < blobs.size(); ++i)
        EXPECT_EQ(settings().GetBinary(kSection + "\\SelPhNo\\0", "Bytes" + std::to_string(i)), blobs[i]) << i;

    const std::string file = test::TempDir::readFile(userFile());
    EXPECT_NE(file.find("[1.0\\Tarvell\\Settings]\n"), std::string::npos);
    EXPECT_NE(file.find("[1.0\\Tarvell\\Settings\\SelPhNo\\0]\n"), std::string::npos);
}

TEST_F(Settings, ValuesKeepTheirTypes)
{
    settings().SetInt(kSection, "CommPort", 3);
    settings().SetString(kSection, "Language", "1033");
    // No conversion takes place: a number read as text gives the default and not "3", and the text
    // "1033" is not parsed as a number.
    EXPECT_EQ(settings().GetString(kSection, "CommPort", "none"), "none");
    EXPECT_EQ(settings().GetInt(kSection, "Language", -5), -5);
    EXPECT_FALSE(settings().GetBinary(kSection, "CommPort").has_value());
    EXPECT_TRUE(settings().Has(kSection, "CommPort"));
    EXPECT_FALSE(settings().Has(kSection, "Missing"));
    EXPECT_EQ(settings().GetInt("Other\\Section", "CommPort", 9), 9);
}

TEST_F(Settings, SectionsAndNamesMatchWithoutCaseAndKeepTheirOrder)
{
    settings().SetInt(kSection, "CommPort", 3);
    settings().SetInt(kSection, "Baud", 115200);
    // This changes the existing entry instead of adding one. The value becomes 4, while the first
    // spelling and position stay, as Names shows below.
    settings().SetInt("1.0\\TARVELL\\settings", "commport", 4);
    EXPECT_EQ(settings().GetInt(kSection, "COMMPORT", 0), 4);
    EXPECT_EQ(settings().Names(kSection), (std::vector<std::string>{"CommPort", "Baud"}));

    EXPECT_TRUE(settings().Remove(kSection, "commPort"));
    EXPECT_FALSE(settings().Remove(kSection, "CommPort"));
    // Reloading shows that the removal reached the file as well.
    settings().Reload(userFile(), machineFile());
    EXPECT_EQ(settings().Names(kSection), (std::vector<std::string>{"Baud"}));
}

TEST_F(Settings, NamesThatCannotBeWrittenBackAreRefused)
{
    // Written out, this would be "a=b=int:1" and would be read back as a setting named "a".
    EXPECT_FALSE(settings().SetInt(kSection, "a=b", 1));
    EXPECT_FALSE(settings().SetInt(kSection, "line\nbreak", 1));
    EXPECT_FALSE(settings().SetInt(kSection, "", 1));
    EXPECT_FALSE(settings().SetInt(kSection, " Leading", 1));   // blanks around a name are not read back
    EXPECT_FALSE(settings().SetInt(kSection, "Trailing\t", 1));
    EXPECT_FALSE(settings().SetInt("two\nlines", "Name", 1));
    EXPECT_FALSE(settings().SetInt("", "Name", 1));
    EXPECT_TRUE(settings().Names(kSection).empty());
}

TEST_F(Settings, ADamagedFileIsKeptAsideAndReportedOnce)
{
    const std::string damaged = "[1.0\\Tarvell\\Settings]\nCommPort=int:3\nthis is no setting\n";
    std::filesystem::create_directories(dir / "user");
    test::TempDir::writeFile(userFile(), damaged);

    settings().Reload(userFile(), machineFile());
    EXPECT_EQ(settings().GetInt(kSection, "CommPort", -1), -1);
    const std::string report = settings().TakeDamageReport();
    EXPECT_NE(report.find(userFile()), std::string::npos);
    EXPECT_NE(report.find("line 3"), std::string::npos);
    // Taking the report clears it.
    EXPECT_EQ(settings().TakeDamageReport(), "");

    const auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::TempDir::readFile(copies[0]), damaged);
    EXPECT_NE(report.find(copies[0].string()), std::string::npos);

    // The fresh store saves normally and leaves the kept copy alone.
    EXPECT_TRUE(settings().SetInt(kSection, "CommPort", 5));
    settings().Reload(userFile(), machineFile());
    EXPECT_EQ(settings().GetInt(kSection, "CommPort", -1), 5);
    EXPECT_EQ(settings().TakeDamageReport(), "");
    EXPECT_EQ(test::TempDir::readFile(copies[0]), damaged);
}

TEST_F(Settings, LinesThatCannotBeReadMakeTheFileDamaged)
{
    // Each text breaks the format in one place, such as characters after a number, a number beyond
    // 32 bits, an unclosed quote, an unknown escape, \x with a single digit, an odd count of hex
    // digits or an unknown type.
    const std::string lines[] = {
        "Orphan=int:1",                          // before any section
        "[Section]\nName=int:12x",
        "[Section]\nName=int:99999999999",
        "[Section]\nName=text:\"open",
        "[Section]\nName=text:\"bad \\q escape\"",
        "[Section]\nName=text:\"short \\x4\"",
        "[Section]\nName=bytes:abc",
        "[Section]\nName=float:1.5",
        "[Section]\n=int:1",
        "[Section",
    };
    std::filesystem::create_directories(dir / "user");
    for (const auto& content : lines) {
        test::TempDir::writeFile(userFile(), content);
        settings().Reload(userFile(), machineFile());
        EXPECT_NE(settings().TakeDamageReport(), "") << content;
    }
    // Every round must leave a copy of its own. If two copies made in quick succession shared a
    // name, one would replace the other and the count would fall short.
    EXPECT_EQ(damagedCopies().size(), std::size(lines));
}

TEST_F(Settings, AHandEditedFileIsReadAsMeant)
{
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"byte-order mark", "\xef\xbb\xbf[1.0\\Tarvell\\Settings]\nCommPort=int:3\n"},
        {"blanks around =", "[1.0\\Tarvell\\Settings]\nCommPort = int:3\n"},
        {"tabs and CR LF", "[1.0\\Tarvell\\Settings]\r\n\tCommPort\t=\tint:3 \r\n"},
        {"blanks around a section", "  [1.0\\Tarvell\\Settings]  \nCommPort =int:3\n"},
        {"mark, blanks, a text", "\xef\xbb\xbf; edited\n[1.0\\Tarvell\\Settings]\n  Folder =  text:\" /a b \"  \n"
                                 "CommPort= int:3\n"},
    };
    std::filesystem::create_directories(dir / "user");
    for (const auto& c : cases) {
        test::TempDir::writeFile(userFile(), c.content);
        settings().Reload(userFile(), machineFile());
        EXPECT_EQ(settings().TakeDamageReport(), "") << c.what;
        EXPECT_EQ(settings().GetInt(kSection, "CommPort", -1), 3) << c.what;
    }
    // Only the last case has this entry, and the store still holds what that case loaded.
    EXPECT_EQ(settings().GetString(kSection, "Folder"), " /a b ");   // blanks inside the quotes stay
    EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(Settings, EightyThousandNamesLoadAndKeepTheirOrder)
{
    // At this size, scanning all earlier names for each new line would take about 3.2 billion
    // comparisons (80000 * 80000 / 2).
    constexpr int kNames = 80000;
    std::string content = "[1.0\\Tarvell\\Settings]\n";
    for (int i = 0; i < kNames; ++i)
        content += "Name" + std::to_string(i) + "=int:" + std::to_string(i) + "\n";
    // name0 under COMM is a separate entry. The last header differs from the first only in case,
    // so it continues that section, and NAME7 replaces the value of Name7 without raising the
    // count above 80000.
    content += "[1.0\\Tarvell\\Settings\\COMM]\nname0=int:-1\n[1.0\\tarvell\\settings]\nNAME7=int:70\n";
    std::filesystem::create_directories(dir / "user");
    test::TempDir::writeFile(userFile(), content);

    settings().Reload(userFile(), machineFile());
    EXPECT_EQ(settings().TakeDamageReport(), "");
    const auto names = settings().Names(kSection);
    ASSERT_EQ(names.size(), static_cast<size_t>(kNames));
    EXPECT_EQ(names[0], "Name0");
    EXPECT_EQ(names[kNames - 1], "Name" + std::to_string(kNames - 1));
    EXPECT_EQ(settings().GetInt(kSection, "name79999", 0), 79999);
    EXPECT_EQ(settings().GetInt(kSection, "Name7", 0), 70);   // a later line of the same name wins
    EXPECT_EQ(settings().GetInt(kSection + "\\COMM", "Name0", 0), -1);

    ASSERT_TRUE(settings().Remove(kSection, "Name40000"));
    EXPECT_EQ(settings().GetInt(kSection, "Name40001", 0), 40001);
    // Removal moves the later names up by one, so position 40000 now holds Name40001. Looking that
    // name up by key must still work after the shift.
    EXPECT_EQ(settings().Names(kSection)[40000], "Name40001");
    EXPECT_FALSE(settings().Has(kSection, "Name40000"));
}

// What stands in the file's place must not hang the start or fill memory: only
// a regular file of bounded size is read, anything else counts as damaged.
TEST_F(Settings, OnlyARegularFileOfBoundedSizeIsRead)
{
    std::filesystem::create_directories(dir / "user");
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
    // reaches an end. Each make function puts one such thing at the user file's path, and reason
    // is the text expected in the report.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"a sparse file of 65 MiB",
         [](const std::string& path) {
             test::TempDir::writeFile(path, "[1.0\\Tarvell\\Settings]\n");
             // Growing the file this way fills it with zeros without writing them out, and 65 MiB
             // is just over the limit of 64.
             std::filesystem::resize_file(path, 65ull * 1024 * 1024);
         },
         "larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        c.make(userFile());
        settings().Reload(userFile(), machineFile());
        const std::string report = settings().TakeDamageReport();
        EXPECT_NE(report.find(c.reason), std::string::npos) << c.what << ": " << report;
        // symlink_status looks at the link itself. A plain exists would follow it to /dev/zero and
        // report true even for the link.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(userFile()))) << c.what;
        // The fresh store saves to a regular file in its place.
        EXPECT_TRUE(settings().SetInt(kSection, "CommPort", 4)) << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(userFile()))) << c.what;
        // The path must be free for the next case, because mkfifo and create_symlink fail when
        // something is already there.
        std::filesystem::remove(userFile());
    }
    EXPECT_EQ(damagedCopies().size(), std::size(cases));

    // The machine file is read the same way and left where it is.
    ASSERT_EQ(::mkfifo(machineFile().c_str(), 0600), 0);
    // The user file is missing at this point, which is no damage, so the report concerns the
    // machine file.
    settings().Reload(userFile(), machineFile());
    EXPECT_NE(settings().TakeDamageReport().find(machineFile()), std::string::npos);
}

TEST_F(Settings, MachineValuesAreReadOnlyAndSeparate)
{
    test::TempDir::writeFile(machineFile(), "[1.0\\Tarvell\\Settings]\r\nShareFolder=text:\"/srv/phone\"\r\n"
                                            "bXPMode=int:1\r\n");
    settings().Reload(userFile(), machineFile());
    EXPECT_EQ(settings().GetMachineString(kSection, "ShareFolder"), "/srv/phone");
    EXPECT_EQ(settings().GetMachineInt(kSection, "bXPMode"), 1);
    // The machine getters return an optional instead of taking a default, so a wrong type gives no
    // value.
    EXPECT_FALSE(settings().GetMachineInt(kSection, "ShareFolder").has_value());
    // Has looks at the user's values only, although the machine file holds this name.
    EXPECT_FALSE(settings().Has(kSection, "bXPMode"));

    settings().SetInt(kSection, "bXPMode", 0);
    // The 0 goes to the user's settings, and the machine file keeps its int:1.
    EXPECT_EQ(test::TempDir::readFile(machineFile()).find("int:0"), std::string::npos);
}

TEST_F(Settings, ADamagedMachineFileIsReportedAndLeftInPlace)
{
    test::TempDir::writeFile(machineFile(), "garbage\n");
    settings().Reload(userFile(), machineFile());
    EXPECT_NE(settings().TakeDamageReport().find(machineFile()), std::string::npos);
    // Unlike a damaged user file, this one is neither moved nor changed.
    EXPECT_EQ(test::TempDir::readFile(machineFile()), "garbage\n");
}

TEST_F(Settings, TheDefaultFileFollowsXdgConfigHome)
{
    // Without arguments the store chooses its own paths. The result depends on the configuration
    // folder lying inside this test's temporary folder.
    settings().Reload();
    EXPECT_EQ(settings().UserFile(), (dir.path() / "config" / "Velmora" / "Velmora Quillon.conf").string());
}

TEST_F(Settings, ConcurrentWritersLoseNoValue)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // The number t is captured by value because the loop changes it while the threads are
        // running.
        writers.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                CSettings::Instance().SetInt(kSection, "W" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    for (auto& w : writers)
        w.join();
    settings().Reload(userFile(), machineFile());
    // Four threads write 25 names each. A save that put an older state over a newer one would
    // leave fewer than 100 in the file.
    EXPECT_EQ(settings().Names(kSection).size(), 100u);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "user"))
        EXPECT_EQ(entry.path().filename(), "Velmora Quillon.conf");   // no temporary file left
}

} // namespace
