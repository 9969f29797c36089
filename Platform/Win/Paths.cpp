/*
 * Works out the folders the program uses and starts other programs. The folders come from
 * /proc/self/exe and from environment variables, which count only when they hold an absolute path.
 * StartProgram goes through posix_spawn and returns without waiting for the new process.
 */
#include "Platform/Win/Paths.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <system_error>

extern char** environ;

namespace {

std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string withoutTrailingSlash(std::string path)
{
    // The size test keeps the root folder "/" from becoming an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

namespace winpath {

std::string InstallDir()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error).string();
    return exe.parent_path().string();
}

std::string UserDataDir()
{
    std::string base = absoluteEnv("XDG_DATA_HOME");
    if (base.empty())
        base = absoluteEnv("HOME") + "/.local/share";
    const std::string dir = withoutTrailingSlash(base) + "/Velmora/Quillon";
    std::error_code ignored;
    // A failure here is not reported: the name is returned either way, and a caller notices only
    // when it uses the folder.
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

std::string TempDir()
{
    const std::string dir = absoluteEnv("TMPDIR");
    return dir.empty() ? std::string("/tmp") : withoutTrailingSlash(dir);
}

std::string DamagedFileName(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    // Two names asked for within the same second share a stamp, so once the first exists the next
    // ends in "-2". The name is only looked up, not created.
    for (int n = 2; std::filesystem::exists(aside); ++n)
        aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return aside;
}

} // namespace winpath

int StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& workingFolder)
{
    if (path.empty())
        return -1;
    std::vector<char*> argv;
    // Room for the program's own path as argv[0], the arguments and the closing null. The entries
    // point into the caller's strings, which outlive the posix_spawn call.
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The program starts with the default signal mask and SIGPIPE handling,
    // whatever this process has changed for itself.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return -1;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return -1;
    }
    // The change of folder happens in the new process only; this one keeps its own.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno. It takes the path as given,
    // without searching PATH, and the new process inherits this environment.
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed != 0 ? -1 : static_cast<int>(pid);
}
