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

} // namespace cache
