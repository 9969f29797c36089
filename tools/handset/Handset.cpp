// The handset's serving thread and its control channel.
//
// One thread polls the master side and a wake-up descriptor. Bytes read from
// the master are queued with the time at which the phone may take them (at
// once, or at the link's wire time when paced); what the phone sends is queued
// as pieces, each with the time it goes out and the least time it must follow
// the piece before it, so that a late thread never merges split pieces or
// sends faster than the baud rate. Everything but the poll itself runs under
// one lock, which the control calls take as well.
#include "tools/handset/Handset.h"

#include "tools/handset/Families.h"
#include "tools/handset/PseudoTerminal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <system_error>
#include <thread>

namespace handset {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultSplitGap{5};
// How long the sender must stay silent behind a control line that came in place
// of a counted body. A block goes out in one write, so its bytes never pause
// this long in the middle.
constexpr std::chrono::milliseconds kControlLineQuiet{100};
constexpr int kBitsPerByte = 10;
constexpr auto kSpinBelow = std::chrono::microseconds(100);
constexpr std::size_t kReadChunk = 4096;
constexpr char kCr = '\r';
constexpr char kLf = '\n';

struct InByte {
    Clock::time_point due;
    char ch;
};

struct Piece {
    Clock::time_point due;
    // The least time behind the piece before it (a split gap, the delay, wire time).
    Clock::duration after;
    std::string bytes;
    // A split gap or the reply delay is kept behind the write that came before,
    // however late that was; paced bytes keep their own schedule, so that lateness
    // of one wake-up does not add up over a reply.
    bool gapAfterWrite = false;
};

std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The command text of a request line: from its first "AT" (any case) on, so
// that stray wake-up characters before it do not count, without trailing blanks.
std::string commandText(const std::string& line)
{
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(line[i])) == 'A'
            && std::toupper(static_cast<unsigned char>(line[i + 1])) == 'T')
            return withoutTrailingBlanks(line.substr(i));
    }
    return {};
}

std::filesystem::path makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-handset-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

} // namespace

class Handset::Impl {
public:
    explicit Impl(Options options);
    ~Impl() { stop(); }

    void stop();
    void serve();

    void plug();          // under the lock
    void unplug();        // under the lock
    // Unplugs on the serving thread, out of its poll, and waits for it: a poll
    // holds the terminal open, so a close made meanwhile would hang up the
    // program's side only when the poll ends, after the caller went on.
    void unplugServed(std::unique_lock<std::mutex>& lock);
    void takePendingUnplug();   // under the lock, on the serving thread
    void wake();
    void readAvailable(Clock::time_point now);
    bool waitsForLineFeed(Clock::time_point now) const;
    Clock::time_point nextInputDue() const;
    void processInput(Clock::time_point now);
    void takeBodyByte(char c, Clock::time_point due, Clock::time_point now);
    void takeQuietBody(Clock::time_point now);
    void finishBody(std::string taken, bool asControl, Clock::time_point now);
    void finishCountedBody(Clock::time_point now);
    void completeRequest(Clock::time_point now);
    Reply answer(const Request& request);
    std::optional<Reply> familyAnswer(const Request& request);
    void schedule(const std::string& echo, const std::string& reply, Clock::time_point now, bool plain);
    std::string varied(const std::string& reply) const;
    void writeDue(Clock::time_point now);
    void logRequest(std::string bytes);
    void changeLines(uint32_t set, uint32_t clear, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex;
    mutable std::condition_variable logGrew;

    std::filesystem::path folder;
    bool ownFolder = false;
    std::filesystem::path link;

    HandsetState state;
    std::vector<std::unique_ptr<CommandFamily>> families;
    std::vector<Rule> rules;
    bool silent = false;
    Split split = Split::None;
    std::size_t splitOffset = 0;
    std::chrono::milliseconds splitGap = kDefaultSplitGap;
    std::chrono::milliseconds replyDelay{0};
    ReplyVariants variants;
    unsigned baud = 0;
    uint32_t lines = 0;
    std::function<void(uint32_t)> linesChanged;
    std::vector<std::string> log;

    PseudoTerminal pty;
    std::deque<InByte> input;
    Clock::time_point inputTail{};
    std::deque<Piece> output;
    Clock::time_point outputTail{};
    bool outputBlocked = false;
    std::string line;   // the request line so far
    std::string raw;    // its bytes as they came
    std::string echo;   // echo not yet sent
    std::optional<Body> body;
    std::string bodyBytes;
    // While the body so far reads as a control line: when it is taken as the
    // line (or, beyond the count, as data) if nothing more comes.
    std::optional<Clock::time_point> quietDue;

    UniqueFd wakeFd;
    std::thread thread;
    bool stopping = false;
    bool stopped = false;
    bool unplugPending = false;
    std::condition_variable unplugDone;
};

Handset::Impl::Impl(Options options)
{
    state.model = std::move(options.model);
    families = makeFamilies();
    if (options.folder.empty()) {
        folder = makeTempFolder();
        ownFolder = true;
    } else {
        folder = options.folder;
        std::filesystem::create_directories(folder);
    }
    link = folder / options.linkName;
    wakeFd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wakeFd.valid())
        throw std::system_error(errno, std::generic_category(), "eventfd");
    plug();
    thread = std::thread([this] {
        // Paced bytes are written at their wire time; the default 50 us of timer
        // slack would make every one of them late.
        prctl(PR_SET_TIMERSLACK, 1000UL);
        serve();
    });
}

