// The update server's connection on POSIX sockets.
#include "PvLiveUpdate/UpdateConnection.h"

#include "PvLiveUpdate/UpdateProtocol.h"

#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices so that a cancel is seen within one of them.
constexpr int kCancelSliceMs = 50;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative time-out as waiting forever.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the events on the socket: 1 ready, 0 timed out, -1 failed, -2 cancelled.
int Wait(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel)
{
    for (;;) {
        if (cancel && cancel->load())
            return -2;
        const int left = MsLeft(deadline);
        pollfd p{fd, events, 0};
        // With a cancel flag and 120 ms left, the waits are about 50, 50 and 20 ms, with the flag
        // read before each. The deadline is a fixed point in time, so slices and interrupted calls
        // do not lengthen the whole wait.
        const int n = ::poll(&p, 1, cancel ? std::min(left, kCancelSliceMs) : left);
        // poll also reports errors and hang-ups this way, so ready means that the next socket call
        // will tell, not that it will succeed.
        if (n > 0)
            return 1;
        if (n < 0 && errno != EINTR)
            return -1;
        if (n == 0 && left == 0)
            return 0;
    }
}

} // namespace

bool CUpdateConnection::Connect(const std::string& host, std::uint16_t port, int timeoutMs,
                                const std::atomic<bool>* cancel)
{
    Close();
    if (host.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    // One deadline for all addresses together, taken after the name lookup, whose time is
    // therefore not part of timeoutMs. The addresses are tried in the order found until one
    // connects.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS && Wait(fd, POLLOUT, deadline, cancel) == 1) {
                socklen_t len = sizeof error;
                // A writable socket means that the attempt is over, not that it worked; SO_ERROR
                // holds the outcome, 0 when connected. If the wait fails or runs out, error stays
                // EINPROGRESS and the socket is closed below.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                    error = errno;
            }
        }
        if (error == 0)
            m_fd = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

bool CUpdateConnection::SendAll(std::string_view bytes, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0 && !bytes.empty()) {
        // send may take just a part, so the rest goes round again. Without MSG_NOSIGNAL a
        // connection closed by the server would raise SIGPIPE, which ends the process by default.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (Wait(m_fd, POLLOUT, deadline, nullptr) != 1)
            return false;
    }
    return m_fd >= 0;
}

CUpdateConnection::Io CUpdateConnection::ReadSome(char* buffer, std::size_t max, std::size_t& got, int timeoutMs,
                                                  const std::atomic<bool>* cancel)
{
    got = 0;
    if (m_fd < 0)
        return Io::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Reads before it waits, so bytes that have already arrived are returned even with a
        // time-out of 0. max must be above 0: a read of no bytes returns 0 and would pass for a
        // closed connection.
        const ssize_t n = ::recv(m_fd, buffer, max, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::Ok;
        }
        if (n == 0)
            return Io::Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Io::Failed;
        switch (Wait(m_fd, POLLIN, deadline, cancel)) {
        case 1: break;
        case 0: return Io::TimedOut;
        case -2: return Io::Cancelled;
        default: return Io::Failed;
        }
    }
}

CUpdateConnection::Io CUpdateConnection::ReadReply(std::string& reply, std::string& extra, int timeoutMs,
                                                   const std::atomic<bool>* cancel)
{
    reply.clear();
    extra.clear();
    // One time-out for the whole reply, however it is split.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    char block[kPacketSize];
    for (;;) {
        // A result of 0 is not taken as complete, so reading goes on. With 100 bytes needed and
        // 130 received, reply gets 100 and extra the 30 that came behind it.
        const std::size_t needed = ReplyBytesNeeded(received);
        if (needed != 0 && received.size() >= needed) {
            reply = received.substr(0, needed);
            extra = received.substr(needed);
            return Io::Ok;
        }
        std::size_t got = 0;
        const Io io = ReadSome(block, sizeof block, got, MsLeft(deadline), cancel);
        // A close is accepted only when the bytes the handler reads have all arrived; otherwise
        // Closed is returned and reply stays empty.
        if (io == Io::Closed && received.size() >= ReplyHandlerBytes(received)) {
            // The server closed behind a reply shorter than its length field
            // says; what the handler reads is there.
            reply = received;
            return Io::Ok;
        }
        if (io != Io::Ok)
            return io;
        received.append(block, got);
    }
}

void CUpdateConnection::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the connection as closed, so a second Close does nothing and cannot hit a
        // descriptor number that has since been given out again.
        m_fd = -1;
    }
}
