// The start-up: the executable's folder, the language library's choice and its
// fallback to English with the settings it writes, one instance per machine
// (a second start brings the first window forward; a lock left by a killed
// process does not block), the About box, and the whole start with a frame.
#include "Palvio/Launcher.h"

#include "PvMain/AppSettings.h"
#include "PvMain/Languages.h"

#include "Platform/Ui/Screenshots.h"
#include "PvData/Document.h"
#include "Platform/Ui/tests/SampleSupport.h"
#include "Platform/Win/Settings.h"
#include "Resources/ControlIds.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <future>

namespace {

namespace fs = std::filesystem;
using namespace appsettings;

// Runs the launcher's functions against temporary folders and checks return values, written
// settings and window state. Settings, thread locale, resource library, working folder and
// environment belong to more than one test, so tests that change them put them back. The instance
// tests play two starts in one process: the second blocks on a worker thread while this thread's
// event loop answers for the first. The last test goes through RunQuillon as a whole, with a plain
// widget as the frame.
TEST(LauncherTest, TheExecutablesFolderEndsWithItsSeparator)
{
    // The path is searched by bytes. In "/Quillon" the slash is at 0, so substr(0, 1) leaves "/";
    // UTF-8 bytes of a non-ASCII folder are all 0x80 or above and cannot be taken for a slash.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/opt/quillon/Quillon", "/opt/quillon/"},
        {"/opt/Quillon", "/opt/"},
        {"/Quillon", "/"},
        {"Quillon", ""},
        {"/opt/Chinese \xe4\xb8\xad/Quillon", "/opt/Chinese \xe4\xb8\xad/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetModuleDirectory(c.path), c.folder) << c.path;
}

// Points the settings singleton at two files in a temporary folder for the length of a scope.
// `dir` is destroyed after the destructor's body, so the singleton is reloaded while the folder
// still exists.
class Settings {
public:
    Settings() { CSettings::Instance().Reload((dir / "user.conf").string(), (dir / "machine.conf").string()); }
    ~Settings()
    {
        SetCurrentResourceLibrary(nullptr);
        SetThreadLocale(0);
        CSettings::Instance().Reload();
    }
    test::TempDir dir;
};

TEST(LauncherTest, TheChosenLanguagesLibraryLoadsElseEnglishAndPathIsWritten)
{
    struct Case {
        const char* what;
        int lcid;          // stored; 0 none
        int threadLocale;  // the desktop's
        bool german;       // LANG/PvR0407.so present
        bool english;      // PvRes.so present
        int expected;
        bool loaded;
    };
    // 1031 is 0x0407, hence PvR0407.so. 1049 is 0x0419, for which no row installs a library, so
    // the first load fails and 1033 is returned.
    const Case cases[] = {
        {"German chosen and present", 1031, 1033, true, true, 1031, true},
        {"German chosen, absent: English", 1031, 1033, false, true, 1033, true},
        {"none chosen: the desktop's language", 0, 1031, true, true, 1031, true},
        {"English chosen: PvRes from the folder, not LANG", 1033, 1031, true, true, 1033, true},
        {"a language without a library", 1049, 1033, true, true, 1033, true},
        {"nothing present", 1031, 1033, false, false, 1033, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        const fs::path folder = settings.dir / "install";
        fs::create_directories(folder / "LANG");
        if (c.english)
            fs::copy_file(PVRES_PATH, folder / "PvRes.so");
        if (c.german)
            fs::copy_file(GERMAN_PATH, folder / "LANG" / "PvR0407.so");
        // A row with 0 stores nothing, so Lcid() gives 0 and LoadResourceDll turns to the thread
        // locale set below.
        if (c.lcid)
            SetLcid(c.lcid);
        SetThreadLocale(c.threadLocale);

        // The folder goes in with its trailing slash, as GetModuleDirectory returns it; the
        // settings are expected to hold it without.
        EXPECT_EQ(LoadResourceDll(folder.string() + "/"), c.expected);
        EXPECT_EQ(GetThreadLocale(), c.expected);
        const auto library = CurrentResourceLibrary();
        EXPECT_EQ(library != nullptr, c.loaded);
        if (library) {
            EXPECT_EQ(library->LanguageId(), static_cast<uint32_t>(c.expected));
        }
        EXPECT_EQ(Path(), c.loaded ? folder.string() : "") << "written only when a library loaded";
        EXPECT_EQ(CSettings::Instance().GetString(kInformationSection, kAppPathName), folder.string() + "/Quillon");
        // In the fallback rows 1033 is in use while 1031 or 1049 stays stored, so a later start
        // tries the user's language first again.
        EXPECT_EQ(Lcid(), c.lcid) << "the start-up does not change the choice";
    }
}

TEST(LauncherTest, AMissingFolderMeansTheCurrentOne)
{
    Settings settings;
    const fs::path old = fs::current_path();
    fs::copy_file(PVRES_PATH, settings.dir / "PvRes.so");
    // "gone" is never created, so the library can only be found through the working folder, which
    // is where it was just copied.
    fs::current_path(settings.dir.path());
    SetLcid(1033);
    EXPECT_EQ(LoadResourceDll((settings.dir / "gone").string()), 1033);
    EXPECT_EQ(Path(), settings.dir.path().string());
    EXPECT_NE(CurrentResourceLibrary(), nullptr);
    // The working folder is shared by the whole process and has to be left before the temporary
    // folder goes out of scope.
    fs::current_path(old);
}

class SingleInstance : public ::testing::Test {
protected:
    std::string lockFile() const { return (dir_ / "instance.lock").string(); }
    std::string socketPath() const { return (dir_ / "instance.socket").string(); }

    // A second start, on a thread of its own as another process would be, while
    // this thread's events (the first instance's) go on.
    CSingleInstance::Result secondStart()
    {
        // flock ties a lock to the open file, not to the process, so a second open of the lock
        // file here conflicts just as another process's would. Acquire then blocks on the socket;
        // without the pumping below nobody would answer and it would end as AlreadyRunning.
        auto second = std::async(std::launch::async, [this] {
            CSingleInstance instance(lockFile(), socketPath());
            return instance.Acquire({});
        });
        // One pass of the second start's waits, 1 s to connect, 1 s to write and 3 s for the
        // answer, fits within these ten seconds.
        EXPECT_TRUE(test::pumpUntil([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    std::chrono::seconds(10)));
        return second.get();
    }

    test::TempDir dir_;
};

TEST_F(SingleInstance, ASecondStartBringsTheFirstWindowForward)
{
    QWidget window;
    window.showMinimized();
    int raised = 0;
    CSingleInstance first(lockFile(), socketPath());
    // The handler runs on this thread, inside the pumping of secondStart(). Its true goes back as
    // "1\n", which the second start turns into RaisedFirst.
    ASSERT_EQ(first.Acquire([&] {
        ++raised;
        BringForward(window);
        return true;
    }),
              CSingleInstance::Result::First);
    EXPECT_EQ(secondStart(), CSingleInstance::Result::RaisedFirst);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SingleInstance, AFirstWithoutItsWindowYetMeansTheNotice)
{
    CSingleInstance first(lockFile(), socketPath());
    // RunQuillon's own handler also returns false until the frame exists. The answer is then
    // "0\n", so the second start reports AlreadyRunning although the socket works.
    ASSERT_EQ(first.Acquire([] { return false; }), CSingleInstance::Result::First);
    EXPECT_EQ(secondStart(), CSingleInstance::Result::AlreadyRunning);
}

TEST_F(SingleInstance, TheLockGoesWithTheInstanceAndWithAKilledProcess)
{
    {
        CSingleInstance first(lockFile(), socketPath());
        ASSERT_EQ(first.Acquire({}), CSingleInstance::Result::First);
    }
    {
        CSingleInstance again(lockFile(), socketPath());
        EXPECT_EQ(again.Acquire({}), CSingleInstance::Result::First) << "a closed instance leaves no lock";
    }
    // Another process holds the lock (another user's Quillon: no socket of ours
    // answers), and is then killed.
    QProcess holder;
    // With --no-fork, flock becomes sleep instead of starting it as a child. A child would inherit
    // the descriptor and keep the lock after the kill.
    holder.start("flock", {"--exclusive", "--no-fork", QString::fromStdString(lockFile()), "sleep", "60"});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process need not hold the lock yet. A probe that comes too early gets First, but
    // releases the lock at the end of the lambda, so the waiting holder can take it.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            CSingleInstance probe(lockFile(), socketPath());
            return probe.Acquire({}) == CSingleInstance::Result::AlreadyRunning;
        },
        std::chrono::seconds(10)));
    // kill() sends SIGKILL, so the holder cannot clean up; waiting for its end ensures that its
    // descriptor is closed before the next Acquire.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    CSingleInstance after(lockFile(), socketPath());
    EXPECT_EQ(after.Acquire({}), CSingleInstance::Result::First) << "the kernel dropped the killed process's lock";
}

TEST(AboutBoxTest, ShowsTheVersion)
{
    auto english = CResourceLibrary::Load(PVRES_PATH);
    ASSERT_TRUE(english);
    // The library in use before is kept, to be put back at the end.
    const auto previous = SetCurrentResourceLibrary(english);
    EXPECT_EQ(CAboutDlg::VersionText(), "Velmora Quillon Tarvell Version 1.0 EH1");
    CAboutDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetDlgItemText(IDC_ABOUT_VERSION), "Velmora Quillon Tarvell Version 1.0 EH1");
    std::string why;
    EXPECT_TRUE(test::LaidOutCleanly(dialog, &why)) << why;
    ui::SaveScreenshot(dialog, "Palvio-about-box");
    dialog.DestroyWindow();
    SetCurrentResourceLibrary(previous);
}

