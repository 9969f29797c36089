// The main of the benchmarks that drive the phone library: an application object
// on the main thread, so that the connection window's posts and timers run (a
// QApplication for the benchmarks of windows, built with QUILLON_BENCH_GUI).
#ifdef QUILLON_BENCH_GUI
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
