// Terminal patterns, the request object and the request/response exchange.
#include "PvComm/Transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

CTCPattern CCommParam::StaticTCP[CCommParam::kMaxStaticPatterns];
uint32_t CCommParam::cntStaticTCP = 0;
const char* CCommParam::StaticUnsolicited[CCommParam::kMaxUnsolicited];
uint32_t CCommParam::cntStaticUnsolicited = 0;

// --- CTCPattern -------------------------------------------------------------

CTCPattern::CTCPattern()
    : text(nullptr)
    , len(0)
    , atEnd(false)
{
}

CTCPattern::CTCPattern(const char* text_, bool atEnd_)
    : text(text_)
    , len(text_ ? static_cast<uint32_t>(std::strlen(text_)) : 0)
    , atEnd(atEnd_)
{
}

CTCPattern::CTCPattern(const CTCPattern& other) = default;
CTCPattern& CTCPattern::operator=(const CTCPattern& other) = default;

const char* CTCPattern::CompleteCheck(const char* buffer, DWORD length) const
{
    if (!text || !buffer || length < len)
        return nullptr;
    if (atEnd) {
        const char* tail = buffer + (length - len);
        return std::memcmp(tail, text, len) == 0 ? tail : nullptr;
    }
    // Read as NUL-terminated text: the search ends at the first NUL received.
    const std::size_t textLength = strnlen(buffer, length);
    if (len == 0)
        return buffer;
    const void* hit = memmem(buffer, textLength, text, len);
    return static_cast<const char*>(hit);
}

// --- CCommParam -------------------------------------------------------------

namespace {

// An anywhere pattern counts once the line it is on has ended: an error reply
// whose number is still arriving must not complete with part of the number.
bool lineEnded(const char* response, DWORD length, const char* match, uint32_t patternLength)
{
    const char* end = response + length;
    for (const char* p = match + (patternLength ? patternLength - 1 : 0); p < end; ++p) {
        if (*p == '\n')
            return true;
    }
    return false;
}

const char* testPattern(const CTCPattern& pattern, const char* response, DWORD length, DWORD from, DWORD echo)
{
    const DWORD start = pattern.atEnd ? from : std::max(from, echo);
    if (start > length)
        return nullptr;
    const char* hit = pattern.CompleteCheck(response + start, length - start);
    if (hit && !pattern.atEnd && !lineEnded(response, length, hit, pattern.len))
        return nullptr;
    return hit;
}

// How far the response repeats the request: the bytes both begin with. `arriving`
// while the whole response is a beginning of the request still being echoed.
struct Echo {
    DWORD length = 0;
    bool arriving = false;
};

Echo EchoOf(const char* request, DWORD requestLen, const char* response, DWORD responseLen)
{
    Echo echo;
    if (!request || requestLen == 0)
        return echo;
    const DWORD n = std::min(requestLen, responseLen);
    while (echo.length < n && response[echo.length] == request[echo.length])
        ++echo.length;
    echo.arriving = echo.length == responseLen && responseLen < requestLen;
    return echo;
}

// Whether the line of `length` bytes at `line` is one of the unsolicited lines.
bool IsUnsolicited(const char* line, DWORD length)
{
    for (uint32_t i = 0; i < CCommParam::cntStaticUnsolicited; ++i) {
        const char* text = CCommParam::StaticUnsolicited[i];
        const std::size_t n = std::strlen(text);
        if (n == 0)
            continue;
        const bool prefix = text[n - 1] == ':';
        if (prefix ? (length >= n && std::memcmp(line, text, n) == 0) : (length == n && std::memcmp(line, text, n) == 0))
            return true;
    }
    return false;
}

// Takes the whole unsolicited lines behind `from` off the response, so that the
// reply around them reads as if they had never come.
void TakeOffUnsolicited(char* response, DWORD& length, DWORD from)
{
    if (CCommParam::cntStaticUnsolicited == 0)
        return;
    DWORD p = from;
    while (p < length) {
        const bool lineStart = p == from || response[p - 1] == '\n';
        const char* lf = static_cast<const char*>(std::memchr(response + p, '\n', length - p));
        if (!lf)
            return;
        const DWORD next = static_cast<DWORD>(lf - response) + 1;
        const DWORD textEnd = next - 1;
        if (!lineStart || textEnd == p || response[textEnd - 1] != '\r'
            || !IsUnsolicited(response + p, textEnd - 1 - p)) {
            p = next;
            continue;
        }
        // A line in the usual frame (an empty line before it, and the next line
        // not yet begun or framed too) goes with the CR LF in front of it.
        DWORD start = p;
        if (p >= from + 2 && response[p - 2] == '\r' && response[p - 1] == '\n'
            && (p - 2 == from || response[p - 3] == '\n') && (next == length || response[next] == '\r'))
            start = p - 2;
        std::memmove(response + start, response + next, length - next);
        length -= next - start;
        response[length] = '\0';
        p = start;
    }
}

} // namespace

