#pragma once
// The storage getters of the phonebook and SMS stores over their cached counts
// (ConnectionCache.h), and the moves of the used counts that the commands make
// with their own adds and deletes, so that a count read without refresh follows
// the system's own edits.
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/Phonebook.h"

namespace storecounts {

// Moves a valid used count by one, never below 0 nor above the total.
void AdjustPhonebookUsed(GSM_STORAGE storage, int delta);
void AdjustSmsUsed(GSM_STORAGE storage, int delta);

} // namespace storecounts

// The cached counts of a phonebook or SMS store: asked once (or again on refresh)
// and answered from the cache after; false with zeros when the query failed.
VLMGSMAPI_API bool VLMGSM_GetPboStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh);
VLMGSMAPI_API bool VLMGSM_GetSmsStorageInfo(GSM_STORAGE storage, STORAGE_INFO& info, bool refresh);