void Handset::Impl::stop()
{
    {
        std::lock_guard lock(mutex);
        if (stopped)
            return;
        stopped = stopping = true;
    }
    wake();
    if (thread.joinable())
        thread.join();
    std::lock_guard lock(mutex);
    unplug();
    wakeFd.reset();
    std::error_code ec;
    if (ownFolder)
        std::filesystem::remove_all(folder, ec);
}

void Handset::Impl::plug()
{
    if (pty.master.valid())
        return;
    pty = openPseudoTerminal();
    // The link is replaced in one step, so a program never sees the path missing
    // or pointing elsewhere while it is made.
    std::filesystem::path fresh = link;
    fresh += ".new";
    std::error_code ec;
    std::filesystem::remove(fresh, ec);
    std::filesystem::create_symlink(pty.slaveName, fresh);
    std::filesystem::rename(fresh, link);
    lines = kCtsOn | kDsrOn;
}

void Handset::Impl::unplug()
{
    pty = PseudoTerminal{};
    input.clear();
    output.clear();
    outputBlocked = false;
    line.clear();
    raw.clear();
    echo.clear();
    body.reset();
    bodyBytes.clear();
    quietDue.reset();
    inputTail = outputTail = Clock::time_point{};
    std::error_code ec;
    std::filesystem::remove(link, ec);
    lines = 0;
}

void Handset::Impl::unplugServed(std::unique_lock<std::mutex>& lock)
{
    if (stopped || !thread.joinable()) {
        unplug();
        return;
    }
    unplugPending = true;
    wake();
    unplugDone.wait(lock, [this] { return !unplugPending; });
}

void Handset::Impl::takePendingUnplug()
{
    if (!unplugPending)
        return;
    unplug();
    unplugPending = false;
    unplugDone.notify_all();
}

void Handset::Impl::wake()
{
    uint64_t one = 1;
    if (wakeFd.valid() && ::write(wakeFd.get(), &one, sizeof one) < 0) {
        // The counter is already raised: the thread wakes all the same.
    }
}

void Handset::Impl::serve()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        takePendingUnplug();
        auto now = Clock::now();
        readAvailable(now);
        processInput(now);
        writeDue(now);

        pollfd fds[2] = {{wakeFd.get(), POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        if (pty.master.valid()) {
            fds[1] = {pty.master.get(), static_cast<short>(POLLIN | (outputBlocked ? POLLOUT : 0)), 0};
            count = 2;
        }
        std::optional<Clock::time_point> next;
        if (!input.empty())
            next = nextInputDue();
        if (!output.empty() && !outputBlocked)
            next = next ? std::min(*next, output.front().due) : output.front().due;
        if (quietDue)
            next = next ? std::min(*next, *quietDue) : *quietDue;
        timespec timeout{};
        timespec* wait = nullptr;
        if (next) {
            auto span = std::max(Clock::duration::zero(), *next - now);
            // A paced byte is due within a byte's wire time: waking from a sleep
            // that short comes late by the scheduler's latency, so the last stretch
            // is polled without sleeping.
            if (span < kSpinBelow)
                span = Clock::duration::zero();
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
            timeout.tv_sec = ns / 1'000'000'000;
            timeout.tv_nsec = ns % 1'000'000'000;
            wait = &timeout;
        }

        lock.unlock();
        int ready = ppoll(fds, count, wait, nullptr);
        lock.lock();

        if (ready > 0 && (fds[0].revents & POLLIN)) {
            uint64_t value;
            if (::read(wakeFd.get(), &value, sizeof value) < 0) {
                // Nothing to drain.
            }
        }
        if (ready > 0 && count == 2 && (fds[1].revents & POLLOUT))
            outputBlocked = false;
    }
    takePendingUnplug();
}

