#pragma once
// The organizer commands: the handset's four lists (schedule, anniversary,
// reserved call, to-do) through the maker's families "SCX", "ANX", "RCX" and
// "TOX": "R?" for the counts, "R=" to read one entry, "W=" to write a new entry
// and "D=" to delete one. An entry is a list of integers (dates split into their
// parts) followed by one to three quoted texts.
//
// Every command runs under the retry rule, needs the port connected and the
// phone online, and throws _gsm_error on failure. Texts are the class library's
// strings as the phone holds them (UTF-8); a text the request cannot carry (a
// double quote, CR, LF, Ctrl-Z or ESC) is refused with GSM_E_INVALIDARG before
// anything is sent.
#include "Platform/Win/OleDate.h"
#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <initializer_list>
#include <string>
#include <vector>

// A rewrite deleted the old entry and then could neither write the new one nor
// put the old one back: the entry is gone from the phone.
constexpr GSM_ERROR GSM_E_ORG_ENTRY_LOST = GSMCode(0x80048005u);

enum GSM_ORG_KIND : int {
    GSM_ORG_SCHEDULE,
    GSM_ORG_ANNIVERSARY,
    GSM_ORG_RESERVEDCALL,
    GSM_ORG_TODO,
};

// One entry as the phone answers it: its index, the integers and the texts.
struct GSM_ORG_ENTRY {
    int index = 0;
    std::vector<int> values;
    std::vector<std::string> texts;
};

// What the four lists share: the requests and answers of their family, and
// the rewrite of an entry.
class VLMGSMAPI_API _CGSMOrganizer : public _CGSMBase {
public:
    // The answer to the "R?" query: three counts (used, total, third limit), five
    // for the reserved call, in answer order.
    static bool ParseCounts(const CCommParam& param, GSM_ORG_KIND kind, unsigned int* counts);
    // The answer to "R=": the index, the kind's integers and its texts.
    static bool ParseEntry(const CCommParam& param, GSM_ORG_KIND kind, GSM_ORG_ENTRY& entry);
    // The answer to "W=": the index the phone gave the new entry.
    static bool ParseNewIndex(const CCommParam& param, GSM_ORG_KIND kind, int& newIndex);

protected:
    explicit _CGSMOrganizer(GSM_ORG_KIND kind) : m_kind(kind) {}

    // The "W=" request of the integers and texts (the texts through the quoted-
    // field check, so a text it refuses throws before anything is sent).
    static std::string WriteRequest(GSM_ORG_KIND kind, const std::vector<int>& values,
                                    const std::vector<std::string>& texts);

    // The counts in answer order, each stored where its pointer is not null.
    void QueryCounts(std::initializer_list<unsigned int*> counts);
    void ReadEntry(int index, GSM_ORG_ENTRY& entry);
    // Writes a new entry from its request; a rewrite (old index not 0) deletes
    // the old entry first.
    void WriteEntry(int oldIndex, const std::string& request, int& newIndex);
    void DeleteEntry(int index);

private:
    GSM_ERROR TryWrite(const std::string& request, int& newIndex);

    GSM_ORG_KIND m_kind;
};

class VLMGSMAPI_API CGSMSchedule : public _CGSMOrganizer {
public:
    CGSMSchedule() : _CGSMOrganizer(GSM_ORG_SCHEDULE) {}

    void GetStorageInfo(unsigned int* used, unsigned int* total, unsigned int* limit);
    void ReadSchedule(int index, COleDateTime& start, int* alarmFlag, COleDateTime& alarm, std::string& text);
    void WriteSchedule(int oldIndex, const COleDateTime& start, int alarmFlag, const COleDateTime& alarm,
                       const std::string& text, int& newIndex);
    void DeleteSchedule(int index);

    static bool ParseSchedule(const CCommParam& param, COleDateTime& start, int& alarmFlag, COleDateTime& alarm,
                              std::string& text);
};

