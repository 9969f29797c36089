/*
 * Opens a terminal device raw and non-blocking, then writes and reads it within time limits,
 * waiting in poll whenever the device cannot go on. readUntil joins what readPiecesUntil collects,
 * which repeats readOnce until the end mark, the deadline or a failure. An empty read can mean a
 * time-out or a failure, so callers tell them apart by the stored error and hang-up flag, which
 * close, and so each open, clears.
 */
#include "tools/handset/TerminalPort.h"

#include "tools/handset/PseudoTerminal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>

namespace handset {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    // Rounded up, so that 0.4 ms left still waits 1 ms. The clip to 0 below matters because poll
    // takes a negative time-out as no limit.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

bool TerminalPort::open(const std::string& path)
{
    close();
    fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.valid() || !makeRaw(fd_.get())) {
        // Taken before the reset, whose own close may change errno.
        error_ = errno;
        fd_.reset();
        return false;
    }
    return true;
}

void TerminalPort::close()
{
    fd_.reset();
    error_ = 0;
    hungUp_ = false;
}

bool TerminalPort::write(std::string_view bytes, std::chrono::milliseconds limit)
{
    // One deadline covers the whole buffer, however many partial writes it takes; on false, some
    // bytes may already be sent.
    auto deadline = Clock::now() + limit;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            error_ = errno;
            hungUp_ = errno == EIO;
            return false;
        }
        pollfd p{fd_.get(), POLLOUT, 0};
        if (poll(&p, 1, remainingMs(deadline)) <= 0 || (p.revents & (POLLHUP | POLLERR))) {
            hungUp_ = (p.revents & POLLHUP) != 0;
            return false;
        }
    }
    return true;
}

std::string TerminalPort::readOnce(std::chrono::milliseconds limit)
{
    auto deadline = Clock::now() + limit;
    for (;;) {
        char buffer[4096];
        // Read before polling, so bytes already waiting are returned even with a limit of 0.
        ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n > 0)
            return std::string(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            error_ = errno;
            hungUp_ = errno == EIO;
            return {};
        }
        pollfd p{fd_.get(), POLLIN, 0};
        int ready = poll(&p, 1, remainingMs(deadline));
        if (ready <= 0)
            return {};
        if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            hungUp_ = true;
            error_ = EIO;
            return {};
        }
        // Hung up with input still queued: the last bytes are handed out first, and the hang-up is
        // flagged once nothing is left.
        if (p.revents & POLLHUP) {
            // A hung-up terminal reads as the end of the file.
            n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n > 0)
                return std::string(buffer, static_cast<std::size_t>(n));
            hungUp_ = true;
            error_ = n < 0 ? errno : EIO;
            return {};
        }
    }
}

std::vector<std::string> TerminalPort::readPiecesUntil(std::string_view end, std::chrono::milliseconds limit)
{
    auto deadline = Clock::now() + limit;
    std::vector<std::string> pieces;
    std::string all;
    // Searched in the joined bytes, since the mark may be cut between pieces ("O", then "K\r\n").
    // Bytes read behind the mark stay in the last piece.
    while ((end.empty() || all.find(end) == std::string::npos) && !hungUp_) {
        std::string piece = readOnce(std::chrono::milliseconds(remainingMs(deadline)));
        if (piece.empty())
            break;
        all += piece;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string TerminalPort::readUntil(std::string_view end, std::chrono::milliseconds limit)
{
    std::string all;
    for (auto& piece : readPiecesUntil(end, limit))
        all += piece;
    return all;
}

std::string printable(std::string_view bytes)
{
    std::string out;
    // Unsigned, so that 0xC3 prints as \xC3 and not as a negative number.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
    }
    return out;
}

} // namespace handset
