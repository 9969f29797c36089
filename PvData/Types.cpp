// The store and call-list mappings to the phone library.
#include "PvData/Types.h"

#include "PvData/LoadObserver.h"

int ToPhoneStorage(STORAGE storage)
{
    switch (storage) {
    case STORAGE_PHONE: return GSM_STORAGE_ME;
    case STORAGE_SIM: return GSM_STORAGE_SM;
    default: return -1;
    }
}

int ToPhoneCallType(PVCALLTYPE type)
{
    // The enum values are mask bits but the results are list numbers: PVCALL_3, value 4, gives 3.
    // A combined mask such as 3 gives -1.
    switch (type) {
    case PVCALL_1: return 1;
    case PVCALL_2: return 2;
    case PVCALL_3: return 3;
    default: return -1;
    }
}

CLoadObserver::~CLoadObserver() = default;
