#pragma once
// Runs the calling thread's event loop until a condition holds or the time is up,
// for tests that wait on posted messages and timers.
#include <chrono>
#include <functional>

namespace test {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
void pumpFor(std::chrono::milliseconds span);

} // namespace test
