// The local store the collections use.
#include "PvData/PimStore.h"

#include <atomic>

namespace {

// Holds the one store pointer the collections share, atomic so that threads can set and read it
// without a lock, and gives the optional preset message operations defaults that answer Failed for
// stores without such a table.
std::atomic<IPimStore*> g_store{nullptr};

} // namespace

IPimStore::~IPimStore() = default;

PimRowResult IPimStore::LoadPresetMsgs(const std::function<void(std::unique_ptr<CPresetMsgItem>)>&)
{
    return PimRowResult::Failed;
}

PimRowResult IPimStore::AddPresetMsg(const CPresetMsgItem&)
{
    return PimRowResult::Failed;
}

PimRowResult IPimStore::RewritePresetMsg(const CPresetMsgItem&)
{
    return PimRowResult::Failed;
}

PimRowResult IPimStore::DeletePresetMsg(long)
{
    return PimRowResult::Failed;
}

std::string IPimStore::LastFailure() const
{
    return {};
}

void PvDataSetPimStore(IPimStore* store)
{
    g_store = store;
}

IPimStore* PvDataGetPimStore()
{
    return g_store;
}
