/*
 * Polls the condition while dispatching queued events. The condition is tested before the clock,
 * so one that already holds succeeds even with a zero limit.
 */
#include "tests/support/Pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

namespace test {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(std::chrono::milliseconds span)
{
    // A condition that stays false turns the time limit into the waiting time.
    pumpUntil([] { return false; }, span);
}

} // namespace test