CCommParam::CCommParam()
    : CCommParam(nullptr, 0)
{
}

CCommParam::CCommParam(const char* bytes, DWORD length)
    : request(bytes)
    , requestLen(length)
    , responseLen(0)
    , patterns {}
    , patternCount(0)
    , tcpPosition(nullptr)
    , framingCheck(nullptr)
    , framingContext(nullptr)
{
    response[0] = '\0';
}

CCommParam::CCommParam(const char* bytes, DWORD length, CTCPattern& pattern)
    : CCommParam(bytes, length)
{
    AddTCPattern(pattern);
}

CCommParam::CCommParam(const char* text)
    : CCommParam(text, text ? static_cast<DWORD>(std::strlen(text)) : 0)
{
}

CCommParam::CCommParam(const char* text, CTCPattern& pattern)
    : CCommParam(text)
{
    AddTCPattern(pattern);
}

CCommParam::CCommParam(const CCommParam& other)
    : CCommParam()
{
    *this = other;
}

CCommParam& CCommParam::operator=(const CCommParam& other)
{
    if (this == &other)
        return *this;
    request = other.request;
    requestLen = other.requestLen;
    responseLen = std::min(other.responseLen, kMaxResponseLen);
    std::memcpy(response, other.response, responseLen);
    response[responseLen] = '\0';
    std::copy(std::begin(other.patterns), std::end(other.patterns), std::begin(patterns));
    patternCount = other.patternCount;
    // A match position points into the copy's own response.
    tcpPosition = other.tcpPosition ? response + (other.tcpPosition - other.response) : nullptr;
    framingCheck = other.framingCheck;
    framingContext = other.framingContext;
    return *this;
}

CCommParam::~CCommParam() = default;

void CCommParam::SetRequest(const char* bytes, DWORD length)
{
    request = bytes;
    requestLen = length;
    Init();
}

void CCommParam::SetRequest(const char* text)
{
    SetRequest(text, text ? static_cast<DWORD>(std::strlen(text)) : 0);
}

const char* CCommParam::GetRequest(DWORD* length) const
{
    if (length)
        *length = requestLen;
    return request;
}

const char* CCommParam::GetResponse(DWORD* length) const
{
    if (length)
        *length = responseLen;
    return response;
}

void CCommParam::Init()
{
    responseLen = 0;
    response[0] = '\0';
}

void CCommParam::AppendResponse(const char* bytes, DWORD length)
{
    const DWORD room = kMaxResponseLen - responseLen;
    const DWORD take = std::min(length, room);
    std::memcpy(response + responseLen, bytes, take);
    responseLen += take;
    response[responseLen] = '\0';
}

void CCommParam::AddTCPattern(CTCPattern& pattern)
{
    if (patternCount < kMaxPatterns)
        patterns[patternCount++] = &pattern;
}

