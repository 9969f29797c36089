// Exchanges of a 10-byte request and a 40-byte reply (echo included) against the
// simulated handset over a pseudo-terminal, paced at 115200 baud and unpaced.
//
// The floor of one paced exchange is the wire time of its 50 bytes alone: the
// transport hands each piece on as it is read. Reported: the median exchange,
// the transport's own time beyond the wire time, the ratio to the wire time and
// the ratio to the handset's own paced delivery read raw (goal: 1.05 or less).
#include "PvComm/PvComm.h"
#include "PvComm/TransportTesting.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/TempDir.h"
#include "tools/handset/Handset.h"
#include "tools/handset/TerminalPort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr const char* kRequest = "AT+CGMM  \r";                  // 10 bytes, echoed
constexpr const char* kModel = "VELMORA VRN-A100 XYZ";            // reply: echo 10 + 2 + 20 + 8 = 40 bytes
constexpr unsigned kBaud = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr double kRequestBytes = 10.0;
constexpr double kReplyBytes = 40.0;
// The median of the raw paced delivery, measured first.
double g_rawMedianMs = 0;

void RunExchanges(benchmark::State& state, unsigned baud)
{
    static CTCPattern ok("OK\r\n", true);
    static bool registered = false;
    if (!registered) {
        CCommParam::AddStaticTCPattern(ok);
        registered = true;
    }
    test::TempDir dir;
    handset::Options options;
    options.folder = dir.path();
    options.model = kModel;
    handset::Handset phone(options);
    phone.setBaudRate(baud);
    test::HandsetSerial lines(phone, dir.path());
    COMM_GlobalInit();
    COMM_SetPortNum(static_cast<BYTE>(lines.comNumber()));
    if (!COMM_PortOpen(false)) {
        state.SkipWithError("the handset's port does not open");
        return;
    }
    // The line comes up with the reader's first report.
    while (pvcomm_testing::LinkDown())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<double> times;
    times.reserve(1000);
    CCommParam param(kRequest);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const DWORD result = COMM_Communicate(param, 10000);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1000.0);
        if (result != COMM_OK || param.responseLen != kReplyBytes) {
            state.SkipWithError(("an exchange failed: " + std::to_string(result) + " " + std::to_string(param.responseLen) + " " + param.response).c_str());
            break;
        }
        times.push_back(took.count());
    }
    COMM_PortClose();
    COMM_GlobalClean();
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["per_second"] = 1000.0 / median;
    if (baud != 0) {
        const double wireMs = (kRequestBytes + kReplyBytes) * kBitsPerByte * 1000.0 / baud;
        state.counters["wire_ms"] = wireMs;
        state.counters["beyond_floor_ms"] = median - wireMs;
        state.counters["ratio_to_wire"] = median / wireMs;
        if (g_rawMedianMs > 0)
            state.counters["ratio_to_handset"] = median / g_rawMedianMs;
    }
}

// The handset alone, read raw until "OK\r\n" without the transport: how long its
// paced delivery itself takes on this machine, against which the transport's
// own time is judged.
void BM_HandsetPacedRaw(benchmark::State& state)
{
    test::TempDir dir;
    handset::Options options;
    options.folder = dir.path();
    options.model = kModel;
    handset::Handset phone(options);
    phone.setBaudRate(kBaud);
    handset::TerminalPort port;
    if (!port.open(phone.devicePath())) {
        state.SkipWithError("the handset's port does not open");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        port.write(kRequest);
        const std::string reply = port.readUntil("OK\r\n", std::chrono::seconds(10));
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1000.0);
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    g_rawMedianMs = times[times.size() / 2];
    state.counters["median_ms"] = g_rawMedianMs;
}

void BM_ExchangePaced115200(benchmark::State& state) { RunExchanges(state, kBaud); }
void BM_ExchangeUnpaced(benchmark::State& state) { RunExchanges(state, 0); }

BENCHMARK(BM_HandsetPacedRaw)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangePaced115200)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeUnpaced)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
