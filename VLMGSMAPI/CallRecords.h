#pragma once
// The call-record commands: the handset's three call lists and its call-time
// counters through the maker's "LOX" family. Every command runs under the retry
// rule, needs the port connected and the phone online, and throws _gsm_error on
// failure.
#include "Platform/Win/OleDate.h"
#include "Platform/Win/OleDateSpan.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <string>

// The call list: the first value of "+LOXR=", "+LOXD" and "+LOXE", and the
// used/total pair of CALL_STORAGE_INFO it selects.
enum GSM_CALLTYPE : int {
    GSM_CALLTYPE_1 = 1,
    GSM_CALLTYPE_2 = 2,
    GSM_CALLTYPE_3 = 3,
};

// One call record as the phone answers it.
struct GSM_CALL_RECORD {
    COleDateTime time;
    std::string number;
    COleDateTimeSpan duration;
    double last = 0.0;   // the record's last value, which the data library does not keep
};

class VLMGSMAPI_API CGSMCallRecords : public _CGSMBase {
public:
    // Used and total counts of the lists 1, 2 and 3.
    void GetStorageInfo(unsigned int* used1, unsigned int* total1, unsigned int* used2, unsigned int* total2,
                        unsigned int* used3, unsigned int* total3);
    void ReadCallRecords(GSM_CALLTYPE type, int index, COleDateTime& time, std::string& number,
                         COleDateTimeSpan& duration, double* last);
    // Deletes one record; the cached used count of its list goes down by one.
    void DeleteCallRecords(GSM_CALLTYPE type, int index);
    // Empties a whole list; the cached counts stay as they were.
    void DeleteCallType(GSM_CALLTYPE type);
    // The four call-time counters in answer order.
    void ReadCallTime(unsigned int* time1, unsigned int* time2, unsigned int* time3, unsigned int* time4);

    // The answers (the response holds the echoed request first).
    static bool ParseStorageInfo(const CCommParam& param, unsigned int (&counts)[6]);
    static bool ParseCallRecord(const CCommParam& param, GSM_CALL_RECORD& record);
    static bool ParseCallTime(const CCommParam& param, unsigned int (&times)[4]);
};

// The cached used count of call list 1, 2 or 3 goes down by one (the data
// library calls it when one delete took several records); other values do
// nothing.
VLMGSMAPI_API void __DecCallItemCount(GSM_CALLTYPE type);

// The cached call-record counts and call-time counters (Basic.h has the
// records): asked on first use after a connection or when refresh is set,
// answered from the cache after. False, with all fields 0, when the query
// failed. Neither throws.
VLMGSMAPI_API bool VLMGSM_GetCallStorageInfo(CALL_STORAGE_INFO& info, bool refresh);
VLMGSMAPI_API bool VLMGSM_GetCallTime(CALL_TIME& time, bool refresh);
