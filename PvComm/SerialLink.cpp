// The COM-port link, its reader/status and writer threads, and the module-wide
// functions both link kinds share.
#include "PvComm/Transport.h"

#include "Platform/Serial/PortMap.h"
#include "Platform/Win/MessageBox.h"

#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace pvcomm {
namespace {

// Moves bytes between an open COM port and the exchange code, and turns modem-line and queue
// changes into link-down state and status messages. Opening prepares the device, then starts a
// reader that polls it and a writer that takes its work from RunWriter. Both report into the
// Transport that State() returns, whose monitor also serves the exchanges. Closing raises the exit
// flag, wakes and joins the threads, and only then releases the device. The public functions take
// the port lock where they touch the device or its settings, and use the port number to choose
// between this link and IrCOMM.
constexpr std::size_t kReadSize = 1024;
constexpr int kStatusWaitMs = 500;
// Devices with modem lines of their own are asked for them this often.
constexpr int kLinePollMs = 20;

// Changed only under the port lock. The threads get the raw port pointer and exitFd by value, so
// both must stay valid until the threads are joined.
struct SerialLink {
    std::unique_ptr<serial::SerialPort> port;
    termios savedTermios {};
    bool haveSavedTermios = false;
    int exitFd = -1;
    std::thread reader;
    std::thread writer;
    char appliedEventChar = 0;
};

SerialLink& Link()
{
    static SerialLink link;
    return link;
}

// Works on a copy, so t.line never holds the event character. That character is 0 unless the mask
// has EV_RXFLAG.
void ApplyBlock(SerialLink& link)
{
    Transport& t = State();
    serial::LineSettings settings = t.line;
    settings.eventChar = (t.eventMask.load() & EV_RXFLAG) ? t.eventChar.load() : 0;
    link.appliedEventChar = settings.eventChar;
    link.port->Apply(settings);
}

// An eventfd takes an 8-byte count. The result can be ignored: a non-blocking write is refused
// only when the counter is nearly full, and then the descriptor is readable anyway.
void SignalExitFd(int fd)
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

// The reader's last seen values; each reader thread keeps its own.
struct Seen {
    uint32_t modem = 0;
    DWORD errors = 0;
    DWORD flags = 0, inQueue = 0, outQueue = 0;
};

// The message carries only the record's address, so the fields are stored before it is posted. A
// window that handles it late sees the newest values, not those of its own post.
void PostStatusRecord(const serial::ErrorState& state)
{
    Transport& t = State();
    t.statusRecord.flags = state.flags;
    t.statusRecord.inQueue = state.inQueue;
    t.statusRecord.outQueue = state.outQueue;
    UpdateLink([&](Transport& s) { s.ctsHold = (state.flags & COMSTAT_CTS_HOLD) != 0; });
    PostStatus(COMMSTATUS_QUEUE, reinterpret_cast<LPARAM>(&t.statusRecord));
}

// With CTS on and DSR off the link is up when ctsOnly is set and down otherwise.
void ApplyLineRule(uint32_t status)
{
    const bool cts = (status & MS_CTS_ON) != 0;
    const bool dsr = (status & MS_DSR_ON) != 0;
    const bool up = State().ctsOnly.load() ? cts : (cts && dsr);
    UpdateLink([up](Transport& t) { t.lineDown = !up; });
}

// The line rule runs before the post, so the link state is already updated when the message goes
// out. A forced call reports even an unchanged status, which gives the window its first value.
void ReportModemStatus(serial::SerialPort& port, Seen& seen, bool forced)
{
    const uint32_t status = port.ModemStatus();
    if (!forced && status == seen.modem)
        return;
    ApplyLineRule(status);
    PostStatus(COMMSTATUS_MODEM, static_cast<LPARAM>(status));
    seen.modem = status;
}

// A changed error word forces a post even if the flags and queue counts are the same. Otherwise a
// record goes out only when one of those three differs from the last seen.
void ReportErrorState(serial::SerialPort& port, Seen& seen, bool forced)
{
    const serial::ErrorState state = port.ClearError();
    if (state.errors != seen.errors) {
        seen.errors = state.errors;
        forced = true;
    }
    if (state.flags != seen.flags || state.inQueue != seen.inQueue || state.outQueue != seen.outQueue) {
        seen.flags = state.flags;
        seen.inQueue = state.inQueue;
        seen.outQueue = state.outQueue;
        PostStatusRecord(state);
    } else if (forced) {
        PostStatusRecord(state);
    }
}

// On EV_ERR the error state is fetched and posted at once, and the comparing report is skipped, so
// one event does not call ClearError twice.
void ReportCommEvent(serial::SerialPort& port, Seen& seen, DWORD events)
{
    if (events & EV_ERR)
        PostStatusRecord(port.ClearError());
    ReportModemStatus(port, seen, false);
    if (!(events & EV_ERR))
        ReportErrorState(port, seen, false);
}

// The comm events a change of the modem lines raises.
DWORD LineEvents(uint32_t before, uint32_t after)
{
    const uint32_t changed = before ^ after;
    DWORD events = 0;
    if (changed & MS_CTS_ON)
        events |= EV_CTS;
    if (changed & MS_DSR_ON)
        events |= EV_DSR;
    if (changed & MS_RLSD_ON)
        events |= EV_RLSD;
    // Ring counts only when it goes from on to off, while the other lines count in both
    // directions. CTS and ring both going on gives EV_CTS alone.
    if ((changed & MS_RING_ON) && !(after & MS_RING_ON))
        events |= EV_RING;
    return events;
}

// The first two reports are forced so that lineDown, which the open sets to true, is replaced by
// the real line state. After a failed read the thread ends by itself, but the port stays marked
// connected until it is closed.
void ReaderThread(serial::SerialPort* port, int exitFd)
{
    Transport& t = State();
    Seen seen;
    ReportModemStatus(*port, seen, true);
    ReportErrorState(*port, seen, true);
    uint32_t lines = seen.modem;
    char buffer[kReadSize];

    for (;;) {
        if (WaitForExit(0))
            break;
        // Devices that must be polled for their lines wake the loop after 20 ms at the latest,
        // others after 500 ms. A write to exitFd ends the wait early, and the loop then tests the
        // exit flag again.
        const unsigned activity = port->Wait(port->PollsModemLines() ? kLinePollMs : kStatusWaitMs, exitFd);
        if (activity & serial::kWoken)
            continue;
        DWORD events = 0;
        // A vanished device is read as well, because the negative result of that read is what
        // reports the port failure.
        if (activity & (serial::kReadable | serial::kGone)) {
            // Bounded by the status wait, so that no interval keeps the reader from
            // handing on a reply or from seeing the exit flag.
            const int silence = static_cast<int>(std::clamp<DWORD>(t.readInterval.load(), 1, kStatusWaitMs));
            const long n = port->GatherRead(buffer, sizeof buffer, silence);
            if (n < 0) {
                // The device is gone (a phone unplugged, the terminal closed).
                ReportPortFailure();
                break;
            }
            DeliverBytes(buffer, static_cast<std::size_t>(n));
            // One read raises EV_RXFLAG at most once, however many event characters it holds.
            const char flag = t.eventChar.load();
            if (n > 0 && std::memchr(buffer, flag, static_cast<std::size_t>(n)))
                events |= EV_RXFLAG;
        }
        // lines advances even when the mask drops the event, so that change raises no event later.
        // seen.modem keeps the last reported status, so the next report still picks the change up.
        if ((activity & serial::kLinesChanged) || port->PollsModemLines()) {
            const uint32_t now = port->ModemStatus();
            events |= LineEvents(lines, now);
            lines = now;
            if (port->LineErrorPending())
                events |= EV_ERR;
        }
        events &= t.eventMask.load();
        if (events)
            ReportCommEvent(*port, seen, events);
    }
    ThreadEnded();
}

// Only a Failed result takes the link down; a write that stops for another reason leaves the link
// state alone.
void WriterThread(serial::SerialPort* port, int exitFd)
{
    RunWriter([port, exitFd](const char* bytes, DWORD length, const std::function<bool()>& abandoned) {
        if (port->WriteAll(bytes, length, exitFd, abandoned) == serial::IoResult::Failed)
            ReportPortFailure();
    });
    ThreadEnded();
}

// Needs an open port. The flag is set before the descriptor is signalled, so a woken thread finds
// it set. It is cleared only after both joins, or a slow thread could miss it and run on. A
// time-out of the wait only shows the message; the joins still wait.
void CloseLink(SerialLink& link)
{
    Transport& t = State();
    SetExit();
    SignalExitFd(link.exitFd);
    if (!WaitThreadsEnded(t.closeWaitMs.load()))
        MessageBox(NULL_HWND, "Error closing port.", "PVCOMM", MB_OK | MB_ICONERROR);
    // The threads use the port until they end, so the close waits for them.
    if (link.reader.joinable())
        link.reader.join();
    if (link.writer.joinable())
        link.writer.join();
    ClearExit();

    link.port->SetDtr(false);
    if (link.haveSavedTermios)
        tcsetattr(link.port->fd(), TCSANOW, &link.savedTermios);
    // The terminal settings are restored above through the port's descriptor, so the port is
    // released only after that.
    link.port->Purge();
    link.port.reset();
    close(link.exitFd);
    link.exitFd = -1;
}

} // namespace

