/*
 * Runs a scripted TCP server on the loopback address, on a thread that the constructor starts and
 * the destructor joins. Connections are served one after another: the request is read and
 * recorded, then the oldest queued reply is sent, or the standing one when the queue is empty.
 * Replies, requests and the connection count are shared with the test's thread under one mutex.
 * The eventfd is written once and never read, so it stays readable and ends the accept, request
 * and stall waits alike.
 */
#include "PvLiveUpdate/tests/UpdateServer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

namespace {

// Gives the client's reads a chance to see each write on its own.
constexpr int kPieceGapMs = 2;
// The limit applies to each wait for more bytes, not to the request as a whole.
constexpr int kRequestWaitMs = 2000;

bool WaitReadable(int fd, int wake, int timeoutMs)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // A hang-up counts as readable so that the caller goes on to recv and learns of the end there.
    // A wake-up wins over waiting data.
    return ::poll(p, 2, timeoutMs) > 0 && (p[0].revents & (POLLIN | POLLHUP)) && !(p[1].revents & POLLIN);
}

} // namespace

ScriptedReply ScriptedReply::ByteByByte(const std::string& bytes)
{
    ScriptedReply reply;
    for (char c : bytes)
        reply.pieces.emplace_back(1, c);
    return reply;
}

ScriptedReply ScriptedReply::SplitAt(const std::string& bytes, std::size_t at)
{
    return {{bytes.substr(0, at), bytes.substr(at)}, false};
}

UpdateServer::UpdateServer()
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listen_, 8);
    // The port was left 0, so the kernel chose a free one, which is read back here.
    socklen_t len = sizeof address;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &len);
    port_ = ntohs(address.sin_port);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Serve(); });
}

UpdateServer::~UpdateServer()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    // The thread uses both descriptors, so it must have ended before they are closed.
    thread_.join();
    ::close(listen_);
    ::close(wake_);
}

void UpdateServer::Push(ScriptedReply reply)
{
    std::lock_guard<std::mutex> hold(lock_);
    replies_.push_back(std::move(reply));
}

void UpdateServer::SetStanding(ScriptedReply reply)
{
    std::lock_guard<std::mutex> hold(lock_);
    standing_ = std::move(reply);
}

std::vector<std::string> UpdateServer::Requests() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

int UpdateServer::Connections() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return connections_;
}

void UpdateServer::Serve()
{
    for (;;) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
            return;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Without this the kernel could gather small pieces into one segment.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Answer(fd);
        ::close(fd);
    }
}

void UpdateServer::Answer(int fd)
{
    // The request: its length field says how much to take.
    std::string request;
    // Only the four length digits are read at first. The new length is at least 5, so it is parsed
    // just once: "0082" gives 82, and text without digits gives 5.
    std::size_t length = 4;
    while (request.size() < length && WaitReadable(fd, wake_, kRequestWaitMs)) {
        char block[256];
        const ssize_t n = ::recv(fd, block, std::min(sizeof block, length - request.size()), 0);
        if (n <= 0)
            break;
        request.append(block, static_cast<std::size_t>(n));
        if (request.size() >= 4 && length == 4)
            length = std::max<std::size_t>(5, std::strtoul(request.substr(0, 4).c_str(), nullptr, 10));
    }
    std::optional<ScriptedReply> reply;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Recorded before the reply is sent, so a client holding its reply can already find its
        // request in the list.
        ++connections_;
        requests_.push_back(request);
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
        } else {
            // Copied, not moved, as it must serve later connections too.
            reply = standing_;
        }
    }
    if (!reply)
        return;
    for (std::size_t i = 0; i < reply->pieces.size(); ++i) {
        if (i > 0)
            ::poll(nullptr, 0, kPieceGapMs);
        const std::string& piece = reply->pieces[i];
        // MSG_NOSIGNAL turns a write to a departed client into an error instead of a SIGPIPE that
        // would end the test process.
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size()))
            return;
    }
    if (reply->stall) {
        // Silent until the client goes away or the server ends.
        char sink[256];
        while (WaitReadable(fd, wake_, -1) && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    }
}

std::string MakeReply(const std::string& code, const std::string& result, std::size_t size,
                      const std::vector<Field>& fields, const std::string& length)
{
    std::string reply(size, '\0');
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04zu", size);
    // Code and length must have exactly four characters, or all later offsets would shift.
    reply.replace(0, 4, length.empty() ? std::string(digits) : length.substr(0, 4));
    reply.replace(4, 4, code);
    reply.replace(8, 14, "20260101120000");
    reply.replace(42, result.size(), result);
    reply.replace(45, 15, std::string(15, ' '));
    for (const Field& f : fields)
        reply.replace(f.offset, std::min(f.bytes.size(), size - f.offset), f.bytes.substr(0, size - f.offset));
    return reply;
}

} // namespace test
