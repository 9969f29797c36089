// The local store with 10,000 phonebook entries: loading them all, inserting
// 10,000 one by one, rewriting 1,000 and deleting 1,000, each write its own
// synced transaction. Every benchmark runs with the store on a tmpfs (/dev/shm)
// and on the disk (the folder in PIM_BENCH_DISK, else the current folder).
// Reported besides the mean: the median and the 95th percentile of one write.
#include "Platform/Jet/PimStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 10000;
constexpr int kChanges = 1000;

std::string location(int where)
{
    if (where == 0)
        return "/dev/shm";
    const char* disk = std::getenv("PIM_BENCH_DISK");
    return disk != nullptr ? disk : std::filesystem::current_path().string();
}

// A store of its own in a fresh folder, removed afterwards.
struct BenchStore {
    explicit BenchStore(int where)
    {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string, and it holds the real folder name only after the call.
        std::string pattern = location(where) + "/pim-bench-XXXXXX";
        folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        store.Open(folder + "/PIM.db");
    }
    ~BenchStore()
    {
        // The members are destroyed only after this body, so without the explicit close the
        // database would still be open while its folder is deleted.
        store.Close();
        // The overload taking an error code does not throw on a file system error, which would end
        // the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    CPimStore store;
};

// The record depends on n alone, so every run writes the same data. The added millions keep the
// numbers equally long: n = 1 gives +491711000001 and n = 10000 gives +491711010000.
PimPhonebookRecord entry(int n)
{
    PimPhonebookRecord r;
    r.mobile = "+49171" + std::to_string(1000000 + n);
    r.mobileType = 145;
    r.name = "Kontakt Müller " + std::to_string(n);
    r.home = "030" + std::to_string(2000000 + n);
    r.homeType = 129;
    r.office = "040" + std::to_string(3000000 + n);
    r.officeType = 129;
    r.email = "kontakt" + std::to_string(n) + "@example.org";
    r.memo = "Notiz zu Eintrag " + std::to_string(n);
    r.melodyFile = "Melodie.mmf";
    return r;
}

void fill(CPimStore& store, int count)
{
    for (int i = 1; i <= count; ++i)
        store.Add(entry(i));
}

// Times each write and reports the median and 95th percentile in microseconds.
class WriteTimes {
public:
    // The sample is taken whether or not the write succeeds. The clock is read before the vector
    // grows, so a reallocation never counts in a sample, though it does count in the library's
    // mean.
    template <class Fn>
    bool time(Fn&& write)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = static_cast<bool>(write());
        times_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        return ok;
    }
    void report(benchmark::State& state)
    {
        // Sorting loses the order of the writes, so this belongs after the loop. With 1,000
        // samples the median is element 500 and the percentile element 950; both indexes stay
        // below the size for any non-empty list.
        std::sort(times_.begin(), times_.end());
        if (times_.empty())
            return;
        state.counters["median_us"] = times_[times_.size() / 2];
        state.counters["p95_us"] = times_[times_.size() * 95 / 100];
    }

private:
    std::vector<double> times_;
};

void BM_Load10000(benchmark::State& state)
{
    BenchStore b(static_cast<int>(state.range(0)));
    fill(b.store, kEntries);
    std::vector<PimPhonebookRecord> rows;
    for (auto _ : state) {
        // The vector is reused between iterations, so the size check holds only if a load replaces
        // the earlier rows.
        if (!b.store.Load(rows) || rows.size() != kEntries)
            state.SkipWithError("load failed");
    }
    state.SetLabel(location(static_cast<int>(state.range(0))));
}

void BM_Insert10000(benchmark::State& state)
{
    BenchStore b(static_cast<int>(state.range(0)));
    WriteTimes times;
    int n = 0;
    for (auto _ : state) {
        // The record is built inside the timed call, so its string building counts as part of the
        // insert, unlike in the rewrite benchmark.
        if (!times.time([&] { return b.store.Add(entry(++n)); }))
            state.SkipWithError("insert failed");
    }
    times.report(state);
    state.SetLabel(location(static_cast<int>(state.range(0))));
}

void BM_Rewrite1000(benchmark::State& state)
{
    BenchStore b(static_cast<int>(state.range(0)));
    fill(b.store, kEntries);
    std::mt19937 rng(7);
    WriteTimes times;
    for (auto _ : state) {
        PimPhonebookRecord changed = entry(static_cast<int>(rng() % kEntries) + 1);
        // A second draw picks the row, so it usually receives another entry's content. Both draws
        // lie in 1 to 10,000, which relies on the fresh store numbering its rows from 1.
        changed.id = static_cast<long>(rng() % kEntries) + 1;
        changed.memo = "geändert";
        if (!times.time([&] { return b.store.Rewrite(changed); }))
            state.SkipWithError("rewrite failed");
    }
    times.report(state);
    state.SetLabel(location(static_cast<int>(state.range(0))));
}

void BM_Delete1000(benchmark::State& state)
{
    BenchStore b(static_cast<int>(state.range(0)));
    fill(b.store, kEntries);
    std::vector<long> ids(kEntries);
    for (int i = 0; i < kEntries; ++i)
        ids[i] = i + 1;
    // Shuffling distinct ids gives a scattered order in which no row is deleted twice; the fixed
    // seed repeats it for both locations.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
    size_t next = 0;
    WriteTimes times;
    for (auto _ : state) {
        const long id = ids[next++];
        if (!times.time([&] { return b.store.Delete(PimTable::Phonebook, id); }))
            state.SkipWithError("delete failed");
    }
    times.report(state);
    state.SetLabel(location(static_cast<int>(state.range(0))));
}

// Argument 0: the tmpfs; 1: the disk.
BENCHMARK(BM_Load10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert10000)->Arg(0)->Arg(1)->Iterations(kEntries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rewrite1000)->Arg(0)->Arg(1)->Iterations(kChanges)->Unit(benchmark::kMicrosecond);
// The fixed count keeps the deletes within the 10,000 prepared ids.
BENCHMARK(BM_Delete1000)->Arg(0)->Arg(1)->Iterations(kChanges)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
