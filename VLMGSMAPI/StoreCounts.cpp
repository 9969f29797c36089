// The storage getters of the phonebook and SMS stores and the moves of their
// used counts.
#include "VLMGSMAPI/StoreCounts.h"

#include "VLMGSMAPI/ConnectionCache.h"
#include "VLMGSMAPI/Sms.h"


namespace storecounts {

void AdjustPhonebookUsed(GSM_STORAGE storage, int delta)
{
    // The member pointers tell MoveUsed which field takes the delta and which one bounds it; the
    // total itself is passed as the limit.
    cache::MoveUsed(cache::PhonebookCounts(storage), &STORAGE_INFO::used, &STORAGE_INFO::total, delta);
}

void AdjustSmsUsed(GSM_STORAGE storage, int delta)
{
    cache::MoveUsed(cache::SmsCounts(storage), &STORAGE_INFO::used, &STORAGE_INFO::total, delta);
}

} // namespace storecounts

void __IncPboUsedCount(GSM_STORAGE storage)
{
    storecounts::AdjustPhonebookUsed(storage, 1);
}

namespace {

// Both getters below pass this as their failure filler, so the caller gets 0 of 0 instead of
// whatever info held before.
void NoCounts(STORAGE_INFO& info)
{
    info = STORAGE_INFO{0, 0};
}

} // namespace

bool VLMGSM_GetPboStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh)
{
    return cache::PhonebookCounts(storage).Get(info, refresh, [storage](STORAGE_INFO& value) {
        // The counts go into locals first: if the command throws, value is not half written and
        // the return of true is not reached.
        unsigned int used = 0, total = 0;
        CGSMPhonebook().GetStorageInfo(storage, &used, &total);
        value = STORAGE_INFO{used, total};
        return true;
    }, NoCounts);
}

bool VLMGSM_GetSmsStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh)
{
    return cache::SmsCounts(storage).Get(info, refresh, [storage](STORAGE_INFO& value) {
        unsigned int used = 0, total = 0;
        // Same pattern as the phonebook query, with the SMS command and the SMS entry for this
        // storage.
        CGSMSMS().GetStorageInfo(storage, &used, &total);
        value = STORAGE_INFO{used, total};
        return true;
    }, NoCounts);
}
