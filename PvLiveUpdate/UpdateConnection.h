#pragma once
// One connection to the update server: a TCP stream on a non-blocking socket,
// every wait bounded by a time-out and cut short by a cancel flag. It blocks
// the thread that uses it, so the update runs on a worker thread.
#include "PvLiveUpdate/LiveUpdateApi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class PVLIVEUPDATE_API CUpdateConnection {
public:
    enum class Io { Ok, Failed, TimedOut, Closed, Cancelled };

    CUpdateConnection() = default;
    ~CUpdateConnection() { Close(); }
    CUpdateConnection(const CUpdateConnection&) = delete;
    CUpdateConnection& operator=(const CUpdateConnection&) = delete;

    // Resolves the host and connects to the first address that answers.
    bool Connect(const std::string& host, std::uint16_t port, int timeoutMs,
                 const std::atomic<bool>* cancel = nullptr);
    // The whole message, in as many sends as the socket takes.
    bool SendAll(std::string_view bytes, int timeoutMs);
    // Reads one reply until its length (or its handler's bytes) has arrived.
    // reply gets the reply's own bytes, extra what came behind them (the
    // installer's first bytes after a download reply).
    Io ReadReply(std::string& reply, std::string& extra, int timeoutMs, const std::atomic<bool>* cancel = nullptr);
    // Up to max bytes as soon as some arrive; Closed when the server ended the
    // connection, TimedOut after timeoutMs without a byte.
    Io ReadSome(char* buffer, std::size_t max, std::size_t& got, int timeoutMs,
                const std::atomic<bool>* cancel = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
