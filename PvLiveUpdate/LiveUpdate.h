#pragma once
// The update's entry object: the product's version texts and the background
// monitor that repeats the version request until it is told to stop.
#include "PvLiveUpdate/LiveUpdateApi.h"
#include "PvLiveUpdate/UpdateEngine.h"
#include "PvLiveUpdate/UpdateSettings.h"
#include "PvMain/VersionManager.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The monitor's waits, in milliseconds.
struct UpdateMonitorTiming {
    int timeoutMs = 5000; // for the send and for the reply, each
    int pauseMs = 200;    // between two passes
};

class PVLIVEUPDATE_API CLiveUpdate {
public:
    CLiveUpdate();
    // Stops the monitor and waits for its thread.
    virtual ~CLiveUpdate();
    // A copy takes the version texts and the stop flag; a running monitor stays
    // with its own object.
    CLiveUpdate(const CLiveUpdate& other);
    CLiveUpdate& operator=(const CLiveUpdate& other);

    const CVersionManager& VersionManager() const { return m_versionManager; }

    // The update as the user runs it (the frame's update command): the
    // installed version, then, on its OK, the update dialog. Returns when both
    // are closed; true when the verified installer was started, and the caller
    // then quits the program through its normal shut-down (the handler, when
    // set, is called first: the frame closes its main window from it).
    bool StartLiveUpdate();
    void SetInstallerStartedHandler(std::function<void()> handler) { m_onInstallerStarted = std::move(handler); }
    // Where the update dialog's engine comes from; MakeUpdateEngine unless set.
    void SetEngineFactory(UpdateEngineFactory factory) { m_engineFactory = std::move(factory); }

    // The monitor: one version request built now, sent on every pass until
    // the stop flag is set. Starting a running monitor does nothing.
    void StartMonitorServerLive();
    void StopMonitorServerLive();
    // The monitor's work on its thread: 0 when stopped or the server fell
    // silent, 1 on a socket error.
    static unsigned MonitorServer_Thread(void* param);
    // The last monitor's exit code once its thread has ended, else -1.
    int MonitorExitCode() const { return m_exitCode.load(); }
    // Waits for the monitor's thread to end.
    void JoinMonitor();

    // Where the monitor asks and its waits; without a call, the settings at start.
    using MonitorTiming = UpdateMonitorTiming;
    void SetMonitorEndpoint(UpdateSettings settings, UpdateCredentials who, MonitorTiming timing = {});

private:
    unsigned RunMonitor();
    bool PauseBetweenPasses();

    CVersionManager m_versionManager;
    UpdateEngineFactory m_engineFactory;
    std::function<void()> m_onInstallerStarted;
    std::atomic<bool> m_stop{false}; // also cuts the monitor's waits short
    std::atomic<int> m_exitCode{-1};
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_endpointSet = false;
    UpdateSettings m_settings;
    UpdateCredentials m_who;
    MonitorTiming m_timing;
    std::thread m_monitor;
};