// Called under the port lock. The terminal settings are saved before the first ApplyBlock changes
// them. The link flags are set before the threads start, or they would overwrite what the reader
// has just found. connected becomes true only once both threads run.
bool SerialOpen()
{
    Transport& t = State();
    SerialLink& link = Link();
    // The device name keeps the system's rule; the port map resolves it to the
    // device behind that COM number.
    const std::string name = serial::ComDeviceName(t.portNum.load());
    const std::string path = serial::PortMap::DevicePath(serial::ComPortNumber(name));
    if (path.empty())
        return false;
    link.port = serial::SerialPort::Open(path);
    if (!link.port)
        return false;
    link.haveSavedTermios = tcgetattr(link.port->fd(), &link.savedTermios) == 0;
    ApplyBlock(link);
    link.port->SetDtr(true);

    link.exitFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    UpdateLink([](Transport& s) {
        s.closed = false;
        s.portFailed = false;
        s.lineDown = true;
        s.ctsHold = false;
    });
    serial::SerialPort* port = link.port.get();
    const int exitFd = link.exitFd;
    // The writer is tried only if the reader started, and neither without a descriptor. CloseLink
    // copes with a missing thread by testing joinable().
    const bool started = exitFd >= 0 && StartThread(link.reader, [port, exitFd] { ReaderThread(port, exitFd); })
        && StartThread(link.writer, [port, exitFd] { WriterThread(port, exitFd); });
    if (!started) {
        // The port cannot run without its threads: it is closed again and the open fails.
        UpdateLink([](Transport& s) { s.closed = true; });
        if (exitFd < 0) {
            link.port.reset();
            return false;
        }
        CloseLink(link);
        return false;
    }
    t.connected = true;
    return true;
}

