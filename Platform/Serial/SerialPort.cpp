// COM ports on termios.
#include "Platform/Serial/SerialPort.h"

#include "Platform/Serial/SimulatedLinesRegistry.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace serial {

// Shares ownership of the registry entry, so an open port keeps its line source, event descriptor
// and pending errors even after the path is unregistered.
struct SerialPort::Simulated {
    std::shared_ptr<SimulatedLineEntry> entry;
};

namespace {

// Given for devices that have no modem lines. With CTS on, ClearError does not report a CTS hold
// for them.
constexpr uint32_t kNoLinesStatus = MS_CTS_ON | MS_DSR_ON;

// The fixed termios table; other rates go through SetCustomSpeed.
speed_t fixedSpeed(DWORD baud)
{
    // Zero marks a rate without a constant: 9600 gives B9600, while 14400 gives 0 and makes Apply
    // call SetCustomSpeed.
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return 0;
    }
}

bool lacksModemLines(int error)
{
    // Drivers answer a modem-line ioctl they do not support with either of these; other errors
    // count as real failures.
    return error == ENOTTY || error == EINVAL;
}

bool hungUp(int fd)
{
    // The zero time-out samples the state without waiting. poll reports hang-up and error bits
    // even though only POLLIN is asked for.
    pollfd pfd {fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, int* error)
{
    // O_NOCTTY keeps the device from becoming the process's controlling terminal. O_NONBLOCK
    // avoids waiting for carrier here and stays set, so the read and write loops below do their
    // waiting in poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    // Without sharing: a second opener (another program, ModemManager) is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is copied before close, which may overwrite it.
        if (error)
            *error = errno;
        ::close(fd);
        return nullptr;
    }
    // flock stops only programs that also ask for the lock; TIOCEXCL makes the kernel itself
    // refuse further opens by unprivileged processes.
    ioctl(fd, TIOCEXCL);
    std::unique_ptr<SerialPort> port(new SerialPort(fd, path));
    if (auto entry = FindSimulatedLines(path)) {
        port->simulated_ = std::make_shared<Simulated>();
        port->simulated_->entry = std::move(entry);
        // Clears signals left from before this open, so the first Wait does not report an old
        // change.
        port->simulated_->entry->Drain();
    } else {
        int bits = 0;
        port->realLines_ = ioctl(fd, TIOCMGET, &bits) == 0;
        // The driver's counters may already be above zero, so their values now become the
        // baseline. With 7 framing errors at open, ClearError reports CE_FRAME only once the count
        // differs from 7.
        serial_icounter_struct counts {};
        if (ioctl(fd, TIOCGICOUNT, &counts) == 0) {
            port->hasCounters_ = true;
            port->counters_[0] = counts.frame;
            port->counters_[1] = counts.overrun;
            port->counters_[2] = counts.parity;
        }
    }
    return port;
}

SerialPort::SerialPort(int fd, std::string path)
    : fd_(fd)
    , path_(std::move(path))
{
}

SerialPort::~SerialPort()
{
    ::close(fd_);
}

