/*
 * Checks CEvent and WaitForAnyEvent, from single-threaded polling to several threads blocked on
 * one event. A wait of 0 ms serves as a poll: it does not block, yet on an auto-reset event a
 * successful poll also consumes the signal. IsSet reads the state without consuming it, so it is
 * used to look at what a wait left behind.
 */
#include "Platform/Win/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Event, ManualResetStaysSetUntilReset)
{
    // The first argument selects manual reset and the second the initial state, so this event
    // starts unset.
    CEvent event(true, false);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.Wait(10));
}

TEST(Event, AutoResetIsConsumedByOneWait)
{
    CEvent event(false, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(10));
}

TEST(Event, EachSetOfAnAutoResetEventReleasesExactlyOneWaiter)
{
    CEvent event(false, false);
    // Being manual-reset, one Set of stop ends the wait of every thread still blocked, here the
    // two that the rounds did not release.
    CEvent stop(true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            // The result is WAIT_OBJECT_0 plus the index in the list, so a thread ended by stop
            // gets WAIT_OBJECT_0 + 1 and is not counted.
            if (WaitForAnyEvent({&event, &stop}, INFINITE_WAIT) == WAIT_OBJECT_0)
                ++released;
        });
    }
    for (int round = 1; round <= 2; ++round) {
        event.Set();
        const auto end = std::chrono::steady_clock::now() + 10s;
        // The deadline turns a missing wake-up into a failed comparison below instead of an
        // endless loop.
        while (released < round && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        // Give a wrongly woken second waiter time to show itself.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(released, round);
    }
    stop.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 2);
}

TEST(Event, ASetManualResetEventReleasesEveryWaiter)
{
    CEvent event(true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    // A successful wait adds 1. A thread that starts waiting only after Set still passes, because
    // the event stays set.
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { released += event.Wait(INFINITE_WAIT); });
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
}

TEST(Event, WaitForAnyReturnsTheFirstSetInOrderAndConsumesOnlyIt)
{
    CEvent manual(true, false), autoA(false, false), autoB(false, false);
    struct Case {
        bool manualSet, aSet, bSet;
        DWORD expected;
        bool manualAfter, aAfter, bAfter;
    };
    // In the third row both auto-reset events are set: autoA at index 1 is reported and consumed,
    // and autoB keeps its signal.
    const Case cases[] = {
        {false, false, false, WAIT_TIMEOUT, false, false, false},
        {false, false, true, WAIT_OBJECT_0 + 2, false, false, false},
        {false, true, true, WAIT_OBJECT_0 + 1, false, false, true},
        {true, true, true, WAIT_OBJECT_0 + 0, true, true, true},
    };
    for (const auto& c : cases) {
        auto setTo = [](CEvent& e, bool on) { on ? e.Set() : e.Reset(); };
        // All three events are put into a known state for each case, since signals outlive a case:
        // autoB is still set after the third.
        setTo(manual, c.manualSet);
        setTo(autoA, c.aSet);
        setTo(autoB, c.bSet);
        EXPECT_EQ(WaitForAnyEvent({&manual, &autoA, &autoB}, 10), c.expected);
        EXPECT_EQ(manual.IsSet(), c.manualAfter);
        EXPECT_EQ(autoA.IsSet(), c.aAfter);
        EXPECT_EQ(autoB.IsSet(), c.bAfter);
    }
}

TEST(Event, WaitForAnyWakesWhenALaterEventIsSet)
{
    CEvent first(false, false), second(false, false);
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        second.Set();
    });
    EXPECT_EQ(WaitForAnyEvent({&first, &second}, 10000), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_FALSE(second.IsSet());
}

TEST(Event, WaitForAnyTimesOutAfterAboutItsTime)
{
    CEvent event(false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForAnyEvent({&event}, 30), WAIT_TIMEOUT);
    // Only the lower bound is checked, because a busy machine can delay the return by any amount.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Event, WaitForNoEventsFails)
{
    EXPECT_EQ(WaitForAnyEvent({}, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForAnyEvent(nullptr, 0, 0), WAIT_FAILED);
}

} // namespace