// The connected test keeps CloseLink from running without a port, for instance on a second close.
void SerialClose()
{
    Transport& t = State();
    if (!t.connected.load())
        return;
    t.connected = false;
    CloseLink(Link());
}

void SerialApplySettings()
{
    SerialLink& link = Link();
    if (link.port)
        ApplyBlock(link);
}

void SerialPurge()
{
    SerialLink& link = Link();
    if (link.port)
        link.port->Purge();
}

} // namespace pvcomm

// --- The module-wide functions -------------------------------------------

using namespace pvcomm;

// Resets the exchange and link state in one step under the monitor, but stops no threads, so it
// belongs before a port is opened. Port number and line settings are kept.
void COMM_GlobalInit()
{
    UpdateLink([](Transport& t) {
        t.published = nullptr;
        t.active = 0;
        t.pendingWrite = 0;
        t.threadExit = false;
        t.closed = true;
    });
}

void COMM_GlobalClean()
{
}

// Refused while connected, because closing and applying settings pick the link kind from this
// number.
bool COMM_SetPortNum(BYTE portNum)
{
    Transport& t = State();
    if (t.connected.load())
        return false;
    t.portNum = portNum;
    return true;
}

BYTE COMM_GetPortNum()
{
    return State().portNum.load();
}

bool COMM_IsConnected()
{
    return State().connected.load();
}

