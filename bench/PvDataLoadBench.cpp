// Loading 500 phone-memory phonebook entries and 200 messages into the data
// library's collections from the simulated handset, both directions paced at
// 115200 baud, through the whole stack (collections, phone library, transport,
// serial layer, pseudo-terminal).
//
// The floor is the wire time of every byte the phone sent during the load (the
// echo and the answer of each exchange; the request travels while it is
// echoed). An exchange ends on its final result, not on a silence, so no wait
// is added for one. The load's requests are replayed unpaced on a raw port
// afterwards to count those bytes exactly, and paced, read as they come, to
// time the handset's own delivery of them (the pseudo-terminal and the
// handset's scheduling included), which is what any reader could reach.
// Reported: seconds, the floor, their ratio, the ratio to the handset's own
// delivery, and the PC side's CPU time (every thread of the process but the
// handset's) as a share of the wall time; the same for the same reads through
// the phone library alone, for comparison.
//
// The handset's SMS stores hold 50 and 30 messages; a store of 200 is served
// here by a family of the benchmark's own, in the handset's reply format.
#include "PvData/LoadObserver.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Connection.h"
#include "VLMGSMAPI/Phonebook.h"
#include "tests/support/HandsetSerial.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "tools/handset/Handset.h"
#include "tools/handset/TerminalPort.h"

#include <benchmark/benchmark.h>

#include "VLMGSMAPI/StorageInfo.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <dirent.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 500;
constexpr int kMessages = 200;
constexpr unsigned kBaud = 115200;
constexpr double kBitsPerByte = 10.0;

std::set<long> ThreadIds()
{
    std::set<long> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.')
                ids.insert(std::stol(e->d_name));
        }
        closedir(dir);
    }
    return ids;
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU clock of another thread of this process, by its thread id.
clockid_t ThreadClock(long tid)
{
    return static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6u);
}

// A message store of 200 received messages in the handset's reply format.
class LargeSmsStore : public handset::CommandFamily {
public:
    std::optional<handset::Reply> answer(const handset::Request& r, handset::HandsetState&) override
    {
        using handset::replies::line;
        using handset::replies::ok;
        if (r.startsWith("AT+CPMS=")) {
            const std::string pair = std::to_string(kMessages) + "," + std::to_string(kMessages);
            return handset::Reply{line("+CPMS: " + pair + "," + pair + "," + pair), {}};
        }
        if (r.startsWith("AT+CMGF=") || r.startsWith("AT+CSDH="))
            return handset::Reply{ok(), {}};
        if (std::optional<std::string> n = r.argumentsAfter("AT+CMGR=")) {
            const int index = std::stoi(*n);
            const std::string body = "Nachricht " + std::to_string(index) + ": bis morgen um acht am Bahnhof, Gruss";
            return handset::Reply{line("+CMGR: \"REC READ\",\"+49170" + std::to_string(2000000 + index)
                                       + "\",\"\",\"24/05/17,09:30:15+08\",145,17,0,0,\"+491710760000\",145,"
                                       + std::to_string(body.size()) + "\r\n" + body),
                                  {}};
        }
        return std::nullopt;
    }
};

GSM_PB_ITEM EntryOf(int index)
{
    GSM_PB_ITEM e;
    e.name = "Kontakt " + std::to_string(index);
    e.mobile = "+49170" + std::to_string(1000000 + index);
    e.mobileType = 145;
    e.home = "030" + std::to_string(5000000 + index);
    e.homeType = 129;
    e.email = "kontakt" + std::to_string(index) + "@example.org";
    return e;
}

// The same requests replayed on a raw port, one after the other: the bytes of
// each answer and the time the whole replay took.
struct Replay {
    std::size_t bytes = 0;
    double seconds = 0;
};

Replay ReplayRequests(handset::Handset& phone, const std::vector<std::string>& requests)
{
    Replay replay;
    handset::TerminalPort port;
    if (!port.open(phone.devicePath()))
        return replay;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& request : requests) {
        port.write(request);
        std::string reply;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            reply += port.readOnce(std::chrono::milliseconds(100));
            const bool ended = reply.size() >= request.size() + 4
                && reply.compare(reply.size() - 2, 2, "\r\n") == 0
                && (reply.rfind("OK\r\n") == reply.size() - 4 || reply.find("ERROR", request.size()) != std::string::npos);
            if (ended)
                break;
        }
        replay.bytes += reply.size();
    }
    replay.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return replay;
}

