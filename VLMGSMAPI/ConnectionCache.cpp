// The list of cache items and the clear.
#include "VLMGSMAPI/ConnectionCache.h"

#include "VLMGSMAPI/Phonebook.h"

#include <vector>

namespace cache {
namespace {

// Read and written only with Mutex() held.
uint64_t g_generation = 0;

// A function-local static is built on first use, so items constructed during static initialisation
// find a ready list.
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

// Takes no lock itself: Item::Get calls it with the guard held, and std::mutex is not recursive.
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
    // Raised under the same lock as the invalidation: a query that noted 4 before the clear finds
    // 5 after it, so its answer is returned but not cached.
    ++g_generation;
    for (ItemBase* item : Items())
        item->Invalidate();
}

namespace {

// Construction alone enrols each item for Clear().
Item<STORAGE_INFO> g_phonebookMe;
Item<STORAGE_INFO> g_phonebookOther;
Item<STORAGE_INFO> g_smsMe;
Item<STORAGE_INFO> g_smsOther;
Item<ORG_STORAGE_INFO> g_scheduleCounts;
Item<ORG_STORAGE_INFO> g_anniversaryCounts;
Item<RVC_STORAGE_INFO> g_reservedCallCounts;
Item<ORG_STORAGE_INFO> g_toDoCounts;
Item<CALL_STORAGE_INFO> g_callCounts;
Item<CALL_TIME> g_callTime;

} // namespace

Item<STORAGE_INFO>& PhonebookCounts(GSM_STORAGE storage)
{
    return storage == GSM_STORAGE_ME ? g_phonebookMe : g_phonebookOther;
}

Item<STORAGE_INFO>& SmsCounts(GSM_STORAGE storage)
{
    return storage == GSM_STORAGE_ME ? g_smsMe : g_smsOther;
}

// References are handed out unlocked; Get, Adjust and Peek take the guard themselves, so call them
// without holding it.
Item<ORG_STORAGE_INFO>& ScheduleCounts() { return g_scheduleCounts; }
Item<ORG_STORAGE_INFO>& AnniversaryCounts() { return g_anniversaryCounts; }
Item<RVC_STORAGE_INFO>& ReservedCallCounts() { return g_reservedCallCounts; }
Item<ORG_STORAGE_INFO>& ToDoCounts() { return g_toDoCounts; }
Item<CALL_STORAGE_INFO>& CallCounts() { return g_callCounts; }
Item<CALL_TIME>& CallTime() { return g_callTime; }

} // namespace cache
