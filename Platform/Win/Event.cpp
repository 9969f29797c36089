#include "Platform/Win/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// All events share one lock and one condition variable: a wait on several events
// must see every one of them change, and the number of waiting threads in this
// system is small. A Set wakes every waiter; each looks again under the lock, so
// an auto-reset event is taken by exactly one of them and the others sleep on.
namespace {

std::mutex& eventLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& eventChanged()
{
    static std::condition_variable changed;
    return changed;
}

using Clock = std::chrono::steady_clock;

// Waits until ready() holds or the time is up; ready() runs under the lock.
template <typename Ready>
bool waitUntilReady(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Ready ready)
{
    if (timeoutMs == INFINITE_WAIT) {
        eventChanged().wait(lock, ready);
        return true;
    }
    return eventChanged().wait_until(lock, Clock::now() + std::chrono::milliseconds(timeoutMs), ready);
}

} // namespace

CEvent::CEvent(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

CEvent::~CEvent() = default;

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(eventLock());
        m_set = true;
    }
    eventChanged().notify_all();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> guard(eventLock());
    m_set = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> guard(eventLock());
    return m_set;
}

bool CEvent::Wait(DWORD timeoutMs)
{
    CEvent* self = this;
    return WaitForAnyEvent(&self, 1, timeoutMs) == WAIT_OBJECT_0;
}

DWORD WaitForAnyEvent(CEvent* const* events, DWORD count, DWORD timeoutMs)
{
    if (events == nullptr || count == 0)
        return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i) {
        if (events[i] == nullptr)
            return WAIT_FAILED;
    }

    DWORD signalled = WAIT_TIMEOUT;
    auto firstSet = [&] {
        for (DWORD i = 0; i < count; ++i) {
            if (events[i]->m_set) {
                if (!events[i]->m_manual)
                    events[i]->m_set = false;
                signalled = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(eventLock());
    waitUntilReady(lock, timeoutMs, firstSet);
    return signalled;
}

DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs)
{
    return WaitForAnyEvent(events.begin(), static_cast<DWORD>(events.size()), timeoutMs);
}