// Values set while no COM port is open are kept in t.line and applied by the next open.
void COMM_SetSettings(DWORD baudRate, BYTE parity, BYTE byteSize, BYTE stopBits)
{
    Transport& t = State();
    std::lock_guard lock(t.portLock);
    t.line.baudRate = baudRate;
    t.line.parity = parity;
    t.line.byteSize = byteSize;
    t.line.stopBits = stopBits;
    if (t.connected.load() && t.portNum.load() != COMM_IRCOMM_PORT)
        SerialApplySettings();
}

bool COMM_PortOpen(bool ctsOnly)
{
    Transport& t = State();
    // Stored before the open, since the new reader applies the line rule at once.
    t.ctsOnly = ctsOnly;
    std::lock_guard lock(t.portLock);
    if (t.connected.load())
        return false;
    return t.portNum.load() == COMM_IRCOMM_PORT ? IrCommOpen() : SerialOpen();
}

void COMM_PortClose()
{
    Transport& t = State();
    // Set before the lock, so that an exchange waiting under it ends with 1236.
    UpdateLink([](Transport& s) { s.closed = true; });
    std::lock_guard lock(t.portLock);
    if (t.portNum.load() == COMM_IRCOMM_PORT)
        IrCommClose();
    else
        SerialClose();
}

void COMM_SetCommEvents(DWORD eventMask, char eventChar)
{
    Transport& t = State();
    std::lock_guard lock(t.portLock);
    // Only the event character and the EV_RXFLAG bit reach the device block. Adding EV_DSR to the
    // mask changes just what the reader reports, so the device is not set again.
    const bool blockChanges = eventChar != t.eventChar.load() || ((eventMask ^ t.eventMask.load()) & EV_RXFLAG) != 0;
    t.eventMask = eventMask;
    if (blockChanges) {
        t.eventChar = eventChar;
        if (t.connected.load() && t.portNum.load() != COMM_IRCOMM_PORT)
            SerialApplySettings();
    }
}

void COMM_SetCommTimeouts(const COMMTIMEOUTS& timeouts)
{
    Transport& t = State();
    std::lock_guard lock(t.portLock);
    if (std::memcmp(&timeouts, &t.timeouts, sizeof timeouts) == 0)
        return;
    // Reads gather bytes until the read interval passes without one; the other
    // values have no part in a poll-driven read.
    t.timeouts = timeouts;
    t.readInterval = timeouts.ReadIntervalTimeout;
}

void COMM_SetFlowControl(const CFlowControl& fc)
{
    Transport& t = State();
    std::lock_guard lock(t.portLock);
    serial::LineSettings& l = t.line;
    const serial::LineSettings before = l;
    l.flow = fc;
    // Setting the same flow control again leaves the device untouched.
    if (!(before == l) && t.connected.load() && t.portNum.load() != COMM_IRCOMM_PORT)
        SerialApplySettings();
}

void COMM_SetStatusCallback(HWND hWnd, UINT message)
{
    Transport& t = State();
    std::lock_guard lock(t.portLock);
    t.statusWnd = hWnd;
    t.statusMsg = message;
}

// --- Test seams -------------------------------------------------------------

namespace pvcomm_testing {

void SetWaits(const Waits& waits)
{
    Transport& t = State();
    t.closeWaitMs = waits.closeWaitMs;
    t.irdaCloseWaitMs = waits.irdaCloseWaitMs;
    t.timeoutPauseMs = waits.timeoutPauseMs;
    t.threadExitDelayMs = waits.threadExitDelayMs;
}

DWORD OpenPortSpeed()
{
    Transport& t = State();
    // The lock keeps a close from releasing the port during the query.
    std::lock_guard lock(t.portLock);
    SerialLink& link = Link();
    return link.port ? link.port->Speed() : 0;
}

char AppliedEventChar()
{
    Transport& t = State();
    std::lock_guard lock(t.portLock);
    return Link().appliedEventChar;
}

bool LinkDown()
{
    Transport& t = State();
    // Takes the monitor rather than the port lock, so it can answer while an exchange holds the
    // port lock.
    std::lock_guard lock(t.m);
    return t.LinkDownLocked();
}

} // namespace pvcomm_testing
