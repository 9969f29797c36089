// The local store the collections use.
#include "PvData/PimStore.h"

#include <atomic>

namespace {

std::atomic<IPimStore*> g_store{nullptr};

} // namespace

IPimStore::~IPimStore() = default;

void PvDataSetPimStore(IPimStore* store)
{
    g_store = store;
}

IPimStore* PvDataGetPimStore()
{
    return g_store;
}
