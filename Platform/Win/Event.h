#pragma once
// Win32-style events, and waiting for the first of several with a time-out.
#include "Platform/Win/WinApi.h"
#include "Platform/Win/WinTypes.h"

#include <initializer_list>

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

class WIN_API CEvent {
public:
    // A manual-reset event stays set until Reset; an auto-reset one releases
    // exactly one waiter and clears itself.
    CEvent(bool manualReset, bool initiallySet);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event was (or became) set within timeoutMs; INFINITE_WAIT
    // waits without limit.
    bool Wait(DWORD timeoutMs);

    bool IsManualReset() const { return m_manual; }

private:
    friend WIN_API DWORD WaitForAnyEvent(std::initializer_list<CEvent*>, DWORD);
    friend WIN_API DWORD WaitForAnyEvent(CEvent* const*, DWORD, DWORD);
    bool m_manual;
    bool m_set;
};

// Waits for the first of the events to be set. Returns WAIT_OBJECT_0 + index of
// the first set one in the order given (an auto-reset one is consumed),
// WAIT_TIMEOUT when the time ran out, WAIT_FAILED for no events.
WIN_API DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs);
WIN_API DWORD WaitForAnyEvent(CEvent* const* events, DWORD count, DWORD timeoutMs);
