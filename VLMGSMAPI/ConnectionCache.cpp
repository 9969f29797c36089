// The list of cache items and the clear.
#include "VLMGSMAPI/ConnectionCache.h"

#include <vector>

namespace cache {
namespace {

uint64_t g_generation = 0;

std::vector<ItemBase*>& Items()
{
    static std::vector<ItemBase*> items;
    return items;
}

} // namespace

std::mutex& Mutex()
{
    static std::mutex mutex;
    return mutex;
}

uint64_t Generation()
{
    return g_generation;
}

ItemBase::ItemBase()
{
    std::lock_guard<std::mutex> lock(Mutex());
    Items().push_back(this);
}

void Clear()
{
    std::lock_guard<std::mutex> lock(Mutex());
    ++g_generation;
    for (ItemBase* item : Items())
        item->Invalidate();
}

Item<ORG_STORAGE_INFO>& ScheduleCounts()
{
    static Item<ORG_STORAGE_INFO> item;
    return item;
}

Item<ORG_STORAGE_INFO>& AnniversaryCounts()
{
    static Item<ORG_STORAGE_INFO> item;
    return item;
}

Item<RVC_STORAGE_INFO>& ReservedCallCounts()
{
    static Item<RVC_STORAGE_INFO> item;
    return item;
}

Item<ORG_STORAGE_INFO>& ToDoCounts()
{
    static Item<ORG_STORAGE_INFO> item;
    return item;
}

Item<CALL_STORAGE_INFO>& CallCounts()
{
    static Item<CALL_STORAGE_INFO> item;
    return item;
}

Item<CALL_TIME>& CallTime()
{
    static Item<CALL_TIME> item;
    return item;
}

} // namespace cache
