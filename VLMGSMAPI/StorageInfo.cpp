// The cached field limits and file-system information.
#include "VLMGSMAPI/StorageInfo.h"

#include "VLMGSMAPI/ConnectionCache.h"

namespace {

cache::Item<GSM_PB_RESTRICTION> g_restrictionMe;
cache::Item<GSM_PB_RESTRICTION> g_restrictionOther;
cache::Item<GSM_FILESYSTEM_INFO> g_fileSystemInfo;

} // namespace

bool VLMGSM_GetPbRestriction(GSM_STORAGE storage, GSM_PB_RESTRICTION& restriction)
{
    // The reference matters: Get fills this entry and later calls read it back, so a copy here
    // would make each call ask the phone again.
    cache::Item<GSM_PB_RESTRICTION>& item = storage == GSM_STORAGE_ME ? g_restrictionMe : g_restrictionOther;
    return item.Get(
        restriction, false,
        [storage](GSM_PB_RESTRICTION& value) {
            CGSMPhonebook().GetRestriction(storage, &value);
            // Returns true whenever GetRestriction comes back, so a failed query has to leave by
            // an exception to reach the failure values below.
            return true;
        },
        [](GSM_PB_RESTRICTION& out) { out = GSM_PB_RESTRICTION{1, 0, 0, 0, 0, 0, 0}; });
}

bool VLMGSM_GetFileSystemInfo(GSM_FILESYSTEM_INFO& info)
{
    return g_fileSystemInfo.Get(
        info, false,
        [](GSM_FILESYSTEM_INFO& value) {
            GSM_FILESYSTEM_INFO answer;
            // The reply is read into a local and copied on success, so a refused query leaves the
            // cached value untouched.
            if (CGSMFileSystem().GetFileSystemInfo(&answer) != GSM_OK)
                return false;
            value = answer;
            return true;
        },
        [](GSM_FILESYSTEM_INFO& out) { out = GSM_FILESYSTEM_INFO{}; });
}