// Runs `load` against a handset holding the entries and messages, paced, and
// reports its time against the floor and its CPU share.
void Measure(benchmark::State& state, const std::function<bool()>& load)
{
    test::TempDir dir;
    handset::Options options;
    options.folder = dir.path();
    const std::set<long> before = ThreadIds();
    handset::Handset phone(options);
    std::set<long> handsetThreads;
    for (long tid : ThreadIds()) {
        if (!before.count(tid))
            handsetThreads.insert(tid);
    }
    phone.addFamily(std::make_unique<LargeSmsStore>());
    test::HandsetSerial serial(phone, dir.path());
    VLMGSM_GlobalInit();
    CFunctionTarget parent([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    VLMGSM_SetPortNum(static_cast<BYTE>(serial.comNumber()));
    if (!VLMGSM_OpenPort(parent.GetSafeHwnd())
        || !test::pumpUntil([] { return VLMGSM_IsConnected(); }, std::chrono::seconds(10))) {
        state.SkipWithError("the handset's port did not open");
        return;
    }
    _CGSMBase::SetOnlineFlag(true);
    std::string model;
    VLMGSM_GetModelName(model);

    CGSMPhonebook pb;
    for (int i = 1; i <= kEntries; ++i) {
        const GSM_PB_ITEM e = EntryOf(i);
        pb.WriteItem(GSM_STORAGE_ME, i, &e, i == 1);
    }
    phone.setBaudRate(kBaud);

    double seconds = 0, cpu = 0;
    std::vector<std::string> requests;
    for (auto _ : state) {
        phone.clearRequests();
        double handsetCpu = 0;
        for (long tid : handsetThreads)
            handsetCpu -= CpuSeconds(ThreadClock(tid));
        const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = load();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (long tid : handsetThreads)
            handsetCpu += CpuSeconds(ThreadClock(tid));
        cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu - handsetCpu;
        state.SetIterationTime(seconds);
        if (!loaded) {
            state.SkipWithError("the load did not read everything");
            break;
        }
        requests = phone.requests();
    }

    CPhonebook::Instance().ClearPhoneData();
    CSMS::Instance().ClearPhoneData();
    _CGSMBase::SetOnlineFlag(false);
    VLMGSM_ClosePort();
    VLMGSM_GlobalClean();
    // The handset's own paced delivery of the same answers, read as they come.
    const Replay paced = ReplayRequests(phone, requests);
    phone.setBaudRate(0);
    const Replay unpaced = ReplayRequests(phone, requests);
    const double floorSeconds = static_cast<double>(unpaced.bytes) * kBitsPerByte / kBaud;
    state.counters["exchanges"] = static_cast<double>(requests.size());
    state.counters["seconds"] = seconds;
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio"] = floorSeconds > 0 ? seconds / floorSeconds : 0;
    state.counters["handset_s"] = paced.seconds;
    state.counters["ratio_to_handset"] = paced.seconds > 0 ? seconds / paced.seconds : 0;
    state.counters["pc_cpu_share"] = seconds > 0 ? cpu / seconds : 0;
}

// The collections' loads of the phone memory.
void LoadPhonebookAndMessages(benchmark::State& state)
{
    Measure(state, [] {
        CQuietLoad quiet;
        return CPhonebook::Instance().Load(STORAGE_PHONE, quiet) && CSMS::Instance().Load(STORAGE_PHONE, quiet)
            && CPhonebook::Instance().GetItemCount(STORAGE_PHONE) == kEntries
            && CSMS::Instance().GetItemCount(STORAGE_PHONE) == kMessages;
    });
}

// The same exchanges through the phone library alone, for comparison: what
// the lower layers take without the collections.
void SameReadsThroughThePhoneLibrary(benchmark::State& state)
{
    Measure(state, [] {
        STORAGE_INFO counts{0, 0};
        GSM_PB_RESTRICTION limits{};
        VLMGSM_GetPboStorageInfo(GSM_STORAGE_ME, counts, true);
        VLMGSM_GetPbRestriction(GSM_STORAGE_ME, limits);
        CGSMPhonebook pb;
        for (int i = 1; i <= kEntries; ++i) {
            GSM_PB_ITEM item;
            pb.ReadItem(GSM_STORAGE_ME, i, &item, false);
        }
        VLMGSM_GetSmsStorageInfo(GSM_STORAGE_ME, counts, true);
        CGSMSMS sms;
        sms.SetMsgFormat(1);
        sms.ShowDetailHeaderInfo(true);
        for (int i = 1; i <= kMessages; ++i) {
            GSM_SMS_ITEM item;
            sms.ReadItem(GSM_STORAGE_ME, i, &item, false);
        }
        return true;
    });
}

BENCHMARK(LoadPhonebookAndMessages)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(SameReadsThroughThePhoneLibrary)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
