#pragma once
// The phonebook commands: stores, their counts and field limits, and entries read,
// written and deleted with the standard phonebook commands, in the phone memory's
// longer layout of the connected model (Models.h).
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/Models.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <string>
#include <string_view>

// The store selector of "+CPBS" and "+CPMS", sent as its word.
enum GSM_STORAGE : int {
    GSM_STORAGE_BM = 0,
    GSM_STORAGE_ME = 1,   // phone memory
    GSM_STORAGE_MT = 2,
    GSM_STORAGE_SM = 3,   // SIM
    GSM_STORAGE_TA = 4,
};

// "BM", "ME", "MT", "SM", "TA"; any other value gives an empty word.
VLMGSMAPI_API const char* StorageWord(GSM_STORAGE storage);

// Field limits of a phonebook store, from "AT+CPBR=?".
struct GSM_PB_RESTRICTION {
    DWORD minIndex;
    DWORD maxIndex;
    DWORD textLength;     // name length
    DWORD numberLength;
    DWORD urlLength;      // phone memory only
    DWORD emailLength;    // phone memory only
    DWORD memoLength;     // phone memory only
};

// One phonebook entry. The texts are the phone's, as sent and received (UTF-8).
struct GSM_PB_ITEM {
    std::string name;
    std::string secondName;   // layout D
    std::string mobile;
    int mobileType = 0;       // type of number (129, 145)
    std::string home;
    int homeType = 0;
    std::string office;
    int officeType = 0;
    std::string fax;
    int faxType = 0;
    std::string other;
    int otherType = 0;
    std::string email;
    std::string url;          // always sent empty and always returned empty
    int groupIndex = 0;       // layout B
    int iconIndex = 0;        // layout B
    int alert = 0;            // layout B
    std::string memo;         // layouts C and D
    int callerGroup = 0;      // layouts C and D
    int melodyAppId = 0xFFFF; // layouts C and D
    int melodyIndex = 255;    // layouts C and D
    int graphicIndex = 255;   // layouts C and D
    int graphicAppId = 0xFFFF;// layouts C and D
    std::string melodyFile;   // layouts C and D
    std::string graphicFile;  // layouts C and D
};

// The cached phonebook used count of the phone memory, or of the entry every
// other store shares, goes up by one; the data library calls it after an add.
VLMGSMAPI_API void __IncPboUsedCount(GSM_STORAGE storage);

// The phone memory's layout for a model; A for a model the table does not hold.
VLMGSMAPI_API GSM_PB_LAYOUT PhonebookLayout(MODELID model);

class VLMGSMAPI_API CGSMPhonebook : public _CGSMBase {
public:
    // Each needs the phone connected and online, follows the retry rule and throws
    // _gsm_error on failure. With select, the store is selected first (a failure
    // of that is thrown before anything else is sent).
    void SelectStorage(GSM_STORAGE storage);
    // Selects the store, then asks its used and total counts.
    void GetStorageInfo(GSM_STORAGE storage, unsigned int* used, unsigned int* total);
    // Selects the store, then asks its limits; for a store other than the phone
    // memory the url, e-mail and memo lengths stay as the caller had them.
    void GetRestriction(GSM_STORAGE storage, GSM_PB_RESTRICTION* restriction);
    // An answer that does not parse, or answers another index, fails with
    // GSM_E_PB_UNPARSED at once.
    void ReadItem(GSM_STORAGE storage, int index, GSM_PB_ITEM* item, bool select);
    // The entry in the layout of the store (and, for the phone memory, of the
    // connected model). A text that cannot stand between quotes, and an entry of
    // another store without a mobile number, fail with GSM_E_INVALIDARG unsent.
    void WriteItem(GSM_STORAGE storage, int index, const GSM_PB_ITEM* item, bool select);
    // On success the cached used count of the phone memory or the SIM goes down.
    void DeleteItem(GSM_STORAGE storage, int index, bool select);

    // The reply parsers, over the whole response (echo included); false when the
    // answer is not there. The outputs change only when the answer parsed.
    static bool ParseStorageInfo(std::string_view response, unsigned int& used, unsigned int& total);
    static bool ParseRestriction(std::string_view response, GSM_STORAGE storage, GSM_PB_RESTRICTION& restriction);
    // An entry is read once its required fields are; the model's tail fields
    // the phone did not send keep their values. The index the phone answered
    // goes to answeredIndex when it is not null.
    static bool ParseItem(std::string_view response, GSM_STORAGE storage, GSM_PB_LAYOUT layout, GSM_PB_ITEM& item,
                          int* answeredIndex = nullptr);
    // The write request; throws _gsm_error with GSM_E_INVALIDARG as WriteItem does.
    static std::string WriteRequest(GSM_STORAGE storage, GSM_PB_LAYOUT layout, int index, const GSM_PB_ITEM& item);
};
