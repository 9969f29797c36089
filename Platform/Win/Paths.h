#pragma once
// The folders the system uses, and starting another program.
#include "Platform/Win/WinApi.h"

#include <string>
#include <vector>

namespace winpath {

// The installation folder: the folder of the running executable. Holds the
// libraries, the language libraries and the help files ("Path").
WIN_API std::string InstallDir();
// The user's data folder, $XDG_DATA_HOME/Velmora/Quillon (~/.local/share when
// unset), created when missing.
WIN_API std::string UserDataDir();
// The temporary folder ($TMPDIR or /tmp).
WIN_API std::string TempDir();
// A free name beside a damaged file to keep it under:
// "<path>.damaged-<local time>", with "-2", "-3", ... when that exists.
WIN_API std::string DamagedFileName(const std::string& path);

} // namespace winpath

// Starts a program without a shell: the path and its arguments are passed as
// they are, never interpreted; it runs in `workingFolder` when one is given.
// Returns the process id, or -1 when it could not be started.
WIN_API int StartProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::string& workingFolder = std::string());
