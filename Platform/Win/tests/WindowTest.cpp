/*
 * Exercises message targets and their handles: posts, sends, destruction, timers and registered
 * message numbers, on the owner thread and across threads. A handler, often one from a Recorder,
 * notes what reaches a target, and the test then checks the content, the order and the thread. A
 * target made in a test body belongs to the test's own thread, so its queued messages run only
 * while that thread pumps through test::pumpFor or test::pumpUntil. PumpingThread supplies the
 * opposite case, an owner that pumps for itself.
 */
#include "Platform/Win/Window.h"

#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr UINT WM_TEST = WM_USER + 7;
constexpr UINT WM_TEST_REPLY = WM_USER + 8;

// What a target saw: message, wParam and the thread it ran on.
struct Seen {
    UINT message;
    WPARAM wParam;
    std::thread::id thread;
};

// A log of the messages a handler received, locked because the handler may run on another thread
// than the checks. The handler keeps a pointer to its Recorder, so declare the Recorder before the
// target or PumpingThread that uses it; it is then destroyed after them.
class Recorder {
public:
    // Records every message, WM_DESTROY and WM_TIMER included, and answers each with the same
    // result, which a test can look for as the return value of SendMessage.
    CFunctionTarget::Handler handler(LRESULT result = 0)
    {
        return [this, result](UINT message, WPARAM wParam, LPARAM) {
            std::lock_guard<std::mutex> guard(lock_);
            seen_.push_back({message, wParam, std::this_thread::get_id()});
            return result;
        };
    }
    // Returns a copy made under the lock, so a caller can walk it while the owner thread goes on
    // appending. Two calls may therefore give logs of different length.
    std::vector<Seen> seen() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }
    size_t count(UINT message) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_t n = 0;
        for (const auto& s : seen_)
            n += s.message == message;
        return n;
    }

private:
    mutable std::mutex lock_;
    std::vector<Seen> seen_;
};

// A thread that owns one target and pumps its events until told to stop, as a
// worker with a hidden window of its own does.
class PumpingThread {
public:
    // Waits in handle.get() until the new thread has made its target, so hWnd is usable as soon as
    // the constructor returns. The target is created inside the thread to make that thread its
    // owner.
    explicit PumpingThread(CFunctionTarget::Handler handler)
    {
        std::promise<HWND> created;
        auto handle = created.get_future();
        thread_ = std::thread([this, handler = std::move(handler), &created] {
            CFunctionTarget target(handler);
            created.set_value(target.GetSafeHwnd());
            // The 5 ms limit keeps a steady stream of events from holding off the next look at
            // stop_.
            while (!stop_)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        hWnd = handle.get();
    }
    // The flag must be set before the join, or the loop would never end. The target is a local of
    // the thread function, so it is destroyed on its own thread, before join returns.
    ~PumpingThread()
    {
        stop_ = true;
        thread_.join();
    }
    HWND hWnd = NULL_HWND;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(Window, PostToADestroyedTargetFailsAndNothingRuns)
{
    Recorder recorder;
    HWND dead = NULL_HWND;
    {
        CFunctionTarget target(recorder.handler());
        dead = target.GetSafeHwnd();
        ASSERT_TRUE(IsWindow(dead));
    }
    CFunctionTarget successor(recorder.handler());   // a handle is never given out again
    EXPECT_NE(successor.GetSafeHwnd(), dead);

    EXPECT_FALSE(IsWindow(dead));
    EXPECT_FALSE(PostMessage(dead, WM_TEST, 1, 0));
    // The live handler would answer 0 as well, so this result alone does not show that nothing
    // ran; the count at the end does.
    EXPECT_EQ(SendMessage(dead, WM_TEST, 2, 0), 0);
    EXPECT_EQ(SetTimer(dead, 1, 10), 0u);
    EXPECT_FALSE(PostMessage(NULL_HWND, WM_TEST, 3, 0));
    test::pumpFor(50ms);
    EXPECT_EQ(recorder.count(WM_TEST), 0u);
}

TEST(Window, PostsFromWorkerThreadsArriveInOrderOnTheOwnerThread)
{
    Recorder recorder;
    CFunctionTarget target(recorder.handler());
    constexpr WPARAM kPosts = 200;
    // A failing ASSERT_TRUE leaves only this lambda. The test then fails in pumpUntil, because the
    // count stays below 200.
    std::thread worker([h = target.GetSafeHwnd()] {
        for (WPARAM i = 0; i < kPosts; ++i)
            ASSERT_TRUE(PostMessage(h, WM_TEST, i, 0));
    });
    // Joined before any pumping, so all 200 posts have to be accepted while the owner handles
    // none.
    worker.join();

    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count(WM_TEST) == kPosts; }, 10s));
    const auto seen = recorder.seen();
    // Indexes the whole log, not just WM_TEST entries: any other message recorded in between would
    // shift the numbers and fail the comparison.
    for (WPARAM i = 0; i < kPosts; ++i) {
        EXPECT_EQ(seen[i].wParam, i);
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }
}