bool CCommParam::CompleteCheck()
{
    const Echo echo = EchoOf(request, requestLen, response, responseLen);
    if (echo.arriving) {
        tcpPosition = nullptr;
        return false;
    }
    DWORD from = 0;
    if (!framingCheck)
        TakeOffUnsolicited(response, responseLen, echo.length);
    if (framingCheck) {
        DWORD offset = 0;
        switch (framingCheck(response, responseLen, &offset, framingContext)) {
        case TCP_FRAMING_PARTIAL:
            tcpPosition = nullptr;
            return false;
        case TCP_FRAMING_COMPLETE:
            tcpPosition = response + std::min(offset, responseLen);
            return true;
        case TCP_FRAMING_BEHIND:
            from = std::min(offset, responseLen);
            TakeOffUnsolicited(response, responseLen, from);
            break;
        case TCP_FRAMING_NONE:
            TakeOffUnsolicited(response, responseLen, echo.length);
            break;
        }
    }
    if (patternCount == 0 && cntStaticTCP == 0)
        return false;
    for (uint32_t i = 0; i < patternCount; ++i) {
        tcpPosition = testPattern(*patterns[i], response, responseLen, from, echo.length);
        if (tcpPosition)
            return true;
    }
    for (uint32_t i = 0; i < cntStaticTCP; ++i) {
        tcpPosition = testPattern(StaticTCP[i], response, responseLen, from, echo.length);
        if (tcpPosition)
            return true;
    }
    return false;
}

const char* CCommParam::GetTCPPosition() const
{
    return tcpPosition;
}

void CCommParam::SetFramingCheck(TCPFramingCheck check, void* context)
{
    framingCheck = check;
    framingContext = context;
}

void CCommParam::AddStaticTCPattern(CTCPattern& pattern)
{
    if (cntStaticTCP < kMaxStaticPatterns)
        StaticTCP[cntStaticTCP++] = pattern;
}

void CCommParam::AddStaticUnsolicited(const char* line)
{
    if (line && cntStaticUnsolicited < kMaxUnsolicited)
        StaticUnsolicited[cntStaticUnsolicited++] = line;
}

DWORD CCommParam::WithoutTrailingUnsolicited(const char* response, DWORD length)
{
    // Walks back over whole lines at the end (each "\r\n" ended) while they are
    // unsolicited, with the empty line that frames each.
    while (length >= 2 && response[length - 2] == '\r' && response[length - 1] == '\n') {
        DWORD start = length - 2;
        while (start > 0 && response[start - 1] != '\n')
            --start;
        if (start + 2 >= length || !IsUnsolicited(response + start, length - 2 - start))
            break;
        length = start;
        if (length >= 4 && response[length - 2] == '\r' && response[length - 1] == '\n' && response[length - 3] == '\n')
            length -= 2;
    }
    return length;
}

// --- The shared state -----------------------------------------------------