void Handset::Impl::readAvailable(Clock::time_point now)
{
    if (!pty.master.valid())
        return;
    auto byteTime = baud ? std::chrono::nanoseconds(1'000'000'000LL * kBitsPerByte / baud) : std::chrono::nanoseconds(0);
    char buffer[kReadChunk];
    for (;;) {
        ssize_t n = ::read(pty.master.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            // A paced byte is taken once it has been on the wire.
            Clock::time_point due = now;
            if (byteTime.count()) {
                due = std::max(now, inputTail) + byteTime;
                inputTail = due;
            }
            input.push_back({due, buffer[i]});
        }
    }
}

// A line feed on its way right behind the carriage return belongs to the same
// request and is echoed before the reply.
bool Handset::Impl::waitsForLineFeed(Clock::time_point now) const
{
    return !body && input.size() > 1 && input[0].ch == kCr && input[1].ch == kLf && input[1].due > now;
}

Clock::time_point Handset::Impl::nextInputDue() const
{
    return waitsForLineFeed(input.front().due) ? input[1].due : input.front().due;
}

void Handset::Impl::processInput(Clock::time_point now)
{
    for (;;) {
        takeQuietBody(now);
        if (input.empty() || input.front().due > now)
            break;
        char c = input.front().ch;
        Clock::time_point due = input.front().due;
        if (waitsForLineFeed(now))
            break;
        input.pop_front();
        if (body) {
            takeBodyByte(c, due, now);
            continue;
        }
        if (!silent)
            echo += c;
        raw += c;
        if (c == kCr) {
            if (!input.empty() && input.front().ch == kLf && input.front().due <= now) {
                input.pop_front();
                if (!silent)
                    echo += kLf;
                raw += kLf;
            }
            completeRequest(now);
        } else if (c == kLf && line.empty()) {
            raw.clear();  // the line feed of an earlier request, echoed only
        } else {
            line += c;
        }
    }
    if (!echo.empty()) {
        schedule(echo, {}, now, false);
        echo.clear();
    }
}

void Handset::Impl::completeRequest(Clock::time_point now)
{
    Request request{commandText(line), std::move(raw)};
    if (request.text.empty()) {
        request.text = withoutTrailingBlanks(line);
        request.command = false;
    }
    line.clear();
    raw.clear();
    if (!request.command) {
        // Not a command: a family may know the line; otherwise it is echoed, not
        // answered.
        std::optional<Reply> reply;
        if (!silent && !request.text.empty())
            reply = familyAnswer(request);
        if (!reply)
            return;
        logRequest(request.raw);
        schedule(echo, reply->bytes, now, false);
        echo.clear();
        body = std::move(reply->body);
        return;
    }
    logRequest(request.raw);
    if (silent)
        return;  // taken, neither echoed nor answered
    Reply reply = answer(request);
    schedule(echo, reply.bytes, now, false);
    echo.clear();
    body = std::move(reply.body);
}

namespace {

enum class ControlMatch { None, Prefix, Whole };

// How the bytes so far stand to the body's control lines: one of them, the
// beginning of one, or neither.
ControlMatch controlMatch(const Body& body, const std::string& bytes)
{
    ControlMatch match = ControlMatch::None;
    for (const std::string& line : body.controlLines) {
        if (bytes == line)
            return ControlMatch::Whole;
        if (bytes.size() < line.size() && line.compare(0, bytes.size(), bytes) == 0)
            match = ControlMatch::Prefix;
    }
    return match;
}

} // namespace

// A counted body is taken by its count. Bytes that read as a control line
// wait: the line is taken when the sender falls silent behind it (or runs past
// a shorter body with it); more data make them data.
void Handset::Impl::takeBodyByte(char c, Clock::time_point due, Clock::time_point now)
{
    bodyBytes += c;
    if (body->echo && !silent)
        echo += c;
    quietDue.reset();
    if (!body->count) {
        if (body->terminators.find(c) != std::string::npos)
            finishBody(std::move(bodyBytes), false, now);
        return;
    }
    const ControlMatch match = body->controlLines.empty() ? ControlMatch::None : controlMatch(*body, bodyBytes);
    if (bodyBytes.size() < body->count) {
        if (match == ControlMatch::Whole)
            quietDue = due + kControlLineQuiet;
        return;
    }
    if (match == ControlMatch::Prefix) {
        quietDue = due + kControlLineQuiet;
        return;
    }
    if (match == ControlMatch::Whole && bodyBytes.size() > body->count) {
        finishBody(std::move(bodyBytes), true, now);
        return;
    }
    finishCountedBody(now);
}

void Handset::Impl::takeQuietBody(Clock::time_point now)
{
    if (!body || !quietDue || *quietDue > now || (!input.empty() && input.front().due <= *quietDue))
        return;
    quietDue.reset();
    if (bodyBytes.size() < body->count) {
        finishBody(std::move(bodyBytes), true, now);
        return;
    }
    finishCountedBody(now);
}

// The body's own bytes; any taken beyond them while they read as a control
// line go back to the input.
void Handset::Impl::finishCountedBody(Clock::time_point now)
{
    for (std::size_t i = bodyBytes.size(); i > body->count; --i)
        input.push_front({now, bodyBytes[i - 1]});
    bodyBytes.resize(body->count);
    finishBody(std::move(bodyBytes), false, now);
}

void Handset::Impl::finishBody(std::string taken, bool asControl, Clock::time_point now)
{
    bodyBytes.clear();
    quietDue.reset();
    logRequest(taken);
    Body finished = std::move(*body);
    body.reset();
    if (silent)
        return;
    const auto& handler = asControl && finished.control ? finished.control : finished.then;
    Reply reply = handler ? handler(taken, state) : Reply{};
    schedule(echo, reply.bytes, now, false);
    echo.clear();
    body = std::move(reply.body);
}

Reply Handset::Impl::answer(const Request& request)
{
    for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
        if (!request.startsWith(rule->match))
            continue;
        Reply reply;
        switch (rule->action) {
        case Rule::Action::Error: reply.bytes = replies::error(); break;
        case Rule::Action::CmeError: reply.bytes = replies::cmeError(rule->code); break;
        case Rule::Action::NoAnswer: break;
        case Rule::Action::Garbage: reply.bytes = rule->bytes; break;
        }
        if (rule->times > 0 && --rule->times == 0)
            rules.erase(rule);
        return reply;
    }
    if (auto reply = familyAnswer(request))
        return std::move(*reply);
    return Reply{replies::error(), {}};
}