// Edits the device's current termios and writes it back in one tcsetattr; custom speeds and DTR
// lie outside that structure and follow separately.
bool SerialPort::Apply(const LineSettings& s)
{
    termios tio {};
    if (tcgetattr(fd_, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CREAD turns the receiver on; CLOCAL ignores the carrier line, so its loss does not hang the
    // port up.
    tio.c_cflag |= CREAD | CLOCAL;
    // The bits below are only ORed in, so the old choices must go first. CS5 is the zero value of
    // the CSIZE field and takes effect only through this clearing.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    switch (s.byteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    // One and a half stop bits exist only for 5-bit bytes, where the UART makes
    // them from CSTOPB; two stop bits are CSTOPB as well.
    if (s.stopBits != ONESTOPBIT)
        tio.c_cflag |= CSTOPB;
    // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without it.
    switch (s.parity) {
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // Parity checking is always on; with no parity bit there is nothing to check.
    if (tio.c_cflag & PARENB)
        tio.c_iflag |= INPCK;
    // Hardware flow control: CTS governs output and RTS follows the input queue.
    if (s.flow.ctsOutFlow || s.flow.rtsControl == RTS_CONTROL_HANDSHAKE)
        tio.c_cflag |= CRTSCTS;
    // cfmakeraw clears IXON but leaves IXOFF and IXANY as it found them.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (s.flow.xonXoffOut)
        tio.c_iflag |= IXON;
    if (s.flow.xonXoffIn)
        tio.c_iflag |= IXOFF;
    if (s.flow.txContinueOnXoff)
        tio.c_iflag |= IXANY;
    tio.c_cc[VSTART] = static_cast<cc_t>(s.flow.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(s.flow.xoffChar);
    // With VMIN and VTIME both 0, a read returns at once with what is there, and 0 bytes when
    // nothing is. GatherRead therefore has to tell an empty queue from a hang-up.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    const speed_t fixed = fixedSpeed(s.baudRate);
    if (fixed != 0) {
        cfsetispeed(&tio, fixed);
        cfsetospeed(&tio, fixed);
    }
    if (tcsetattr(fd_, TCSANOW, &tio) != 0)
        return false;
    // Must follow tcsetattr: tio still carries the speed read at the start, and writing it
    // afterwards would undo the custom rate.
    if (fixed == 0 && !SetCustomSpeed(fd_, s.baudRate))
        return false;
    ctsFlow_ = (tio.c_cflag & CRTSCTS) != 0;

    // Any other dtrControl value leaves the line as it is.
    if (s.flow.dtrControl == DTR_CONTROL_DISABLE)
        SetDtr(false);
    else if (s.flow.dtrControl == DTR_CONTROL_ENABLE)
        SetDtr(true);
    return true;
}

DWORD SerialPort::Speed() const
{
    return ReadSpeed(fd_);
}

bool SerialPort::SetDtr(bool on)
{
    // TIOCMBIS and TIOCMBIC touch only the bits in the mask, so RTS keeps its state.
    int bit = TIOCM_DTR;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    // A device without modem lines counts as success, so callers need no special case for a
    // pseudo-terminal.
    return lacksModemLines(errno);
}

void SerialPort::Purge()
{
    tcflush(fd_, TCIOFLUSH);
}

uint32_t SerialPort::ModemStatus()
{
    // The source's function runs on the calling thread without the entry's mutex held; an empty
    // function reads as all lines off.
    if (simulated_)
        return simulated_->entry->source.modemStatus ? simulated_->entry->source.modemStatus() : 0;
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0)
        return lacksModemLines(errno) ? kNoLinesStatus : 0;
    uint32_t status = 0;
    if (bits & TIOCM_CTS)
        status |= MS_CTS_ON;
    if (bits & TIOCM_DSR)
        status |= MS_DSR_ON;
    if (bits & TIOCM_RNG)
        status |= MS_RING_ON;
    if (bits & TIOCM_CAR)
        status |= MS_RLSD_ON;
    return status;
}

ErrorState SerialPort::ClearError()
{
    ErrorState state;
    if (simulated_) {
        state.errors = simulated_->entry->TakeErrors();
    } else if (hasCounters_) {
        serial_icounter_struct counts {};
        // If the counters cannot be read, the baseline stays, and a later call still reports the
        // difference.
        if (ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
            if (static_cast<uint32_t>(counts.frame) != counters_[0])
                state.errors |= CE_FRAME;
            if (static_cast<uint32_t>(counts.overrun) != counters_[1])
                state.errors |= CE_OVERRUN;
            if (static_cast<uint32_t>(counts.parity) != counters_[2])
                state.errors |= CE_RXPARITY;
            counters_[0] = counts.frame;
            counters_[1] = counts.overrun;
            counters_[2] = counts.parity;
        }
    }
    int inQueue = 0;
    int outQueue = 0;
    if (ioctl(fd_, FIONREAD, &inQueue) == 0 && inQueue > 0)
        state.inQueue = static_cast<DWORD>(inQueue);
    if (ioctl(fd_, TIOCOUTQ, &outQueue) == 0 && outQueue > 0)
        state.outQueue = static_cast<DWORD>(outQueue);
    // Output is held by CTS only when flow control is on, bytes are queued and CTS is off.
    // ModemStatus is asked so that a simulated source counts too.
    if (ctsFlow_ && state.outQueue > 0 && !(ModemStatus() & MS_CTS_ON))
        state.flags |= COMSTAT_CTS_HOLD;
    return state;
}

bool SerialPort::LineErrorPending()
{
    if (simulated_) {
        std::lock_guard lock(simulated_->entry->mutex);
        return simulated_->entry->pendingErrors != 0;
    }
    serial_icounter_struct counts {};
    if (!hasCounters_ || ioctl(fd_, TIOCGICOUNT, &counts) != 0)
        return false;
    // The baseline is not moved here, so the answer stays true until ClearError takes the new
    // counts.
    return static_cast<uint32_t>(counts.frame) != counters_[0] || static_cast<uint32_t>(counts.overrun) != counters_[1]
        || static_cast<uint32_t>(counts.parity) != counters_[2];
}

unsigned SerialPort::Wait(int timeoutMs, int wakeFd)
{
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {fd_, POLLIN, 0};
    // The port is always slot 0 and the optional descriptors take the next free slots: the line
    // source is at index 2 with a wake descriptor, at 1 without.
    const int wakeIndex = wakeFd >= 0 ? static_cast<int>(count) : -1;
    if (wakeFd >= 0)
        fds[count++] = {wakeFd, POLLIN, 0};
    const int linesIndex = simulated_ ? static_cast<int>(count) : -1;
    if (simulated_)
        fds[count++] = {simulated_->entry->eventFd, POLLIN, 0};

    int n = ::poll(fds, count, timeoutMs);
    // An interrupted wait returns 0 like a time-out, so a 0 can come before timeoutMs has passed.
    if (n < 0)
        return errno == EINTR ? 0u : static_cast<unsigned>(kGone);
    unsigned activity = 0;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        activity |= kGone;
    else if (fds[0].revents & POLLIN)
        activity |= kReadable;
    // wakeFd is not read here; it stays signalled until its owner resets it.
    if (wakeIndex >= 0 && (fds[wakeIndex].revents & POLLIN))
        activity |= kWoken;
    if (linesIndex >= 0 && (fds[linesIndex].revents & POLLIN)) {
        // Without draining, the descriptor would stay readable and every later Wait would return
        // at once.
        simulated_->entry->Drain();
        activity |= kLinesChanged;
    }
    return activity;
}

long SerialPort::GatherRead(char* buffer, std::size_t capacity, int silenceMs)
{
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer + total, capacity - total);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            // Without a silence to wait for, one read takes all that is waiting:
            // another would only find the queue empty.
            if (total == capacity || silenceMs <= 0)
                return static_cast<long>(total);
        } else if (n == 0) {
            // A raw terminal reads as 0 bytes also when nothing is waiting (a purge
            // may just have discarded what the wait saw arrive); only a hang-up
            // means the other side is gone.
            if (hungUp(fd_))
                return total > 0 ? static_cast<long>(total) : -1;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN) {
            // A failure after some bytes hands those on; the next read reports it.
            return total > 0 ? static_cast<long>(total) : -1;
        }
        // The silence is timed anew after each read, so a steady stream is gathered until the
        // buffer is full.
        pollfd pfd {fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, silenceMs);
        if (ready == 0)
            return static_cast<long>(total);
        if (ready < 0 && errno != EINTR)
            return total > 0 ? static_cast<long>(total) : -1;
        // When POLLIN comes along with the hang-up, the loop goes round again to read the
        // remaining bytes first.
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL) && !(pfd.revents & POLLIN))
            return total > 0 ? static_cast<long>(total) : -1;
    }
}

IoResult SerialPort::WriteAll(const char* bytes, std::size_t length, int wakeFd, const std::function<bool()>& abandon)
{
    // Counts what the driver has taken; the result does not tell the caller how much went out
    // before a failure or an abandoned write.
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return IoResult::Failed;
        // Asked only when the driver has no room, so a write it takes whole is never abandoned.
        if (abandon && abandon())
            return IoResult::Abandoned;
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        // The 50 ms limit gets abandon() asked regularly even without a wake descriptor.
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, 50);
        if (ready < 0 && errno != EINTR)
            return IoResult::Failed;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return IoResult::Failed;
        // Asked before looping, because the next step would be another write that could send
        // unwanted bytes.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN) && abandon && abandon())
            return IoResult::Abandoned;
    }
    return IoResult::Done;
}

} // namespace serial
