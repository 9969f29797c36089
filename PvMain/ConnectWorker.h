#pragma once
// The connect worker the main frame owns: when the line comes up it wakes the
// phone (ATZ) and asks its model name, three tries a second apart, then reads
// the model, all on a thread of its own (and, once the frame has switched the
// phone library online, the phone's information); the
// results reach the frame on the GUI thread as queued calls. One worker runs at
// a time, and each run has a generation number: a line-down or a newer line-up
// makes a running worker's result stale, and a stale result is dropped, so it
// never takes the program online.
#include "PvMain/PvMainApi.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Models.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct ConnectResult {
    enum Kind {
        Online,     // go online with the model name (empty when it did not come)
        LinkLost,   // the link was lost during the first exchanges: close the port
        ModelName,  // a model-name poll's answer (empty: still none)
        PhoneInfo,  // the phone's information record (its defaults when unread)
    };
    Kind kind = Online;
    unsigned generation = 0;
    std::string modelName;
    MODELID modelId{};
    bool phoneInfoRead = false;
    GSM_PHONEINFO phoneInfo{};
    // The third try failed: the user is told once that the SIM is not ready,
    // and the automatic reload is skipped for this connection.
    bool simNotReady = false;
};

class PVMAIN_API CConnectWorker {
public:
    struct Timing {
        std::chrono::milliseconds tryPause{1000};
        int tries = 3;
    };
    // `deliver` runs on the thread that made the worker (the GUI thread), for
    // current results only.
    using Deliver = std::function<void(const ConnectResult&)>;
    explicit CConnectWorker(Deliver deliver);
    CConnectWorker(Deliver deliver, Timing timing);
    ~CConnectWorker();
    CConnectWorker(const CConnectWorker&) = delete;
    CConnectWorker& operator=(const CConnectWorker&) = delete;

    // The line came up: a new run (a running one is superseded and the new one
    // starts once it has left).
    void LineUp();
    // The line went down: whatever runs is stale; nothing more is delivered
    // until the next LineUp.
    void LineDown();
    // Asks the model name again on a thread of its own (the frame's model poll
    // timer); the answer comes as a ModelName result. Nothing while a run or a
    // poll is going.
    void PollModelName();
    // Reads the phone's information record on a thread of its own once the
    // frame has set the phone library online (the query needs it); the answer
    // comes as a PhoneInfo result. Nothing while a run or a query is going.
    void ReadPhoneInfo();

    unsigned Generation() const;
    bool Running() const;

private:
    enum class Job { Connect, ModelName, PhoneInfo };
    void Launch(Job job);
    void StartQuery(Job job);
    void Run(unsigned generation);
    void Query(Job job, unsigned generation);
    bool Current(unsigned generation) const;
    // Waits the pause between tries; false when the run became stale meanwhile.
    bool Pause(unsigned generation);
    void Post(ConnectResult result);
    void Finished();

    Deliver m_deliver;
    Timing m_timing;
    QObject m_context;   // lives on the GUI thread: queued results go through it
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    unsigned m_generation = 0;
    bool m_lineUp = false;
    bool m_running = false;
    bool m_pending = false;   // a LineUp came while a worker ran
    bool m_quitting = false;
    std::thread m_thread;
};
