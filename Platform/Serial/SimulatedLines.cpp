// The registry of simulated line sources, by device path.
#include "Platform/Serial/SimulatedLinesRegistry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace serial {
namespace {

// The mutex guards the map only; an entry's pending errors have a mutex of their own.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<SimulatedLineEntry>> entries; // by path as registered
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::string resolved(const std::string& path)
{
    // With a null buffer realpath allocates the result, hence the free. A path that does not
    // resolve is compared as written.
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string result(real);
    free(real);
    return result;
}

// Every entry whose path names the same device; links are resolved now, because
// the handset's stable link moves to a new terminal after a plug-in.
std::vector<std::shared_ptr<SimulatedLineEntry>> matching(const std::string& devicePath)
{
    // The result holds shared pointers, so callers can use the entries after the lock is released,
    // even if one is unregistered meanwhile.
    const std::string target = resolved(devicePath);
    std::vector<std::shared_ptr<SimulatedLineEntry>> found;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [path, entry] : r.entries) {
        if (path == devicePath || resolved(path) == target)
            found.push_back(entry);
    }
    return found;
}

void signal(SimulatedLineEntry& entry)
{
    // The eventfd adds up its writes, so several signals before a Drain wake a port just once.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(entry.eventFd, &one, sizeof one);
}

} // namespace

SimulatedLineEntry::~SimulatedLineEntry()
{
    if (eventFd >= 0)
        close(eventFd);
}

uint32_t SimulatedLineEntry::TakeErrors()
{
    // Reading and clearing under one lock keeps an error injected in between from being lost.
    std::lock_guard lock(mutex);
    const uint32_t errors = pendingErrors;
    pendingErrors = 0;
    return errors;
}

void SimulatedLineEntry::Drain()
{
    // One read resets the whole count, and the non-blocking descriptor returns at once when
    // nothing was signalled.
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(eventFd, &count, sizeof count);
}

std::shared_ptr<SimulatedLineEntry> FindSimulatedLines(const std::string& devicePath)
{
    auto found = matching(devicePath);
    return found.empty() ? nullptr : found.front();
}

void RegisterSimulatedLines(const std::string& devicePath, LineSource source)
{
    auto entry = std::make_shared<SimulatedLineEntry>();
    entry->source = std::move(source);
    entry->eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering the same path again replaces the entry; ports already open keep the old one.
    r.entries[devicePath] = std::move(entry);
}

void UnregisterSimulatedLines(const std::string& devicePath)
{
    // Declared before the lock so that it is destroyed after it: the entry's destructor then runs
    // with the registry unlocked.
    std::shared_ptr<SimulatedLineEntry> gone;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Looks for the path exactly as registered, without resolving links.
    auto it = r.entries.find(devicePath);
    if (it != r.entries.end()) {
        gone = std::move(it->second);
        r.entries.erase(it);
    }
}

void NotifySimulatedLinesChanged(const std::string& devicePath)
{
    for (const auto& entry : matching(devicePath))
        signal(*entry);
}

void InjectSimulatedLineError(const std::string& devicePath, uint32_t errors)
{
    for (const auto& entry : matching(devicePath)) {
        {
            // The error is stored before the signal, so a woken port finds it. Errors add up as
            // bits: 0x08 and then 0x02 leave 0x0A.
            std::lock_guard lock(entry->mutex);
            entry->pendingErrors |= errors;
        }
        signal(*entry);
    }
}

} // namespace serial