TEST(Window, PostIsQueuedEvenOnTheOwnerThread)
{
    Recorder recorder;
    CFunctionTarget target(recorder.handler());
    ASSERT_TRUE(PostMessage(target.GetSafeHwnd(), WM_TEST, 1, 0));
    // Nothing has pumped since the post, so a count of 1 here would mean the handler ran inside
    // PostMessage.
    EXPECT_EQ(recorder.count(WM_TEST), 0u);
    EXPECT_TRUE(test::pumpUntil([&] { return recorder.count(WM_TEST) == 1; }));
}

TEST(Window, DestroyingATargetDropsItsQueuedMessages)
{
    Recorder recorder;
    Recorder survivorRecorder;
    CFunctionTarget survivor(survivorRecorder.handler());
    {
        CFunctionTarget target(recorder.handler());
        for (WPARAM i = 0; i < 3; ++i)
            ASSERT_TRUE(PostMessage(target.GetSafeHwnd(), WM_TEST, i, 0));
        // Posted after the three, as a marker: its arrival shows that the queue is being worked,
        // so a count of zero for the destroyed target means something.
        ASSERT_TRUE(PostMessage(survivor.GetSafeHwnd(), WM_TEST, 9, 0));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return survivorRecorder.count(WM_TEST) == 1; }));
    test::pumpFor(20ms);
    EXPECT_EQ(recorder.count(WM_TEST), 0u);
}

TEST(Window, DestroyTargetDeliversWmDestroyOnceAndEndsTheHandle)
{
    Recorder recorder;
    CFunctionTarget target(recorder.handler());
    const HWND h = target.GetSafeHwnd();
    target.DestroyTarget();
    target.DestroyTarget();
    // Without any pumping so far, WM_DESTROY must have arrived inside DestroyTarget, and the
    // second call must have added nothing.
    EXPECT_EQ(recorder.count(WM_DESTROY), 1u);
    EXPECT_EQ(target.GetSafeHwnd(), NULL_HWND);
    EXPECT_FALSE(IsWindow(h));

    // Going out of scope is the silent way to end a target: a handler that relies on WM_DESTROY
    // hears of it only through DestroyTarget.
    Recorder silent;
    { CFunctionTarget destroyedByScope(silent.handler()); }
    EXPECT_EQ(silent.count(WM_DESTROY), 0u);
}

TEST(Window, SendOnTheOwnerThreadCallsDirectly)
{
    Recorder recorder;
    CFunctionTarget target(recorder.handler(42));
    EXPECT_EQ(SendMessage(target.GetSafeHwnd(), WM_TEST, 5, 0), 42);
    ASSERT_EQ(recorder.count(WM_TEST), 1u);
}

