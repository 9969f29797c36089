// The CSV export and import of 10,000 phonebook entries (German, Russian and
// Chinese names, every number, e-mail and memo) through a file in /dev/shm.
// The import reads, parses and hands every row to the phonebook; the local
// store behind it takes each row without writing it, so those figures are the
// import's own. BM_ImportPhonebookIntoStore does the same into the real store
// (PIM.db in /dev/shm, one synced transaction per row, as a user's import).
#include "PvImportExport/IEController.h"

#include "PvData/Document.h"
#include "PvData/LocalStore.h"
#include "PvData/Phonebook.h"
#include "PvData/PimStore.h"
#include "bench/TakingStore.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Paths.h"
#include "Platform/Win/ResourceLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kEntries = 10000;

using bench::TakingStore;

// The settings the document reads and writes go to a folder of the run's own.
struct OwnSettings {
    OwnSettings()
    {
        folder = "/dev/shm/quillon-ie-bench-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~OwnSettings() { std::filesystem::remove_all(folder); }
    std::string folder;
};

struct Environment {
    Environment()
    {
        controller.SetDocument(&doc);
        SetCurrentResourceLibrary(CResourceLibrary::Load(winpath::InstallDir() + "/PvRes.so"));
        SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        PvDataSetPimStore(&store);
        path = settings.folder + "/book.csv";
    }
    ~Environment()
    {
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
        PvDataSetPimStore(nullptr);
    }

    // The entries in the phonebook, the controller set to their file.
    void Fill()
    {
        controller.SetCategoryInfo(0);
        controller.SetPathInfo(path);
        static const char* const names[] = {"Jürgen Groß", "Александр Пушкин", "王小明", "Anna \"Nan\" Berg"};
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
        for (int i = 0; i < kEntries; ++i) {
            auto e = std::make_unique<CPhonebookItem>(STORAGE_PC);
            e->SetName(std::string(names[i % 4]) + " " + std::to_string(i));
            e->SetPhone("+4917" + std::to_string(10000000 + i), -1);
            e->SetHome("040" + std::to_string(i), -1);
            e->SetOffice("030" + std::to_string(i), -1);
            e->SetEmail("person" + std::to_string(i) + "@example.org");
            e->SetMemo("Grüße, Привет, 你好\nline two");
            CPvItem::Save(e);
        }
    }

    void Import()
    {
        controller.GetCSV().CSVImport();
        controller.GetCSV().SaveImportedData();
    }
    static void CheckImported(benchmark::State& state)
    {
        if (CPhonebook::Instance().GetItemCount(STORAGE_PC) != kEntries)
            state.SkipWithError("not every entry was imported");
    }

    OwnSettings settings;
    CPvDoc doc;
    TakingStore store;
    std::string path;
    CIEController controller;
};

void BM_ExportPhonebook(benchmark::State& state)
{
    Environment env;
    env.Fill();
    for (auto _ : state)
        env.controller.CSVExport();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(env.path));
}

void BM_ImportPhonebook(benchmark::State& state)
{
    Environment env;
    env.Fill();
    env.controller.CSVExport();
    for (auto _ : state) {
        state.PauseTiming();
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
        state.ResumeTiming();
        env.Import();
    }
    env.CheckImported(state);
}

void BM_ImportPhonebookIntoStore(benchmark::State& state)
{
    Environment env;
    env.Fill();
    env.controller.CSVExport();
    const std::string db = env.path + ".PIM.db";
    for (auto _ : state) {
        state.PauseTiming();
        CPhonebook::Instance().RemoveAllItems(STORAGE_ALL);
        std::filesystem::remove(db);
        CPvLocalStore store;
        store.Open(db);
        PvDataSetPimStore(&store);
        state.ResumeTiming();
        env.Import();
        state.PauseTiming();
        PvDataSetPimStore(&env.store);
        state.ResumeTiming();
    }
    env.CheckImported(state);
}

} // namespace

BENCHMARK(BM_ExportPhonebook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPhonebook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPhonebookIntoStore)->Unit(benchmark::kMillisecond)->Iterations(1);
