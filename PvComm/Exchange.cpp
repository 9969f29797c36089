// Terminal patterns, the request object and the request/response exchange.
#include "PvComm/Transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

CTCPattern CCommParam::StaticTCP[CCommParam::kMaxStaticPatterns];
uint32_t CCommParam::cntStaticTCP = 0;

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

const char* testPattern(const CTCPattern& pattern, const char* response, DWORD length, DWORD from)
{
    const char* hit = pattern.CompleteCheck(response + from, length - from);
    if (hit && !pattern.atEnd && !lineEnded(response, length, hit, pattern.len))
        return nullptr;
    return hit;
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
    DWORD from = 0;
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
            break;
        case TCP_FRAMING_NONE:
            break;
        }
    }
    if (patternCount == 0 && cntStaticTCP == 0)
        return false;
    for (uint32_t i = 0; i < patternCount; ++i) {
        tcpPosition = testPattern(*patterns[i], response, responseLen, from);
        if (tcpPosition)
            return true;
    }
    for (uint32_t i = 0; i < cntStaticTCP; ++i) {
        tcpPosition = testPattern(StaticTCP[i], response, responseLen, from);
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

void DeliverBytes(const char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    Transport& t = State();
    std::lock_guard lock(t.m);
    CCommParam* param = t.published;
    if (!param)
        return;
    param->AppendResponse(bytes, static_cast<DWORD>(count));
    if (param->CompleteCheck()) {
        t.published = nullptr;
        t.completed = t.active;
        t.cv.notify_all();
    }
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
        if (t.pendingWrite == generation)
            t.pendingWrite = 0;
        // The writer lets go of the request's bytes before the request may return.
        t.cv.wait(lock, [&] { return t.writing != generation; });
    }

    if (result == COMM_TIMEOUT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(t.timeoutPauseMs.load()));
        if (t.portNum.load() != COMM_IRCOMM_PORT && t.connected.load())
            SerialPurge();
    }
    return result;
}
