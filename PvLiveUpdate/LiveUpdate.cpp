// The background version monitor.
#include "PvLiveUpdate/LiveUpdate.h"

#include "PvLiveUpdate/UpdateConnection.h"
#include "PvLiveUpdate/UpdatePassword.h"

#include <chrono>

CLiveUpdate::CLiveUpdate() = default;

// The stop comes first, or the join would wait for a monitor that goes on by itself. Destroying a
// std::thread that is still joinable would end the program.
CLiveUpdate::~CLiveUpdate()
{
    StopMonitorServerLive();
    JoinMonitor();
}

// The endpoint from SetMonitorEndpoint is not taken over, so a monitor started on the copy loads
// the saved settings. The exit code starts at -1 again.
CLiveUpdate::CLiveUpdate(const CLiveUpdate& other)
    : m_versionManager(other.m_versionManager), m_engineFactory(other.m_engineFactory),
      m_onInstallerStarted(other.m_onInstallerStarted), m_stop(other.m_stop.load())
{
}

CLiveUpdate& CLiveUpdate::operator=(const CLiveUpdate& other)
{
    if (this != &other) {
        std::lock_guard<std::mutex> hold(m_lock); // a running monitor reads the texts
        m_versionManager = other.m_versionManager;
        m_engineFactory = other.m_engineFactory;
        m_onInstallerStarted = other.m_onInstallerStarted;
        m_stop = other.m_stop.load();
    }
    return *this;
}

void CLiveUpdate::SetMonitorEndpoint(UpdateSettings settings, UpdateCredentials who, MonitorTiming timing)
{
    // The monitor copies these values once at its start, so a change reaches the next monitor and
    // not one already past that point.
    std::lock_guard<std::mutex> hold(m_lock);
    m_settings = std::move(settings);
    m_who = std::move(who);
    m_timing = timing;
    m_endpointSet = true;
}

void CLiveUpdate::StartMonitorServerLive()
{
    // A thread that has ended stays joinable until it is joined, so the exit code tells the two
    // states apart: -1 is still running. The ended thread must be joined before m_monitor can take
    // a new one.
    if (m_monitor.joinable()) {
        if (m_exitCode.load() < 0)
            return; // still running
        m_monitor.join();
    }
    m_stop = false;
    // Reset before the thread starts; done afterwards, it could overwrite the result of a monitor
    // that ended at once.
    m_exitCode = -1;
    m_monitor = std::thread([this] { m_exitCode = static_cast<int>(MonitorServer_Thread(this)); });
}

void CLiveUpdate::StopMonitorServerLive()
{
    {
        // The flag is atomic, but it is set under the lock so that it cannot fall between the
        // waiting thread's check and its sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
}

void CLiveUpdate::JoinMonitor()
{
    if (m_monitor.joinable())
        m_monitor.join();
}

unsigned CLiveUpdate::MonitorServer_Thread(void* param)
{
    return static_cast<CLiveUpdate*>(param)->RunMonitor();
}

bool CLiveUpdate::PauseBetweenPasses()
{
    std::unique_lock<std::mutex> hold(m_lock);
    // wait_for returns the stop flag, so the negation means: true to go on, false to end.
    return !m_wake.wait_for(hold, std::chrono::milliseconds(m_timing.pauseMs), [this] { return m_stop.load(); });
}

unsigned CLiveUpdate::RunMonitor()
{
    CVersionManager version;
    UpdateSettings settings;
    UpdateCredentials who;
    MonitorTiming timing;
    bool given = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        version = m_versionManager;
        given = m_endpointSet;
        settings = m_settings;
        who = m_who;
        timing = m_timing;
    }
    if (!given) {
        // Read here, off the caller's thread: the settings, and only a password
        // the keyring already holds, since the monitor asks nobody.
        settings = LoadUpdateSettings();
        who = {settings.userId, {}};
        std::string password;
        if (MakeKeyringPasswordStore()->Load(password) == IPasswordStore::Read::Found)
            who.password = password;
    }
    // One request of this moment, sent as it is on every pass.
    const std::string request = BuildVersionRequest(version, who, UpdateRequestTime());
    char reply[kShortRequestSize];
    do {
        CUpdateConnection connection;
        if (!connection.Connect(settings.host, settings.port, timing.timeoutMs, &m_stop))
            return m_stop ? 0 : 1;
        // SendAll takes no stop flag, so a stop during the send is seen only after it returns,
        // within timeoutMs.
        if (!connection.SendAll(request, timing.timeoutMs))
            return 1;
        // The reply is not used; a server silent for the whole wait ends the monitor.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.timeoutMs);
        std::size_t received = 0;
        // Another pass follows only once the buffer is full; a shorter reply ends in a time-out or
        // a close, and so with exit code 0.
        while (received < sizeof reply) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            std::size_t got = 0;
            const auto io = connection.ReadSome(reply + received, sizeof reply - received, got,
                                                static_cast<int>(std::max<long long>(0, left.count())), &m_stop);
            if (io == CUpdateConnection::Io::TimedOut || io == CUpdateConnection::Io::Closed ||
                io == CUpdateConnection::Io::Cancelled)
                return 0;
            if (io != CUpdateConnection::Io::Ok)
                return 1;
            received += got;
        }
    } while (PauseBetweenPasses());
    return 0;
}
