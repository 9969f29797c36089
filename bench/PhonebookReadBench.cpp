// Reading a full 250-entry SIM phonebook slot by slot from the simulated handset,
// both directions paced at 115200 baud, through the whole stack (phonebook
// command, command base, transport, serial layer, pseudo-terminal).
//
// The floor of one slot is the wire time of the phone's side alone, the echo and
// the answer (the request travels at the same time as its echo). Reported: the seconds for the 250
// slots, the floor and their ratio, and the ratio to the same 250 reads made raw
// on the handset's device (the handset's own paced delivery, measured first).
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Connection.h"
#include "VLMGSMAPI/Phonebook.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "tools/handset/Handset.h"
#include "tools/handset/TerminalPort.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = 250;
constexpr unsigned kBaud = 115200;
constexpr double kBitsPerByte = 10.0;

GSM_PB_ITEM EntryOf(int index)
{
    GSM_PB_ITEM e;
    e.mobile = "+49170" + std::to_string(1000000 + index);
    e.mobileType = 145;
    e.name = "Kontakt " + std::to_string(index);
    return e;
}

// The bytes the phone sends for one slot: the echo of the request and the answer.
double WireBytes(int index, const GSM_PB_ITEM& e)
{
    const std::string request = "AT+CPBR=" + std::to_string(index) + "\r\n";
    const std::string answer = "\r\n+CPBR: " + std::to_string(index) + ",\"" + e.mobile + "\","
        + std::to_string(e.mobileType) + ",\"" + e.name + "\"\r\n\r\nOK\r\n";
    return static_cast<double>(request.size() + answer.size());
}

// The seconds of the 250 reads made raw, for the library's run that follows.
double g_rawSeconds = 0;

void ReadSimPhonebook(benchmark::State& state, bool raw)
{
    test::TempDir dir;
    handset::Options options;
    options.folder = dir.path();
    handset::Handset phone(options);
    test::HandsetSerial serial(phone, dir.path());
    VLMGSM_GlobalInit();
    CFunctionTarget parent([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    VLMGSM_SetPortNum(static_cast<BYTE>(serial.comNumber()));
    if (!VLMGSM_OpenPort(parent.GetSafeHwnd()) || !test::pumpUntil([] { return VLMGSM_IsConnected(); }, std::chrono::seconds(10))) {
        state.SkipWithError("the handset's port did not open");
        return;
    }
    _CGSMBase::SetOnlineFlag(true);

    CGSMPhonebook pb;
    double floorSeconds = 0;
    for (int i = 1; i <= kSlots; ++i) {
        const GSM_PB_ITEM e = EntryOf(i);
        pb.WriteItem(GSM_STORAGE_SM, i, &e, i == 1);
        floorSeconds += WireBytes(i, e) * kBitsPerByte / kBaud;
    }
    phone.setBaudRate(kBaud);

    double seconds = 0;
    if (raw) {
        // The same reads written and read on the device without the library.
        VLMGSM_ClosePort();
        handset::TerminalPort port;
        if (!port.open(phone.devicePath())) {
            state.SkipWithError("the handset's device does not open");
            return;
        }
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            port.write("AT+CPBS=\"SM\"\r\n");
            port.readUntil("OK\r\n", std::chrono::seconds(10));
            for (int i = 1; i <= kSlots; ++i) {
                port.write("AT+CPBR=" + std::to_string(i) + "\r\n");
                port.readUntil("OK\r\n", std::chrono::seconds(10));
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
        }
        g_rawSeconds = seconds;
        state.counters["seconds"] = seconds;
        state.counters["floor_s"] = floorSeconds;
        state.counters["ratio"] = seconds / floorSeconds;
        _CGSMBase::SetOnlineFlag(false);
        VLMGSM_GlobalClean();
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pb.SelectStorage(GSM_STORAGE_SM);
        for (int i = 1; i <= kSlots; ++i) {
            GSM_PB_ITEM item;
            pb.ReadItem(GSM_STORAGE_SM, i, &item, false);
            benchmark::DoNotOptimize(item);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    // The store selection is one exchange more than the floor counts; it stays in
    // the measured time against the goal.
    state.counters["seconds"] = seconds;
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio"] = seconds / floorSeconds;
    if (g_rawSeconds > 0)
        state.counters["ratio_to_handset"] = seconds / g_rawSeconds;

    _CGSMBase::SetOnlineFlag(false);
    VLMGSM_ClosePort();
    VLMGSM_GlobalClean();
}

void ReadSimPhonebookRaw(benchmark::State& state) { ReadSimPhonebook(state, true); }
void ReadSimPhonebookLibrary(benchmark::State& state) { ReadSimPhonebook(state, false); }

BENCHMARK(ReadSimPhonebookRaw)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSimPhonebookLibrary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
