// Run by ctest in the sanitizer build: fails unless leak detection is on, so a
// test run that turns it off (ASAN_OPTIONS=detect_leaks=0) cannot pass unnoticed.
// It starts itself again with "--leak"; that copy loses a block on purpose, and
// only the leak report may make it fail.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void* volatile lost = nullptr;

int leakOnPurpose()
{
    lost = std::malloc(64);
    lost = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--leak") == 0)
        return leakOnPurpose();

    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::perror("readlink /proc/self/exe");
        return 2;
    }
    char leakArgument[] = "--leak";
    char* childArgv[] = {self, leakArgument, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, childArgv, environ) != 0) {
        std::perror("posix_spawn");
        return 2;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const char* options = std::getenv("ASAN_OPTIONS");
        std::fprintf(stderr, "A block lost on purpose was not reported: leak detection is off (ASAN_OPTIONS=%s).\n",
                     options != nullptr ? options : "");
        return 1;
    }
    std::printf("Leak detection is on: the block lost on purpose was reported.\n");
    return 0;
}