TEST(StartUpTest, MakesTheFrameSendsItTheCaptionAndShowsIt)
{
    Settings settings;
    const fs::path folder = settings.dir / "install";
    fs::create_directories(folder);
    fs::copy_file(PVRES_PATH, folder / "PvRes.so");
    // RunQuillon makes its CSingleInstance without paths, so only these variables keep it off the
    // default lock, where a running Quillon would make it return 1.
    qputenv("QUILLON_INSTANCE_LOCK", (settings.dir / "lock").string().c_str());
    qputenv("QUILLON_INSTANCE_SOCKET", (settings.dir / "socket").string().c_str());
    std::vector<std::pair<WPARAM, LPARAM>> captions;
    CFunctionTarget target([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_UPDATECAPTION)
            captions.emplace_back(wParam, lParam);
        return 0;
    });
    QWidget* shown = nullptr;
    bool hadDocument = false;
    const int code = RunQuillon((folder / "Quillon").string(), [&](CPvDoc& document) {
        // The document lives only inside RunQuillon, so it has to be compared here and not after
        // the return.
        hadDocument = CPvDoc::GetInstance() == &document;
        MainFrameHandle frame{std::make_unique<QWidget>(), target.GetSafeHwnd()};
        // Ownership of the widget moves to RunQuillon with the returned handle; this plain pointer
        // is good only until the frame is destroyed there.
        shown = frame.window.get();
        // The timer fires once exec() runs, which is after showNormal(), so visibility can be
        // checked; quit() then makes exec() return 0.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(shown->isVisible());
            QCoreApplication::quit();
        });
        return frame;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(hadDocument);
    EXPECT_EQ(captions, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
    EXPECT_EQ(Path(), folder.string());
    // No frame: the start ends.
    EXPECT_EQ(RunQuillon((folder / "Quillon").string(), [](CPvDoc&) { return MainFrameHandle{}; }), 1);
    qunsetenv("QUILLON_INSTANCE_LOCK");
    qunsetenv("QUILLON_INSTANCE_SOCKET");
}

} // namespace
