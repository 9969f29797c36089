#pragma once
// The SMS commands in text mode: stores and counts, reading a message with its
// concatenation header, deleting, marking read, sending and storing.
#include "VLMGSMAPI/GsmBase.h"
#include "VLMGSMAPI/Phonebook.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <cstdint>
#include <string>
#include <string_view>

// The status of a message, with the words of "+CMGW" and "+CMGR".
enum GSM_SMS_STAT : int {
    GSM_SMS_REC_UNREAD = 0,
    GSM_SMS_REC_READ = 1,
    GSM_SMS_STO_UNSENT = 2,
    GSM_SMS_STO_SENT = 3,
    GSM_SMS_PRO_UNREAD = 4,
    GSM_SMS_PRO_READ = 5,
    GSM_SMS_PRO_UNSENT = 6,
    GSM_SMS_PRO_SENT = 7,
    GSM_SMS_ALL = 8,   // also an unknown word
};

// The word of a status; any other value gives an empty word.
VLMGSMAPI_API const char* SmsStatWord(GSM_SMS_STAT stat);
// The status of a word; GSM_SMS_ALL for a word that is none of them.
VLMGSMAPI_API GSM_SMS_STAT SmsStatOfWord(std::string_view word);

// The kind of a message read.
constexpr int GSM_SMS_KIND_PLAIN = 0;
constexpr int GSM_SMS_KIND_EMS = 1;       // part of a concatenated message (user-data header)
constexpr int GSM_SMS_KIND_WAPPUSH = 2;   // a WAP-push text

// One message. The texts are as received.
struct GSM_SMS_ITEM {
    int kind = GSM_SMS_KIND_PLAIN;
    DWORD foFlags = 0;        // firstOctet AND 0x43
    GSM_SMS_STAT stat = GSM_SMS_REC_UNREAD;
    COleDateTime time;        // service-centre time stamp (status report: the last one)
    std::string address;
    int addressType = 0;
    std::string alpha;
    int firstOctet = 0;
    int pid = 0;              // not filled by ReadItem
    int vp = 0;               // not filled by ReadItem
    int messageRef = 0;       // status reports
    int reportStatus = 0;     // status reports
    std::string body;         // hexadecimal digits when a user-data header is present
    int emsRef = 0;
    BYTE emsPart = 0;
    BYTE emsTotal = 0;
};

class VLMGSMAPI_API CGSMSMS : public _CGSMBase {
public:
    static constexpr DWORD kPromptTimeoutMs = 8000;
    static constexpr DWORD kPromptGraceMs = 2000;      // wait after a prompt that did not come
    static constexpr DWORD kSendBodyTimeoutMs = 10000;
    static constexpr DWORD kSaveBodyTimeoutMs = 4000;
    // The body, its Ctrl-Z and a terminating NUL fit 1024 bytes.
    static constexpr size_t kMaxBodyBytes = 1022;

    // The value of the last successful "+CSDH": the header layout ReadItem expects.
    static bool flagShowDetailHeader;

    // Each needs the phone connected and online and throws _gsm_error on
    // failure; with select the store is selected first.
    void GetStorageInfo(GSM_STORAGE storage, unsigned int* used, unsigned int* total);
    void SelectStorage(GSM_STORAGE storage);
    void SetTextModeParam(int fo, int vp, int pid, int dcs);
    void SetMsgFormat(int format);
    void ShowDetailHeaderInfo(bool show);
    void ReadItem(GSM_STORAGE storage, int index, GSM_SMS_ITEM* item, bool select);
    // On success the cached used count of the phone memory or the SIM goes down.
    void DeleteItem(GSM_STORAGE storage, int index, bool select);
    void MarkReadFlag(GSM_STORAGE storage, int index, bool select);

    // No retries. A body holding Ctrl-Z or ESC (they end or cancel a message on
    // the phone) or longer than kMaxBodyBytes fails with GSM_E_INVALIDARG before
    // anything is sent; so does a destination that cannot stand between quotes.
    GSM_ERROR SendMessageA(const std::string& destination, int addressType, const std::string& body, int fo, int vp,
                           int pid);
    // Stores the message and gives its index; on success the cached used count of
    // the store goes up.
    GSM_ERROR SaveMessage(GSM_STORAGE storage, const std::string& destination, int addressType, GSM_SMS_STAT stat,
                          const std::string& body, int* index, bool select);

    // The reply parsers, over the whole response (echo included); false when the
    // answer is not there. The outputs change only when the answer parsed.
    static bool ParseStorageInfo(std::string_view response, unsigned int& used, unsigned int& total);
    // With the index the message was read from (the reference of a part without one).
    static bool ParseItem(std::string_view response, int index, bool detailHeader, GSM_SMS_ITEM& item);
    static bool ParseSavedIndex(std::string_view response, int& index);
    // Whether a body can be sent as it stands.
    static bool IsSendableBody(std::string_view body);

private:
    // The concatenation fields of a message whose body holds a user-data header.
    static void SetEMSConcatInfo(int index, GSM_SMS_ITEM& item);
    // Sends the text (the body ended by Ctrl-Z, alive until the answer has been
    // read) and waits for the phone's final answer.
    static GSM_ERROR SendBody(const std::string& text, DWORD timeoutMs, CCommParam& param);
    // The header of a send or save, answered by the prompt (GSM_PROMPTED), OK,
    // a time-out (after the grace wait) or an error.
    static GSM_ERROR AskForPrompt(const std::string& request);
    // "AT+CMGD" without touching the cached count.
    void DeleteMessage(int index);
};
