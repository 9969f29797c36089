#pragma once
// Opening a pseudo-terminal pair and putting a terminal into raw mode.
#include "tools/handset/UniqueFd.h"

#include <string>

namespace handset {

struct PseudoTerminal {
    UniqueFd master;
    // Held open by the handset, so that the program closing and reopening its
    // port does not look like a hang-up to the master, and the slave keeps
    // its raw settings in between.
    UniqueFd slave;
    std::string slaveName;
};

// Both ends non-blocking and close-on-exec, the slave raw (no echo, no line
// editing, no translation of CR and LF). Throws std::system_error.
PseudoTerminal openPseudoTerminal();

// Raw mode, 8 data bits, receiver on, modem lines ignored. False with errno set.
bool makeRaw(int fd);

} // namespace handset
