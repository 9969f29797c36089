// The longest time the GUI thread does not come back to its event loop while
// the program works with the phone: during a full reload of 500 phone-memory
// contacts (with the rest of the sample) and during a connect (the cable
// plugged in until the program is online). The goal is under 50 ms for both.
//
// A timer on the GUI thread ticks every 2 ms; the longest gap between two
// ticks is the longest stall (a gap of 2 ms is no stall at all). The whole
// program runs as main() runs it, against the simulated handset on a
// pseudo-terminal in a home of its own.
//
//   build/bin/GuiStallBench
#include "Palvio/tests/ProgramSession.h"

#include "Platform/Win/Settings.h"
#include "PvData/CallRecords.h"
#include "PvData/Phonebook.h"
#include "PvMain/AppSettings.h"
#include "PvMain/ReloadDlg.h"
#include "tests/support/Pump.h"
#include "tools/sample-data/SampleData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

namespace {

constexpr int kContacts = 500;
constexpr int kTickMs = 2;
constexpr UINT kReloadAll = 40961;
constexpr std::chrono::seconds kLong{120};

// Ticks on the GUI thread and keeps the longest gap between two ticks.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // The longest gap in milliseconds, the time since the last tick included.
    double stop()
    {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return static_cast<double>(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

bool NoModalOpen()
{
    return QApplication::activeModalWidget() == nullptr;
}

bool PhonebookLoaded()
{
    return CPhonebook::Instance().GetLoadState(STORAGE_PHONE) == LOADSTATE_LOADED
        && CCallRecords::Instance().GetLoadState(STORAGE_PHONE) == LOADSTATE_LOADED;
}

// A session with 500 contacts in the phone memory beside the rest of the sample.
std::unique_ptr<test::ProgramSession> LargeSession(benchmark::State& state)
{
    auto session = std::make_unique<test::ProgramSession>(true);
    if (const std::string failure = sample::SeedManyContacts(session->phone().devicePath(), kContacts); !failure.empty()) {
        state.SkipWithError(("the handset did not take the contacts: " + failure).c_str());
        return nullptr;
    }
    return session;
}

void BM_GuiStallDuringFullReload(benchmark::State& state)
{
    std::unique_ptr<test::ProgramSession> session = LargeSession(state);
    if (!session)
        return;
    double worst = 0;
    const int code = session->Run([&](IFrameHost& frame, QWidget&, HWND hwnd) {
        if (!test::pumpUntil([&] { return frame.IsOnline() && PhonebookLoaded() && NoModalOpen(); }, kLong)) {
            state.SkipWithError("the program did not come online and load");
            return;
        }
        StallMeter meter;
        for (auto _ : state) {
            bool opened = false;
            test::WhenModalOpens<CReloadDlg>([&](CReloadDlg*) { opened = true; });
            const auto start = std::chrono::steady_clock::now();
            meter.start();
            PostMessage(hwnd, WM_COMMAND, kReloadAll, 0);
            const bool done = test::pumpUntil([&] { return opened && NoModalOpen() && PhonebookLoaded(); }, kLong);
            const double stall = meter.stop();
            if (!done) {
                state.SkipWithError("the reload did not end");
                return;
            }
            worst = std::max(worst, stall);
            state.SetIterationTime(stall / 1000);
            state.counters["reload_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    });
    if (code == -1)
        state.SkipWithError("the program makes no main frame in this build");
    state.counters["longest_stall_ms"] = worst;
    state.counters["contacts"] = CPhonebook::Instance().GetItemCount(STORAGE_PHONE);
}
BENCHMARK(BM_GuiStallDuringFullReload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GuiStallDuringConnect(benchmark::State& state)
{
    test::ProgramSession session(true);
    // The connect alone: no automatic reload behind it.
    CSettings::Instance().SetInt(appsettings::kUserSection, appsettings::kAutoLoad, 0);
    double worst = 0;
    const int code = session.Run([&](IFrameHost& frame, QWidget&, HWND) {
        if (!test::pumpUntil([&] { return frame.IsOnline() && NoModalOpen(); }, kLong)) {
            state.SkipWithError("the program did not come online");
            return;
        }
        StallMeter meter;
        for (auto _ : state) {
            session.phone().hangUp();
            if (!test::pumpUntil([&] { return !frame.IsOnline() && NoModalOpen(); }, kLong)) {
                state.SkipWithError("the program did not go offline");
                return;
            }
            meter.start();
            session.phone().plugIn();
            const bool online = test::pumpUntil([&] { return frame.IsOnline(); }, kLong);
            // The phone's information and the first poll come right behind.
            test::pumpFor(std::chrono::milliseconds(200));
            const double stall = meter.stop();
            if (!online) {
                state.SkipWithError("the program did not come online again");
                return;
            }
            worst = std::max(worst, stall);
            state.SetIterationTime(stall / 1000);
        }
    });
    if (code == -1)
        state.SkipWithError("the program makes no main frame in this build");
    state.counters["longest_stall_ms"] = worst;
}
BENCHMARK(BM_GuiStallDuringConnect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
