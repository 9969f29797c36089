#pragma once
// The simulated handset: a phone of our own on the far side of a pseudo-terminal.
//
// It opens a pseudo-terminal pair in raw mode and serves the master side on a
// thread of its own. The program under test opens devicePath(), a link in the
// handset's folder to the current slave, which stays the same across a hang-up
// and a plug-in. The phone echoes every request in full before its reply, as a
// phone with echo on does ("ATZ\r" gives "ATZ\r\r\nOK\r\n"), and answers through
// its command families (CommandFamily.h).
//
// Everything else is the control channel a test drives, thread-safe: modem
// lines, silence, garbage, split and delayed replies, a baud rate at which both
// directions are paced, hang-up and plug-in, one-shot failure rules and the log
// of the requests received.
#include "tools/handset/CommandFamily.h"
#include "tools/handset/HandsetApi.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace handset {

// The modem status bits, as the serial layer reports them.
constexpr uint32_t kCtsOn = 0x10;
constexpr uint32_t kDsrOn = 0x20;

struct Options {
    // Where the device link goes; a temporary folder of the handset's own when empty.
    std::filesystem::path folder;
    std::string linkName = "handset";
    std::string model = "VELMORA VRN-A100";
};

// A one-shot (or repeated) misbehaviour for requests that begin with `match`
// (letters in any case; an empty match takes every request). The request is
// echoed as always; then the rule decides the answer.
struct Rule {
    enum class Action { Error, CmeError, NoAnswer, Garbage };
    static constexpr int kEveryTime = -1;

    std::string match;
    Action action = Action::Error;
    int code = 0;       // the number of "+CME ERROR: n"
    std::string bytes;  // what a garbage answer sends
    int times = 1;      // how many requests it takes, or kEveryTime

    static Rule error(std::string match) { return {std::move(match), Action::Error, 0, {}, 1}; }
    static Rule cmeError(std::string match, int code) { return {std::move(match), Action::CmeError, code, {}, 1}; }
    static Rule noAnswer(std::string match) { return {std::move(match), Action::NoAnswer, 0, {}, 1}; }
    static Rule garbage(std::string match, std::string bytes) { return {std::move(match), Action::Garbage, 0, std::move(bytes), 1}; }
};

enum class Split { None, EveryByte, AtOffset };

// Replies as real phones vary them, each switched on per test.
struct ReplyVariants {
    // Every final "OK" ends with this line ending ("\r\n\n": the phone sends a
    // line feed more).
    std::string okLineEnd = "\r\n";
    // Unsolicited lines ("\r\nRING\r\n", "\r\n+CMTI: \"SM\",3\r\n") that come
    // right before each reply and right behind each final result.
    std::string beforeReply;
    std::string afterResult;
    // A reply that streams: its bytes go out one at a time, this far apart (the
    // echo as always), so that it runs across a short deadline without a pause.
    std::chrono::microseconds streamGap{0};
};

class HANDSET_API Handset {
public:
    // Opens the pseudo-terminal, makes the link and starts serving.
    // Throws std::system_error when the terminal cannot be opened.
    explicit Handset(Options options = {});
    ~Handset();
    Handset(const Handset&) = delete;
    Handset& operator=(const Handset&) = delete;

    // Joins the thread, closes the terminal and removes the link. Idempotent.
    void stop();

    // The stable path: a link to the current slave.
    std::string devicePath() const;
    // The slave the link points at now ("/dev/pts/N"); empty while hung up.
    std::string slavePath() const;

    // Modem lines. Both are on while the phone is plugged in. The callback
    // runs on the thread that changed the lines, after the change.
    uint32_t modemStatus() const;
    void setCts(bool on);
    void setDsr(bool on);
    void onModemStatusChanged(std::function<void(uint32_t status)> callback);

    void setModel(const std::string& model);
    std::string model() const;

    // A silent phone takes requests (they are logged) and neither echoes nor
    // answers them.
    void setSilent(bool silent);
    // Sends the bytes now, whatever has been asked.
    void sendGarbage(const std::string& bytes);
    // Writes each echo and reply in pieces, in separate writes `gap` apart:
    // at every byte, or at `offset` of the echo followed by the reply.
    void setSplit(Split split, std::size_t offset = 0);
    void setSplitGap(std::chrono::milliseconds gap);
    // Time between the echo and the reply.
    void setReplyDelay(std::chrono::milliseconds delay);
    // Replies as real phones vary them.
    void setReplyVariants(ReplyVariants variants);
    // Paces both directions at the rate (10 bits a byte); 0 for no pacing.
    void setBaudRate(unsigned baud);

    void addRule(Rule rule);
    // A family asked before the handset's own, for a test that needs a command
    // the handset does not know.
    void addFamily(std::unique_ptr<CommandFamily> family);

    // The cable is pulled: the master closes, so reads on the slave fail with
    // EIO and POLLHUP, the link goes and the lines drop.
    void hangUp();
    // Plugged back in: a new pseudo-terminal behind the same device path.
    void plugIn();
    bool pluggedIn() const;

    // The requests received, in order, as they came (line endings included);
    // a body taken by a family is one entry of its own.
    std::vector<std::string> requests() const;
    void clearRequests();
    // Waits until at least `count` requests are in the log.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

    // Runs `fn` on the families' state under the handset's lock.
    void withState(const std::function<void(HandsetState&)>& fn);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace handset
