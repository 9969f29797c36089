// The cached store counts.
#include "VLMGSMAPI/StoreCounts.h"

#include "VLMGSMAPI/Sms.h"

#include <algorithm>

namespace storecounts {
namespace {

cache::Item<STORAGE_INFO> g_phonebookMe;
cache::Item<STORAGE_INFO> g_phonebookOther;
cache::Item<STORAGE_INFO> g_smsMe;
cache::Item<STORAGE_INFO> g_smsOther;

void Move(cache::Item<STORAGE_INFO>& item, int delta)
{
    item.Adjust([delta](STORAGE_INFO& info) {
        if (delta < 0)
            info.used = info.used > static_cast<DWORD>(-delta) ? info.used + delta : 0;
        else
            info.used = std::min<DWORD>(info.used + static_cast<DWORD>(delta), info.total);
    });
}

} // namespace

cache::Item<STORAGE_INFO>& Phonebook(GSM_STORAGE storage)
{
    return storage == GSM_STORAGE_ME ? g_phonebookMe : g_phonebookOther;
}

cache::Item<STORAGE_INFO>& Sms(GSM_STORAGE storage)
{
    return storage == GSM_STORAGE_ME ? g_smsMe : g_smsOther;
}

void AdjustPhonebookUsed(GSM_STORAGE storage, int delta)
{
    Move(Phonebook(storage), delta);
}

void AdjustSmsUsed(GSM_STORAGE storage, int delta)
{
    Move(Sms(storage), delta);
}

} // namespace storecounts

void __IncPboUsedCount(GSM_STORAGE storage)
{
    storecounts::AdjustPhonebookUsed(storage, 1);
}

namespace {

void NoCounts(STORAGE_INFO& info)
{
    info = STORAGE_INFO{0, 0};
}

} // namespace

bool VLMGSM_GetPboStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh)
{
    return storecounts::Phonebook(storage).Get(info, refresh, [storage](STORAGE_INFO& value) {
        unsigned int used = 0, total = 0;
        CGSMPhonebook().GetStorageInfo(storage, &used, &total);
        value = STORAGE_INFO{used, total};
        return true;
    }, NoCounts);
}

bool VLMGSM_GetSmsStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh)
{
    return storecounts::Sms(storage).Get(info, refresh, [storage](STORAGE_INFO& value) {
        unsigned int used = 0, total = 0;
        CGSMSMS().GetStorageInfo(storage, &used, &total);
        value = STORAGE_INFO{used, total};
        return true;
    }, NoCounts);
}
