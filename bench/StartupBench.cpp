// The program's start-up: from the call of RunQuillon (what main() does once
// the application object stands: names, message box, language library,
// single-instance lock, document, main frame, caption) to the first paint of
// the main window, with an empty PC store and the handset idle on its port.
// The goal is under 300 ms. Each iteration is a whole start and close in a
// home of its own; the time is the start alone.
//
//   build/bin/StartupBench [--benchmark_repetitions=N]
#include "Palvio/tests/ProgramSession.h"

#include "tests/support/Pump.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Notes the first paint of a window or any widget inside it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) : window_(&window) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    bool painted() const { return painted_; }
    Clock::time_point at() const { return at_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted_ && event->type() == QEvent::Paint && window_) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == window_ || window_->isAncestorOf(widget))) {
                painted_ = true;
                at_ = Clock::now();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool painted_ = false;
    Clock::time_point at_;
};

void BM_StartupToFirstPaint(benchmark::State& state)
{
    double slowest = 0;
    double first = -1;
    for (auto _ : state) {
        test::ProgramSession session(false);
        std::unique_ptr<FirstPaint> paint;
        session.beforeShow = [&](QWidget& window) { paint = std::make_unique<FirstPaint>(window); };
        bool painted = false;
        const Clock::time_point start = Clock::now();
        Clock::time_point paintedAt;
        const int code = session.Run([&](IFrameHost& frame, QWidget&, HWND) {
            painted = test::pumpUntil([&] { return paint && paint->painted(); }, std::chrono::seconds(10));
            if (painted)
                paintedAt = paint->at();
            frame.CloseFrame();
        });
        paint.reset();
        if (code == -1) {
            state.SkipWithError("the program makes no main frame in this build");
            return;
        }
        if (!painted) {
            state.SkipWithError("the main window was never painted");
            return;
        }
        const double seconds = std::chrono::duration<double>(paintedAt - start).count();
        slowest = std::max(slowest, seconds);
        if (first < 0)
            first = seconds;   // the process's first start: fonts, images and styles loaded once
        state.SetIterationTime(seconds);
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
