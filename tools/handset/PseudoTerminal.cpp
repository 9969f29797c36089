/*
 * Opens the master end of a pseudo-terminal, unlocks it, then opens the slave by its name and
 * makes it raw. The order matters: the slave cannot be opened until the master has been granted
 * and unlocked. A step that fails throws with errno and the name of a call.
 */
#include "tools/handset/PseudoTerminal.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>

namespace handset {

bool makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME both 0, a read returns at once instead of waiting for bytes.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

PseudoTerminal openPseudoTerminal()
{
    auto fail = [](const char* what) { throw std::system_error(errno, std::generic_category(), what); };
    PseudoTerminal pty;
    pty.master.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!pty.master.valid())
        fail("posix_openpt");
    if (grantpt(pty.master.get()) != 0 || unlockpt(pty.master.get()) != 0)
        fail("unlockpt");
    char name[PATH_MAX];
    if (ptsname_r(pty.master.get(), name, sizeof name) != 0)
        fail("ptsname_r");
    pty.slaveName = name;
    pty.slave.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!pty.slave.valid())
        fail("open slave");
    if (!makeRaw(pty.slave.get()))
        fail("tcsetattr");
    return pty;
}

} // namespace handset