std::optional<Reply> Handset::Impl::familyAnswer(const Request& request)
{
    for (auto& family : families)
        if (auto reply = family->answer(request, state))
            return reply;
    return std::nullopt;
}

// A reply as the variants switched on send it: the OK's line end, unsolicited
// lines before the reply and behind its final result (not behind a prompt, which
// waits for the sender's data).
std::string Handset::Impl::varied(const std::string& reply) const
{
    if (reply.empty())
        return reply;
    std::string out = variants.beforeReply + reply;
    const std::string ok = "\r\nOK\r\n";
    if (variants.okLineEnd != "\r\n" && out.size() >= ok.size() && out.compare(out.size() - ok.size(), ok.size(), ok) == 0)
        out.replace(out.size() - 2, 2, variants.okLineEnd);
    const bool endsLine = out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0;
    if (endsLine || (out.size() >= 1 && out.back() == '\n'))
        out += variants.afterResult;
    return out;
}

void Handset::Impl::schedule(const std::string& echoed, const std::string& plainReply, Clock::time_point now, bool plain)
{
    const std::string reply = plain ? plainReply : varied(plainReply);
    std::string all = echoed + reply;
    if (all.empty() || !pty.master.valid())
        return;
    auto byteTime = baud ? std::chrono::nanoseconds(1'000'000'000LL * kBitsPerByte / baud) : std::chrono::nanoseconds(0);
    Clock::time_point start = std::max(now, outputTail);
    Clock::time_point t = start;
    Clock::time_point previous = output.empty() ? start : output.back().due;
    std::string piece;
    bool gap = false;
    auto flush = [&] {
        if (piece.empty())
            return;
        output.push_back({t, t - previous, std::move(piece), gap});
        previous = t;
        piece.clear();
        gap = false;
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        bool cut = !plain && i > 0
            && (split == Split::EveryByte || (split == Split::AtOffset && i == splitOffset));
        bool replyStarts = !plain && i == echoed.size() && replyDelay.count() > 0;
        if (cut || replyStarts) {
            flush();
            gap = true;
            if (cut)
                t += splitGap;
            if (replyStarts)
                t += replyDelay;
        }
        if (byteTime.count()) {
            flush();
            t += byteTime;  // a paced byte goes out once it has been on the wire
        }
        if (!plain && i >= echoed.size() && variants.streamGap.count() > 0) {
            flush();
            t += variants.streamGap;
        }
        piece += all[i];
    }
    flush();
    outputTail = t;
}

void Handset::Impl::writeDue(Clock::time_point now)
{
    while (!output.empty() && !outputBlocked && pty.master.valid() && output.front().due <= now) {
        Piece& piece = output.front();
        ssize_t n = ::write(pty.master.get(), piece.bytes.data(), piece.bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            outputBlocked = true;  // the program does not read; wait until it does
            return;
        }
        if (n < 0) {
            output.clear();
            return;
        }
        piece.bytes.erase(0, static_cast<std::size_t>(n));
        if (!piece.bytes.empty()) {
            outputBlocked = true;
            return;
        }
        output.pop_front();
        // Each piece is its own write: the next one waits its gap behind this one.
        auto written = Clock::now();
        if (!output.empty() && output.front().gapAfterWrite)
            output.front().due = std::max(output.front().due, written + output.front().after);
        now = written;
    }
}

void Handset::Impl::logRequest(std::string bytes)
{
    log.push_back(std::move(bytes));
    logGrew.notify_all();
}

void Handset::Impl::changeLines(uint32_t set, uint32_t clear, std::unique_lock<std::mutex>& lock)
{
    uint32_t before = lines;
    lines = (lines | set) & ~clear;
    uint32_t after = lines;
    auto callback = linesChanged;
    lock.unlock();
    if (after != before && callback)
        callback(after);
}

// ---------------------------------------------------------------------------

Handset::Handset(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Handset::~Handset() = default;

void Handset::stop() { impl_->stop(); }

std::string Handset::devicePath() const
{
    return impl_->link.string();
}

std::string Handset::slavePath() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->pty.slaveName;
}

uint32_t Handset::modemStatus() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

void Handset::setCts(bool on)
{
    std::unique_lock lock(impl_->mutex);
    impl_->changeLines(on ? kCtsOn : 0, on ? 0 : kCtsOn, lock);
}

void Handset::setDsr(bool on)
{
    std::unique_lock lock(impl_->mutex);
    impl_->changeLines(on ? kDsrOn : 0, on ? 0 : kDsrOn, lock);
}

void Handset::onModemStatusChanged(std::function<void(uint32_t)> callback)
{
    std::lock_guard lock(impl_->mutex);
    impl_->linesChanged = std::move(callback);
}

void Handset::setModel(const std::string& model)
{
    std::lock_guard lock(impl_->mutex);
    impl_->state.model = model;
}

std::string Handset::model() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->state.model;
}

