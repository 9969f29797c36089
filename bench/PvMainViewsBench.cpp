// The phonebook view over 10,000 PC entries: a fill, a sort by each column
// type, a refill after a reload, and 1,000 selected entries deleted while the
// longest gap between two turns of the event loop is measured. The PC store
// is an in-memory one, so the figures are the view's and the collection's.
#include "PvMain/PhoneBookView.h"

#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Platform/Win/Settings.h"
#include "PvData/Document.h"
#include "PvData/PimStore.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int kEntries = 10000;

// Only the phonebook has rows here. Deletions are kept as a set of ids that the next Load leaves
// out, so a reload sees their effect although no row is stored anywhere.
class MemoryStore : public IPimStore {
public:
    PimRowResult Load(PVDATATYPE kind, const std::function<void(std::unique_ptr<CPvItem>)>& row) override
    {
        if (kind != PVDATA_PHONEBOOK)
            return PimRowResult::Done;
        for (int i = 1; i <= kEntries; ++i) {
            if (deleted.count(i))
                continue;
            auto e = std::make_unique<CPhonebookItem>(STORAGE_PC, i);
            // 7919 shares no factor with 10,000, so the names are all different and come out of
            // order: id 1 gives "Name 7919", id 2 gives "Name 5838".
            e->SetName("Name " + std::to_string((i * 7919) % kEntries));
            // The remainder stays below 9,000,000, so the last part always has seven digits: id 86
            // gives 9006694, which wraps to 6694 and ends as 1006694. The largest product, about
            // 1.05 billion, still fits a 32-bit int.
            e->SetPhone("+49170" + std::to_string(1000000 + (i * 104729) % 9000000), -1);
            e->SetMemo("Memo\n" + std::to_string(i));
            row(std::move(e));
        }
        return PimRowResult::Done;
    }
    PimRowResult Add(const CPvItem&) override { return PimRowResult::Done; }
    PimRowResult Rewrite(const CPvItem&) override { return PimRowResult::Done; }
    PimRowResult Delete(PVDATATYPE, long id) override
    {
        deleted[id] = true;
        return PimRowResult::Done;
    }
    std::map<long, bool> deleted;
};

// Lets a load run with nobody at the screen: it is never cancelled, and a password request is
// declined.
class Quiet : public CLoadObserver {
public:
    bool IsCancelled() override { return false; }
    void Report(const ReloadProgress&) override {}
    bool AskPassword(std::string&) override { return false; }
};

struct Setup {
    Setup()
    {
        SetCurrentResourceLibrary(CResourceLibrary::Load(PVRES_PATH));
        CSettings::Instance().Reload((dir.path() / "bench.conf").string());
        // Every message box is answered yes at once, so a question cannot hold up a timed run.
        SetMessageBoxHandler([](HWND, const std::string&, const std::string&, UINT) { return IDYES; });
        // The store is handed over by address, so this object has to outlive every load and
        // delete.
        PvDataSetPimStore(&store);
        CPhonebook::Instance().Load(STORAGE_PC, observer);
    }
    test::TempDir dir{true};
    MemoryStore store;
    Quiet observer;
    // Declared last, so it is destroyed first, while the store and the folder still exist.
    CPvDoc doc;
};

// Built on the first call and then shared, so ids deleted in one benchmark stay deleted for later
// loads until the set is cleared.
Setup& Env()
{
    static Setup setup;
    return setup;
}

void BM_FillTenThousand(benchmark::State& state)
{
    Env();
    CPhoneBookView view;
    view.resize(900, 500);
    view.show();
    for (auto _ : state) {
        view.SetCurrentKind(0);
        QApplication::processEvents();   // the visible rows ask for their texts
    }
}
BENCHMARK(BM_FillTenThousand)->Unit(benchmark::kMillisecond);

void BM_SortByColumnType(benchmark::State& state)
{
    Env();
    CPhoneBookView view;
    view.SetCurrentKind(0);
    const int column = static_cast<int>(state.range(0));   // 0 storage, 1 number, 2 text
    bool ascending = true;
    for (auto _ : state) {
        view.SortByColumn(column, ascending);
        // Turning the direction round keeps the next pass from asking for the order the rows
        // already have.
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByColumnType)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RefillAfterReload(benchmark::State& state)
{
    Env();
    CPhoneBookView view;
    view.SetCurrentKind(0);
    for (auto _ : state) {
        state.PauseTiming();
        // Loading is kept off the clock; only the view's own refill is timed.
        CPhonebook::Instance().Load(STORAGE_PC, Env().observer);
        state.ResumeTiming();
        view.OnUpdate();
    }
}
BENCHMARK(BM_RefillAfterReload)->Unit(benchmark::kMillisecond);

// The longest gap between event-loop turns while 1,000 selected entries go.
void BM_DeleteThousandSelected(benchmark::State& state)
{
    Env();
    for (auto _ : state) {
        state.PauseTiming();
        // Brings back entries an earlier run deleted, so each run starts from the full 10,000.
        Env().store.deleted.clear();
        CPhonebook::Instance().Load(STORAGE_PC, Env().observer);
        CPhoneBookView view;
        view.SetCurrentKind(0);
        // Rows 0 to 999 inclusive make 1,000; the Rows flag widens column 0 to whole rows.
        view.selectionModel()->select(
            QItemSelection(view.model()->index(0, 0), view.model()->index(999, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer tick;
        // A tick needs a turn of the event loop, so the spacing of ticks shows how long the loop
        // was held. Ticks at 3, 5 and 12 ms give gaps of 3, 2 and 7, and 7 is kept.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        tick.start(0);
        clock.start();
        state.ResumeTiming();
        view.OnDeleteSelected();
        state.PauseTiming();
        tick.stop();
        state.counters["longest_gap_ms"] = static_cast<double>(longest);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteThousandSelected)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
