#pragma once
// Who the phone is and whether it is locked: the basic command class, the records
// the connection cache holds, and the cached identity getters.
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/Models.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <string>

// The maker's information record, from the answer to "AT+INFO \r\n". Nibbles come
// from a number's low byte, bytes from its low 16 bits.
struct GSM_PHONEINFO {
    DWORD info1High;
    DWORD info1Low;
    DWORD info2;
    DWORD info3High;
    DWORD info3Low;
    DWORD info4;
    DWORD info5High;
    DWORD info5Low;
    DWORD dateFormat;   // the phone's date order, a GSM_DATEFMT value (the data library also knows 4 and 6)
    DWORD info6Low;
    DWORD info7High;
    DWORD info7Low;
    DWORD imageWidth;
    DWORD info8Low;
    DWORD info9High;
    DWORD info9Low;
    std::string text1;
    std::string text2;
};

// Counts of a phonebook or SMS store.
struct STORAGE_INFO {
    DWORD used;
    DWORD total;
};

// Counts of an organizer list, in the phone's answer order.
struct ORG_STORAGE_INFO {
    DWORD used;
    DWORD total;
    DWORD limit;
};

// The reserved-call counts: the answer's values 1, 2, 5, 3 and 4, in this order.
struct RVC_STORAGE_INFO {
    DWORD value1;
    DWORD value2;
    DWORD value5;
    DWORD value3;
    DWORD value4;
};

// Used and total counts of the call-record lists 1, 2 and 3.
struct CALL_STORAGE_INFO {
    DWORD used1;
    DWORD total1;
    DWORD used2;
    DWORD total2;
    DWORD used3;
    DWORD total3;
};

// The call-time counters, in answer order.
struct CALL_TIME {
    DWORD time1;
    DWORD time2;
    DWORD time3;
    DWORD time4;
};

class VLMGSMAPI_API CGSMBasic : public _CGSMBase {
public:
    static constexpr DWORD kDialTimeoutMs = 500;

    // "ATD" with the text as given, one try; returns the code.
    GSM_ERROR Atd(const std::string& text);
    // "ATH0", one try; returns the code.
    GSM_ERROR Ath();

    // The identity queries; they throw _gsm_error on failure.
    void GetManufacturer(std::string& manufacturer);
    void GetModelName(std::string& modelName);
    void GetPhoneInfo(GSM_PHONEINFO* info);
    void GetLockState(bool& messageLock, bool& callLogLock);

    // 0 when the phone took the handset lock password, GSM_E_WRONG_PASSWORD when
    // it refused it; throws every other failure.
    GSM_ERROR CheckPassword(const std::string& password);

    // The reply parsers (the response holds the echoed request first).
    static bool ParseManufacturer(const CCommParam& param, std::string& manufacturer);
    static bool ParseModelName(const CCommParam& param, std::string& modelName);
    static bool ParsePhoneInfo(const CCommParam& param, GSM_PHONEINFO& info);
    static bool ParseLockState(const CCommParam& param, bool& messageLock, bool& callLogLock);
};

// The information record after a failed query (info7High left as it was).
VLMGSMAPI_API void SetDefaultPhoneInfo(GSM_PHONEINFO& info);

// The cached identity. Each asks the phone once per connection and answers from
// the cache after; false, with an empty text or the default record, when the
// query failed. None throws.
VLMGSMAPI_API MODELID VLMGSM_GetModelId();
VLMGSMAPI_API bool VLMGSM_GetManufacturer(std::string& manufacturer);
// The model name as normalised (upper case, no maker word).
VLMGSMAPI_API bool VLMGSM_GetModelName(std::string& modelName);
VLMGSMAPI_API bool VLMGSM_GetPhoneInfo(GSM_PHONEINFO& info);
