#pragma once
// The cached phonebook field limits and file-system information. Each is asked
// once per connection and answered from the connection cache after; false, with
// the failure values, when the phone did not answer. None throws. The cached
// store counts have their getters beside their commands (StoreCounts.h,
// Organizer.h, CallRecords.h).
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/VlmGsmApi.h"

// Phone memory (storage 1) has an entry of its own; every other storage shares
// one. Failure: {1, 0, 0, 0, 0, 0, 0}.
VLMGSMAPI_API bool VLMGSM_GetPbRestriction(GSM_STORAGE storage, GSM_PB_RESTRICTION& restriction);
// A successful query also sets the upload block size. Failure: the record's
// defaults.
VLMGSMAPI_API bool VLMGSM_GetFileSystemInfo(GSM_FILESYSTEM_INFO& info);
