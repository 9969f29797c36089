// Quillon: the program.
#include "Palvio/Launcher.h"
#include "Palvio/MainFrameFactory.h"

#include <QApplication>

#include <filesystem>

// Creates the QApplication that RunQuillon needs, then passes it the executable's path from
// /proc/self/exe, or argv[0] when that link cannot be read.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::error_code error;
    std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (executable.empty() && argc > 0)
        executable = argv[0];
    return RunQuillon(executable, MakeMainFrame);
}
