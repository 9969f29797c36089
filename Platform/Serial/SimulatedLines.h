#pragma once
// Modem lines for devices that have none of their own.
//
// A pseudo-terminal has no CTS or DSR. The simulated handset stands in for them:
// a test registers a line source for the handset's device path, and the serial
// layer then reads the modem status and waits for its changes through it instead
// of TIOCMGET and TIOCMIWAIT. A device without modem lines and without a
// registered source reports CTS and DSR on while it is open.
#include "Platform/Serial/CommTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace serial {

struct LineSource {
    // The current modem status bits (MS_CTS_ON ...).
    std::function<uint32_t()> modemStatus;
};

// The path is compared after resolving links, so a stable link to the
// pseudo-terminal and the terminal itself name the same device.
__attribute__((visibility("default"))) void RegisterSimulatedLines(const std::string& devicePath, LineSource source);
__attribute__((visibility("default"))) void UnregisterSimulatedLines(const std::string& devicePath);
// Wakes every wait on the device's lines: the source's status changed.
__attribute__((visibility("default"))) void NotifySimulatedLinesChanged(const std::string& devicePath);
// Reports a line error (the error word of CE_FRAME 0x08, CE_OVERRUN 0x02,
// CE_RXPARITY 0x04 ...) on the device as the next comm event.
__attribute__((visibility("default"))) void InjectSimulatedLineError(const std::string& devicePath, uint32_t errors);

} // namespace serial
