// Adding n new PC phonebook entries to the collection, each taking the lowest
// free id, and giving ids to n new items against n listed ones. The local store
// behind takes every row without writing it, so the figures are the
// collection's own; the fitted complexity shows how an add grows with the list.
#include "PvData/Phonebook.h"
#include "PvData/PimStore.h"
#include "bench/TakingStore.h"
#include "Platform/Win/MessageBox.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench::TakingStore;

struct Environment {
    Environment()
    {
        SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        PvDataSetPimStore(&store);
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
    }
    ~Environment()
    {
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
        PvDataSetPimStore(nullptr);
    }
    static bool Add(int i)
    {
        auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
        e->SetName("Kontakt " + std::to_string(i));
        return CPvItem::Save(e);
    }
    TakingStore store;
};

void BM_AddNewPcEntries(benchmark::State& state)
{
    Environment env;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            if (!Environment::Add(i)) {
                state.SkipWithError("an add was refused");
                return;
            }
        }
    }
    if (CPhonebook::Instance().NewItemID(STORAGE_PC) != n + 1)
        state.SkipWithError("the ids are not 1 to n");
    state.SetComplexityN(n);
}

// One new id against a list of n entries with a gap at the front.
void BM_NewIdAgainstAList(benchmark::State& state)
{
    Environment env;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        Environment::Add(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(CPhonebook::Instance().NewItemID(STORAGE_PC));
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_AddNewPcEntries)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NewIdAgainstAList)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();
BENCHMARK_MAIN();