TEST(Window, CrossThreadSendBlocksUntilHandledAndReturnsTheResult)
{
    std::atomic<bool> handled{false};
    // Needs no atomic: it is written by the handler on the test's thread and read there too.
    std::thread::id handledOn;
    CFunctionTarget target([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_TEST)
            return 0;
        handledOn = std::this_thread::get_id();
        handled = true;
        // Mixes both parameters into the answer, so 7 and 3 give 7 * 1000 + 3 = 7003 only if both
        // cross over intact.
        return static_cast<LRESULT>(wParam) * 1000 + lParam;
    });
    std::atomic<bool> returned{false};
    // This and handledBeforeReturn are plain variables written by the worker, so they may be read
    // only after the join.
    LRESULT result = 0;
    bool handledBeforeReturn = false;
    std::thread worker([&, h = target.GetSafeHwnd()] {
        result = SendMessage(h, WM_TEST, 7, 3);
        handledBeforeReturn = handled;
        returned = true;
    });
    // The owner has not handled it yet, so the sender must still be waiting.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    ASSERT_TRUE(test::pumpUntil([&] { return returned.load(); }, 10s));
    worker.join();
    EXPECT_EQ(result, 7003);
    EXPECT_TRUE(handledBeforeReturn);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(Window, SendToATargetDestroyedWhileTheSenderWaitsReturnsZero)
{
    Recorder recorder;
    // The handler would answer 99, so a 0 can't come from it.
    auto target = std::make_unique<CFunctionTarget>(recorder.handler(99));
    std::promise<LRESULT> result;
    std::thread worker([&, h = target->GetSafeHwnd()] { result.set_value(SendMessage(h, WM_TEST, 0, 0)); });
    std::this_thread::sleep_for(50ms);   // let the send reach the owner's queue
    target.reset();
    auto answer = result.get_future();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    worker.join();
    test::pumpFor(20ms);
    EXPECT_EQ(recorder.count(WM_TEST), 0u);
}

TEST(Window, ATargetOnAnAdoptedThreadTakesPostsAndSends)
{
    Recorder recorder;
    PumpingThread owner(recorder.handler(5));
    ASSERT_TRUE(PostMessage(owner.hWnd, WM_TEST, 1, 0));
    EXPECT_EQ(SendMessage(owner.hWnd, WM_TEST, 2, 0), 5);
    const auto seen = recorder.seen();
    // The send returns only after its own message is handled, and the earlier post is expected to
    // be handled before it, so both entries must be there without further waiting.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(seen[0].thread, seen[1].thread);
}

TEST(Window, SendsBackAndForthBetweenTwoThreadsDoNotDeadlock)
{
    // The main thread waits in its send while the other thread's handler sends
    // back to a main-thread target: the waiting thread handles it.
    CFunctionTarget mainTarget([](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == WM_TEST_REPLY ? static_cast<LRESULT>(wParam) + 1 : 0;
    });
    const HWND mainHandle = mainTarget.GetSafeHwnd();
    PumpingThread other([mainHandle](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_TEST)
            return 0;
        return SendMessage(mainHandle, WM_TEST_REPLY, wParam * 10, 0) * 10;
    });
    // The 4 goes out, comes back to mainTarget as 40, is answered with 41 and returns as 410. The
    // main thread never pumps here, so the inner send can only be served inside this call.
    EXPECT_EQ(SendMessage(other.hWnd, WM_TEST, 4, 0), 410);
}

TEST(Window, TimersTickOnTheOwnerThreadAndStopWithTheirWindow)
{
    Recorder recorder;
    auto target = std::make_unique<CFunctionTarget>(recorder.handler());
    const HWND h = target->GetSafeHwnd();
    EXPECT_EQ(SetTimer(h, 3, 15), 3u);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count(WM_TIMER) >= 3; }, 10s));
    for (const auto& s : recorder.seen()) {
        EXPECT_EQ(s.wParam, 3u);
        EXPECT_EQ(s.thread, std::this_thread::get_id());
    }
    target.reset();
    // Read right after the reset with no pumping between, so any later tick must come from a timer
    // that outlived its target.
    const size_t ticks = recorder.count(WM_TIMER);
    test::pumpFor(100ms);
    EXPECT_EQ(recorder.count(WM_TIMER), ticks);
    EXPECT_FALSE(KillTimer(h, 3));
}

