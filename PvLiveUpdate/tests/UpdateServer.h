#pragma once
// An update server on 127.0.0.1 for the tests: it takes one request on each
// connection and answers with the next scripted reply, in pieces as the
// script says, then closes or falls silent.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test {

struct ScriptedReply {
    std::vector<std::string> pieces; // each one write, sent apart from the next
    bool stall = false;              // after the pieces: keep the connection open, silent
    static ScriptedReply Whole(std::string bytes) { return {{std::move(bytes)}, false}; }
    // Every byte a write of its own.
    static ScriptedReply ByteByByte(const std::string& bytes);
    // The bytes in two writes, split after `at`.
    static ScriptedReply SplitAt(const std::string& bytes, std::size_t at);
};

class UpdateServer {
public:
    UpdateServer();
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Replies for the next connections, in order; then the standing reply, if any.
    void Push(ScriptedReply reply);
    void SetStanding(ScriptedReply reply);
    // The requests received so far, in order.
    std::vector<std::string> Requests() const;
    int Connections() const;

private:
    void Serve();
    void Answer(int fd);

    int listen_ = -1;
    int wake_ = -1; // an eventfd that ends the serving thread and any stall
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    std::deque<ScriptedReply> replies_;
    std::optional<ScriptedReply> standing_;
    std::vector<std::string> requests_;
    int connections_ = 0;
    std::thread thread_;
};

// A reply of the update server: the common part with the message code, the
// result field and the length field as given, and bytes placed at offsets.
struct Field {
    std::size_t offset;
    std::string bytes;
};
std::string MakeReply(const std::string& code, const std::string& result, std::size_t size,
                      const std::vector<Field>& fields = {}, const std::string& length = "");

} // namespace test
