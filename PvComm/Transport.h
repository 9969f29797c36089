#pragma once
// The module state that the exchange and both link kinds share. Internal to PvComm.
//
// One monitor (a mutex and a condition variable) guards the published request,
// the write hand-over and the parts of the link-down state, so that delivery,
// completion and unpublishing happen in one step: bytes that arrive once an
// exchange has ended find no request, and no completion outlives its exchange.
#include "PvComm/PvComm.h"
#include "PvComm/TransportTesting.h"

#include "Platform/Serial/SerialPort.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/prctl.h>

namespace pvcomm {

struct Transport {
    // The port lock: exchanges, opening, closing and the setting functions.
    std::mutex portLock;

    // The monitor.
    std::mutex m;
    // The writer waits on a condition of its own, so that handing it a request
    // wakes it alone, and a completion wakes only the exchange's caller.
    std::condition_variable cv;
    std::condition_variable writerCv;
    CCommParam* published = nullptr;
    uint64_t generation = 0;   // of the last exchange begun
    uint64_t active = 0;       // of the exchange in flight (0 none)
    uint64_t completed = 0;    // the generation whose response completed
    // How many exchanges have ended; written under the monitor, read by the
    // readers without it.
    std::atomic<uint64_t> ended {0};
    // The write hand-over: the generation waiting to be written (0 none), and the
    // one the writer is writing now (0 none).
    uint64_t pendingWrite = 0;
    uint64_t writing = 0;
    const char* writeBytes = nullptr;
    DWORD writeLen = 0;
    bool threadExit = false;
    int threadsRunning = 0;
    // The link is down while any of these holds. Each rule sets its own part, so
    // that a line coming up cannot hide a port failure, nor a clear queue state a
    // line that is down.
    bool closed = true;      // no link open, or closing
    bool portFailed = false; // the reader's or writer's I/O failed
    bool lineDown = false;   // the line rule on the modem status
    bool ctsHold = false;    // the status record: transmission waits for CTS

    std::atomic<bool> connected {false};
    std::atomic<BYTE> portNum {1};
    std::atomic<bool> ctsOnly {false};
    std::atomic<HWND> statusWnd {NULL_HWND};
    std::atomic<UINT> statusMsg {0};
    std::atomic<DWORD> eventMask {EV_CTS};
    std::atomic<char> eventChar {'\n'};
    std::atomic<DWORD> readInterval {1};

    // Under the port lock.
    serial::LineSettings line;
    COMMTIMEOUTS timeouts {1, 0, 0, 0, 0};

    COMM_STATUS_RECORD statusRecord {};

    std::atomic<DWORD> closeWaitMs {3000};
    std::atomic<DWORD> irdaCloseWaitMs {10000};
    std::atomic<DWORD> timeoutPauseMs {10};
    std::atomic<DWORD> threadExitDelayMs {0};

    bool LinkDownLocked() const { return closed || portFailed || lineDown || ctsHold; }
};

Transport& State();

// Changes the link-down state under the monitor and wakes the waiters.
void UpdateLink(const std::function<void(Transport&)>& change);

// Hands received bytes to the request in flight (reader threads), each piece as
// the read returns it. The ticket is taken before the read: bytes read while an
// exchange that has ended since was in flight are dropped.
uint64_t ReadTicket();
void DeliverBytes(const char* bytes, std::size_t count, uint64_t ticket);

// Posts a WM_COMMSTATUS to the status window. wParam 0 and 1 only while the window
// exists; wParam 2 always.
void PostStatus(WPARAM wParam, LPARAM lParam);

// Port failure: the link goes down and wParam 2 is posted.
void ReportPortFailure();

// The writer thread of either link: waits for a published request and hands its
// bytes to write, until the exit flag is set. abandoned() tells write that the
// exchange has ended or the thread must exit.
using WriteFunction = std::function<void(const char* bytes, DWORD length, const std::function<bool()>& abandoned)>;
void RunWriter(const WriteFunction& write);

// Thread bookkeeping for the close wait: ThreadStarted before a thread is made
// (ThreadEnded when making it failed), ThreadEnded as the thread's last step.
void ThreadStarted();
void ThreadEnded();
void SetExit();

constexpr unsigned long kThreadTimerSlackNs = 1000;

// Starts a port thread; false when the system cannot make one.
template <typename Fn>
bool StartThread(std::thread& thread, Fn fn)
{
    ThreadStarted();
    try {
        thread = std::thread([fn] {
            // The reader's 1 ms of silence and the writer's wake-up are on the path of
            // every exchange; the default 50 us of timer slack would add to each.
            prctl(PR_SET_TIMERSLACK, kThreadTimerSlackNs);
            fn();
        });
        return true;
    } catch (const std::system_error&) {
        ThreadEnded();
        return false;
    }
}
// Waits up to waitMs for the link's threads to end; false when they did not.
bool WaitThreadsEnded(DWORD waitMs);
void ClearExit();

// Waits up to ms for the exit flag; true when it is set.
bool WaitForExit(DWORD ms);

// The link kinds: what opening, closing, applying the line settings and purging
// mean for each. The port number picks the kind (0 the IrCOMM link).
struct LinkKind {
    bool (*open)();
    void (*close)();
    void (*applySettings)();   // the device control block again
    void (*purge)();           // both queues discarded
};
const LinkKind& LinkKindOf(BYTE portNum);
const LinkKind& CurrentLinkKind();

bool SerialOpen();
void SerialClose();
void SerialApplySettings();
void SerialPurge();
bool IrCommOpen();
void IrCommClose();

} // namespace pvcomm