void Handset::setSilent(bool silent)
{
    std::lock_guard lock(impl_->mutex);
    impl_->silent = silent;
}

void Handset::sendGarbage(const std::string& bytes)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->schedule({}, bytes, Clock::now(), true);
    }
    impl_->wake();
}

void Handset::setSplit(Split split, std::size_t offset)
{
    std::lock_guard lock(impl_->mutex);
    impl_->split = split;
    impl_->splitOffset = offset;
}

void Handset::setSplitGap(std::chrono::milliseconds gap)
{
    std::lock_guard lock(impl_->mutex);
    impl_->splitGap = gap;
}

void Handset::setReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(impl_->mutex);
    impl_->replyDelay = delay;
}

void Handset::setReplyVariants(ReplyVariants variants)
{
    std::lock_guard lock(impl_->mutex);
    impl_->variants = std::move(variants);
}

void Handset::setBaudRate(unsigned baud)
{
    std::lock_guard lock(impl_->mutex);
    impl_->baud = baud;
}

void Handset::addFamily(std::unique_ptr<CommandFamily> family)
{
    std::lock_guard lock(impl_->mutex);
    impl_->families.insert(impl_->families.begin(), std::move(family));
}

void Handset::addRule(Rule rule)
{
    std::lock_guard lock(impl_->mutex);
    impl_->rules.push_back(std::move(rule));
}

void Handset::hangUp()
{
    std::unique_lock lock(impl_->mutex);
    uint32_t before = impl_->lines;
    impl_->unplugServed(lock);
    impl_->lines = before;
    impl_->wake();
    impl_->changeLines(0, kCtsOn | kDsrOn, lock);
}

void Handset::plugIn()
{
    std::unique_lock lock(impl_->mutex);
    if (impl_->stopped || impl_->pty.master.valid())
        return;
    impl_->plug();
    uint32_t after = impl_->lines;
    impl_->lines = 0;
    impl_->wake();
    impl_->changeLines(after, 0, lock);
}

bool Handset::pluggedIn() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->pty.master.valid();
}

std::vector<std::string> Handset::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

void Handset::clearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

bool Handset::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->logGrew.wait_for(lock, limit, [&] { return impl_->log.size() >= count; });
}

void Handset::withState(const std::function<void(HandsetState&)>& fn)
{
    std::lock_guard lock(impl_->mutex);
    fn(impl_->state);
}

} // namespace handset
