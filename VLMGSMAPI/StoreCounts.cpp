// The cached store counts.
#include "VLMGSMAPI/StoreCounts.h"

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