TEST(Window, ATimerNeverTicksBeforeItsPeriod)
{
    // Callers measure settling times with timers: a tick that comes early would
    // announce a line that has not stayed up long enough.
    std::chrono::steady_clock::time_point firstTick{};
    CFunctionTarget target([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        // The epoch value stands for no tick yet, so later ticks in a round don't overwrite the
        // first.
        if (message == WM_TIMER && firstTick == std::chrono::steady_clock::time_point{})
            firstTick = std::chrono::steady_clock::now();
        return 0;
    });
    for (int round = 0; round < 5; ++round) {
        firstTick = {};
        // Taken before SetTimer, so the measured span is never shorter than the timer's own, and a
        // value under 200 ms does mean an early tick.
        const auto set = std::chrono::steady_clock::now();
        SetTimer(target.GetSafeHwnd(), 1, 200);
        ASSERT_TRUE(test::pumpUntil([&] { return firstTick != std::chrono::steady_clock::time_point{}; }, 10s));
        KillTimer(target.GetSafeHwnd(), 1);
        EXPECT_GE(firstTick - set, 200ms);
    }
}

TEST(Window, KillTimerStopsOneTimerAndLeavesTheOther)
{
    std::atomic<int> first{0}, second{0};
    CFunctionTarget target([&](UINT message, WPARAM id, LPARAM) -> LRESULT {
        if (message == WM_TIMER)
            ++(id == 1 ? first : second);
        return 0;
    });
    const HWND h = target.GetSafeHwnd();
    SetTimer(h, 1, 15);
    SetTimer(h, 2, 15);
    ASSERT_TRUE(test::pumpUntil([&] { return first >= 1 && second >= 1; }, 10s));
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 1));
    const int firstAtKill = first;
    const int secondAtKill = second;
    // Both timers have the same 15 ms period, so three more ticks of the second give the killed
    // one ample time to show itself.
    ASSERT_TRUE(test::pumpUntil([&] { return second >= secondAtKill + 3; }, 10s));
    EXPECT_EQ(first, firstAtKill);
}

TEST(Window, TimerSetFromAnotherThreadTicksOnTheOwnerThread)
{
    Recorder recorder;
    PumpingThread owner(recorder.handler());
    // The setting thread has ended before the first check, so the timer must depend on the
    // window's owner and not on its caller.
    std::thread([h = owner.hWnd] { EXPECT_EQ(SetTimer(h, 8, 15), 8u); }).join();
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count(WM_TIMER) >= 2; }, 10s));
    std::thread::id ownerThread = recorder.seen().front().thread;
    EXPECT_NE(ownerThread, std::this_thread::get_id());
    for (const auto& s : recorder.seen())
        EXPECT_EQ(s.thread, ownerThread);
    EXPECT_TRUE(KillTimer(owner.hWnd, 8));
}

TEST(Window, RegisteredMessagesAreStablePerName)
{
    const UINT drag = RegisterWindowMessage("QuillonTestDrag");
    const UINT drop = RegisterWindowMessage("QuillonTestDrop");
    // Win32 keeps 0xC000 to 0xFFFF for registered messages, clear of numbers just above WM_USER
    // such as WM_TEST.
    EXPECT_GE(drag, 0xC000u);
    EXPECT_LE(drag, 0xFFFFu);
    EXPECT_NE(drag, drop);
    EXPECT_EQ(RegisterWindowMessage("QuillonTestDrag"), drag);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

} // namespace
