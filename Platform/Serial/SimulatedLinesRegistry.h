#pragma once
// The serial layer's side of the simulated line sources: what an open port
// holds for a device that has a registered source.
#include "Platform/Serial/SimulatedLines.h"

#include <memory>
#include <mutex>
#include <string>

namespace serial {

struct SimulatedLineEntry {
    LineSource source;
    // Signalled on every change and line error; a port waits on it beside its
    // own descriptor.
    int eventFd = -1;
    std::mutex mutex;
    uint32_t pendingErrors = 0;

    ~SimulatedLineEntry();
    uint32_t TakeErrors();
    void Drain();
};

// The entry registered for the device (compared after resolving links), or null.
std::shared_ptr<SimulatedLineEntry> FindSimulatedLines(const std::string& devicePath);

} // namespace serial