namespace pvcomm {

Transport& State()
{
    static Transport transport;
    return transport;
}

void UpdateLink(const std::function<void(Transport&)>& change)
{
    Transport& t = State();
    std::lock_guard lock(t.m);
    change(t);
    t.cv.notify_all();
    t.writerCv.notify_all();
}

uint64_t ReadTicket()
{
    return State().ended.load();
}

void DeliverBytes(const char* bytes, std::size_t count, uint64_t ticket)
{
    if (count == 0)
        return;
    Transport& t = State();
    {
        std::lock_guard lock(t.m);
        CCommParam* param = t.published;
        // Bytes read while an exchange was still in flight belong to it: when it has
        // ended since, they are dropped, and never reach the one after it.
        if (!param || ticket != t.ended.load())
            return;
        param->AppendResponse(bytes, static_cast<DWORD>(count));
        if (!param->CompleteCheck())
            return;
        t.published = nullptr;
        t.completed = t.active;
    }
    // Woken once the monitor is free, so that the caller does not wake only to
    // wait for it.
    t.cv.notify_all();
}

void PostStatus(WPARAM wParam, LPARAM lParam)
{
    Transport& t = State();
    const HWND window = t.statusWnd.load();
    if (wParam != COMMSTATUS_PORTFAILED && !IsWindow(window))
        return;
    PostMessage(window, t.statusMsg.load(), wParam, lParam);
}

void ReportPortFailure()
{
    UpdateLink([](Transport& t) { t.portFailed = true; });
    PostStatus(COMMSTATUS_PORTFAILED, 0);
}

void RunWriter(const WriteFunction& write)
{
    using namespace std::chrono_literals;
    Transport& t = State();
    std::unique_lock lock(t.m);
    for (;;) {
        t.writerCv.wait_for(lock, 500ms, [&] { return t.threadExit || t.pendingWrite != 0; });
        if (t.threadExit)
            break;
        if (t.pendingWrite == 0)
            continue;
        const uint64_t generation = t.pendingWrite;
        t.pendingWrite = 0;
        t.writing = generation;
        const char* bytes = t.writeBytes;
        const DWORD length = t.writeLen;
        lock.unlock();
        write(bytes, length, [&t, generation] {
            std::lock_guard check(t.m);
            return t.threadExit || t.active != generation;
        });
        lock.lock();
        t.writing = 0;
        // Only a caller whose exchange has already ended waits for the bytes back.
        if (t.active != generation)
            t.cv.notify_all();
    }
}

void ThreadStarted()
{
    UpdateLink([](Transport& t) { ++t.threadsRunning; });
}

void ThreadEnded()
{
    Transport& t = State();
    if (const DWORD delay = t.threadExitDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    UpdateLink([](Transport& s) { --s.threadsRunning; });
}

void SetExit()
{
    UpdateLink([](Transport& t) { t.threadExit = true; });
}

bool WaitThreadsEnded(DWORD waitMs)
{
    Transport& t = State();
    std::unique_lock lock(t.m);
    return t.cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return t.threadsRunning == 0; });
}

void ClearExit()
{
    UpdateLink([](Transport& t) { t.threadExit = false; });
}

bool WaitForExit(DWORD ms)
{
    Transport& t = State();
    std::unique_lock lock(t.m);
    // A zero wait is a look only: a timed wait would still enter the kernel,
    // and the reader looks once per read.
    if (ms == 0)
        return t.threadExit;
    return t.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return t.threadExit; });
}

} // namespace pvcomm

// --- The exchange -----------------------------------------------------------

DWORD COMM_Communicate(CCommParam& param, DWORD timeoutMs)
{
    using namespace pvcomm;
    param.Init();
    Transport& t = State();
    std::lock_guard portLock(t.portLock);

    DWORD result;
    {
        std::unique_lock lock(t.m);
        // Nothing is written on a link that is down: the exchange ends at once.
        if (t.LinkDownLocked())
            return COMM_LINK_DOWN;
        const uint64_t generation = ++t.generation;
        t.active = generation;
        t.published = &param;
        t.writeBytes = param.request;
        t.writeLen = param.requestLen;
        t.pendingWrite = generation;
        t.writerCv.notify_one();

        const auto done = [&] { return t.completed == generation || t.LinkDownLocked(); };
        if (timeoutMs == INFINITE_WAIT)
            t.cv.wait(lock, done);
        else
            t.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
        // A completion counts before a link loss, as the first of the two events does.
        if (t.completed == generation)
            result = COMM_OK;
        else if (t.LinkDownLocked())
            result = COMM_LINK_DOWN;
        else
            result = COMM_TIMEOUT;

        // Unpublished in the same step as the decision: later bytes find no request.
        t.published = nullptr;
        t.active = 0;
        ++t.ended;
        if (t.pendingWrite == generation)
            t.pendingWrite = 0;
        // The writer lets go of the request's bytes before the request may return.
        t.cv.wait(lock, [&] { return t.writing != generation; });
    }

    if (result == COMM_TIMEOUT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(t.timeoutPauseMs.load()));
        if (t.connected.load())
            CurrentLinkKind().purge();
    }
    return result;
}
