#pragma once
// Window handles and messages in place of the Windows ones.
//
// A window handle names a live message target in one process-wide table. A target
// belongs to the thread that created it (that thread must run a Qt event loop, or
// pump with processEvents): posted messages, sent messages from other threads and
// timer ticks are all handled there, one at a time, through WindowProc.
//
// Handles are never reused, so a message posted to a target that has since been
// destroyed is dropped even when another target was created meanwhile.
#include "Platform/Win/WinApi.h"
#include "Platform/Win/WinTypes.h"

#include <cstdint>
#include <functional>

// An opaque handle; 0 is no window.
using HWND = uintptr_t;
constexpr HWND NULL_HWND = 0;

// Message numbers the layer itself knows; the deliverables' own (0x501 to 0x50F,
// 0x601, 0x7E8, 0x801, WM_USER + n) are defined where the deliverables need them.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_USER = 0x0400;

// A message target. Derive from it (a dialog, a frame, a hidden connection window)
// and override WindowProc. Creating one registers it on the calling thread;
// destroying it (or calling DestroyTarget) removes it from the table, kills its
// timers and drops the messages queued for it.
class WIN_API CWindowTarget {
public:
    CWindowTarget();
    virtual ~CWindowTarget();
    CWindowTarget(const CWindowTarget&) = delete;
    CWindowTarget& operator=(const CWindowTarget&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Removes the target from the table now (the destructor does it too). Called
    // on the owner thread it first hands WM_DESTROY to WindowProc, as destroying a
    // window does; the destructor cannot, its derived part being gone, so a class
    // that handles WM_DESTROY calls DestroyTarget in its own destructor. A send
    // from another thread that waits for this target returns 0. Targets are
    // destroyed on their owner thread.
    void DestroyTarget();

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
    friend struct WindowTable;
    HWND m_hWnd = NULL_HWND;
};

// A target that hands every message to a function: for tests and for small
// hidden windows that need no class of their own.
class WIN_API CFunctionTarget : public CWindowTarget {
public:
    using Handler = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    explicit CFunctionTarget(Handler handler);
    ~CFunctionTarget() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    Handler m_handler;
};

// True while the handle names a live target.
WIN_API bool IsWindow(HWND hWnd);

// Queues the message for the target's thread. False, and nothing queued, for a
// handle that names no live target.
WIN_API bool PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the target's WindowProc and returns its result: directly when called on
// the target's own thread; from another thread it blocks until the target's
// thread has handled it. 0 for a dead handle, or when the target is destroyed
// before it handled the message.
WIN_API LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A timer of the target: WM_TIMER with wParam = id on the target's thread every
// elapseMs. Setting an existing id again restarts it with the new period. Returns
// the id, or 0 for a dead handle.
WIN_API uintptr_t SetTimer(HWND hWnd, uintptr_t id, UINT elapseMs);
WIN_API bool KillTimer(HWND hWnd, uintptr_t id);

// Registered message numbers (0xC000 to 0xFFFF): the same name gives the same
// number within the process.
WIN_API UINT RegisterWindowMessage(const char* name);
