#pragma once
// The cached counts of the phonebook and SMS stores: one entry for the phone
// memory and one that every other store shares. The storage getters fill them;
// the commands that add and delete entries move the used count in between, so
// that a count read without refresh follows the system's own edits.
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/ConnectionCache.h"
#include "VLMGSMAPI/Phonebook.h"

namespace storecounts {

cache::Item<STORAGE_INFO>& Phonebook(GSM_STORAGE storage);
cache::Item<STORAGE_INFO>& Sms(GSM_STORAGE storage);

// Moves a valid used count by delta, never below 0 nor above the total.
void AdjustPhonebookUsed(GSM_STORAGE storage, int delta);
void AdjustSmsUsed(GSM_STORAGE storage, int delta);

} // namespace storecounts

// The cached counts of a phonebook or SMS store: asked once (or again on refresh)
// and answered from the cache after; false with zeros when the query failed.
VLMGSMAPI_API bool VLMGSM_GetPboStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh);
VLMGSMAPI_API bool VLMGSM_GetSmsStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh);