class VLMGSMAPI_API CGSMAnniversary : public _CGSMOrganizer {
public:
    CGSMAnniversary() : _CGSMOrganizer(GSM_ORG_ANNIVERSARY) {}

    void GetStorageInfo(unsigned int* used, unsigned int* total, unsigned int* limit);
    void ReadAnniversary(int index, COleDateTime& date, int* alarmFlag, COleDateTime& alarm, std::string& text);
    void WriteAnniversary(int oldIndex, const COleDateTime& date, int alarmFlag, const COleDateTime& alarm,
                          const std::string& text, int& newIndex);
    void DeleteAnniversary(int index);

    static bool ParseAnniversary(const CCommParam& param, COleDateTime& date, int& alarmFlag, COleDateTime& alarm,
                                 std::string& text);
};

class VLMGSMAPI_API CGSMReservedCall : public _CGSMOrganizer {
public:
    CGSMReservedCall() : _CGSMOrganizer(GSM_ORG_RESERVEDCALL) {}

    // The five counts in answer order.
    void GetStorageInfo(unsigned int* value1, unsigned int* value2, unsigned int* value3, unsigned int* value4,
                        unsigned int* value5);
    void ReadReservedCall(int index, COleDateTime& date, int* alarmFlag, COleDateTime& alarm, std::string& number,
                          std::string& name, std::string& memo);
    void WriteReservedCall(int oldIndex, const COleDateTime& date, int alarmFlag, const COleDateTime& alarm,
                           const std::string& number, const std::string& name, const std::string& memo,
                           int& newIndex);
    void DeleteReservedCall(int index);

    static bool ParseReservedCall(const CCommParam& param, COleDateTime& date, int& alarmFlag, COleDateTime& alarm,
                                  std::string& number, std::string& name, std::string& memo);
};

// The to-do flag word: level in its low two bits, enable 4, done 8, until-date 0x10.
constexpr unsigned long GSM_TODO_LEVEL = 0x03;
constexpr unsigned long GSM_TODO_ENABLE = 0x04;
constexpr unsigned long GSM_TODO_DONE = 0x08;
constexpr unsigned long GSM_TODO_UNTIL = 0x10;

class VLMGSMAPI_API CGSMToDoList : public _CGSMOrganizer {
public:
    CGSMToDoList() : _CGSMOrganizer(GSM_ORG_TODO) {}

    void GetStorageInfo(unsigned int* used, unsigned int* total, unsigned int* limit);
    void ReadToDoList(unsigned int index, unsigned long* flags, int* alarmFlag, COleDateTime& until,
                      COleDateTime& done, COleDateTime& written, std::string& text);
    void WriteToDoList(unsigned int oldIndex, unsigned long flags, int alarmFlag, const COleDateTime& until,
                       const COleDateTime& done, const COleDateTime& written, const std::string& text,
                       int& newIndex);
    void DeleteToDoList(int index);

    static bool ParseToDoList(const CCommParam& param, unsigned long& flags, int& alarmFlag, COleDateTime& until,
                              COleDateTime& done, COleDateTime& written, std::string& text);
};

// The cached counts of the four lists (Basic.h has the records). Each asks the
// phone on its first use after a connection or when refresh is set, and answers
// from the cache after; the writes and deletes above move the used counts in
// between. False, with all counts 0, when the query failed. None throws.
VLMGSMAPI_API bool VLMGSM_GetSchStorageInfo(ORG_STORAGE_INFO& info, bool refresh);
VLMGSMAPI_API bool VLMGSM_GetAnnStorageInfo(ORG_STORAGE_INFO& info, bool refresh);
VLMGSMAPI_API bool VLMGSM_GetTdlStorageInfo(ORG_STORAGE_INFO& info, bool refresh);
// The reserved-call answer's values 1, 2, 5, 3 and 4, in this order.
VLMGSMAPI_API bool VLMGSM_GetRvcStorageInfo(RVC_STORAGE_INFO& info, bool refresh);
