#pragma once
// The command base of the phone library: result codes, the exception the data
// commands throw, the exchange wrapper, the resynchronisation with ATZ, the retry
// rule, the token parsers and the text conversions every command class shares.
#include "Platform/Win/OleDate.h"
#include "Platform/Win/WinTypes.h"
#include "PvComm/PvComm.h"
#include "VLMGSMAPI/VlmGsmApi.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The result code of every phone command, in the form of an OLE result: negative
// values are failures, 0 and 1 the two non-negative results.
using GSM_ERROR = int32_t;

constexpr GSM_ERROR GSMCode(uint32_t value) { return static_cast<GSM_ERROR>(value); }

constexpr GSM_ERROR GSM_OK = 0;                // the reply ended with "OK"
constexpr GSM_ERROR GSM_PLAIN_ERROR = 1;       // the reply ended with a plain "ERROR"
// The phone prompted for data ("> "); only a command that waits for the prompt
// gets it, and never as the result of a command.
constexpr GSM_ERROR GSM_PROMPTED = 2;
constexpr GSM_ERROR GSM_E_CME_BASE = GSMCode(0x80040000u);   // + n of "+CME ERROR: n"
constexpr GSM_ERROR GSM_E_CMS_BASE = GSMCode(0x80041000u);   // + n of "+CMS ERROR: n"
constexpr GSM_ERROR GSM_E_PB_UNPARSED = GSMCode(0x80040015u);
constexpr GSM_ERROR GSM_E_CHECKSUM = GSMCode(0x800407E1u);
constexpr GSM_ERROR GSM_E_WRONG_PASSWORD = GSMCode(0x800407E4u);
constexpr GSM_ERROR GSM_E_NOT_ONLINE = GSMCode(0x80047FFFu);
constexpr GSM_ERROR GSM_E_TIMEOUT = GSMCode(0x80048000u);
constexpr GSM_ERROR GSM_E_CONTINUE = GSMCode(0x80048001u);
constexpr GSM_ERROR GSM_E_BAD_BLOCK = GSMCode(0x80048002u);
constexpr GSM_ERROR GSM_E_NO_TEMP_FILE = GSMCode(0x80048003u);
constexpr GSM_ERROR GSM_E_NO_LOCAL_FILE = GSMCode(0x80048004u);
constexpr GSM_ERROR GSM_E_LINK_LOST = GSMCode(0x8004FFFFu);  // not connected, or the link was lost
constexpr GSM_ERROR GSM_E_UNEXPECTED = GSMCode(0x8000FFFFu); // E_UNEXPECTED
constexpr GSM_ERROR GSM_E_FAIL = GSMCode(0x80004005u);       // E_FAIL
constexpr GSM_ERROR GSM_E_POINTER = GSMCode(0x80004003u);    // E_POINTER
constexpr GSM_ERROR GSM_E_INVALIDARG = GSMCode(0x80070057u); // E_INVALIDARG
constexpr GSM_ERROR GSM_E_ABORT = GSMCode(0x80004004u);      // E_ABORT

// The phone's own error numbers keep their low 12 bits.
constexpr GSM_ERROR GSMCmeError(uint32_t n) { return GSMCode(0x80040000u + (n & 0xFFFu)); }
constexpr GSM_ERROR GSMCmsError(uint32_t n) { return GSMCode(0x80041000u + (n & 0xFFFu)); }
constexpr bool GSMFailed(GSM_ERROR code) { return code < 0; }

// Date order of a date token, and the phone's date format of GSM_PHONEINFO.
enum GSM_DATEFMT : int {
    GSM_DATEFMT_YMD = 1,
    GSM_DATEFMT_DMY = 2,
    GSM_DATEFMT_MDY = 3,
};
// Time layout of a date token: 1 hour, minute, second behind the date.
enum GSM_TIMEFMT : int {
    GSM_TIMEFMT_HMS = 1,
};

// The exception of the data commands: a code and a message. The commands of this
// library throw it with an empty message.
class VLMGSMAPI_API _gsm_error : public std::exception {
public:
    // A null text gives an empty message.
    _gsm_error(GSM_ERROR code, const char* text);
    // The message is the text of that id in the current resource library.
    _gsm_error(GSM_ERROR code, UINT resourceId);
    _gsm_error(const _gsm_error& other);
    _gsm_error& operator=(const _gsm_error& other);
    ~_gsm_error() override;

    GSM_ERROR GetErrorCode() const { return m_code; }
    const std::string& GetErrorMsg() const { return m_message; }
    const char* what() const noexcept override;

private:
    GSM_ERROR m_code;
    std::string m_message;
};

// The waits of the command base and the connection window. The defaults are the
// system's; tests shorten them so that retries and settling take little time.
struct VLMGSM_TIMING {
    DWORD retryPauseMs = 1000;     // sleep before resynchronising inside the retry rule
    DWORD echoWaitMs = 1000;       // time-out of each single character of the wake-up
    DWORD resetWaitMs = 2000;      // time-out of "ATZ\r" and of the wake-up's final CR
    DWORD commandTimeoutCapMs = 0; // when not 0, no command waits longer than this
    DWORD lineUpSettleMs = 1500;   // the line stays up this long before the phone counts as present
    DWORD lineDownSettleMs = 1000; // ... and down this long before it counts as gone
    DWORD deviceCheckMs = 2000;    // how often a vanished port is tried again
};

VLMGSMAPI_API VLMGSM_TIMING VLMGSM_GetTiming();
VLMGSMAPI_API void VLMGSM_SetTiming(const VLMGSM_TIMING& timing);

// One data command for the retry rule: what it sends, how long it waits, what
// state it needs and how its reply is parsed.
struct GSM_COMMAND {
    std::string request;
    DWORD timeoutMs = 4000;
    bool needsOnline = true;   // the state test: connected, and online when set
    // Parses the reply (param holds the echo first); false when the answer is not
    // there. Empty for a command without a parser.
    std::function<bool(const CCommParam& param)> parse;
    // Own terminal patterns, tested before the static ones (for a prompt).
    std::vector<CTCPattern*> patterns;
    // A framing check for a reply that the patterns alone cannot end (a message
    // text may hold a line that reads "OK"); null for none.
    TCPFramingCheck framingCheck = nullptr;
    void* framingContext = nullptr;
    // The phone's prompt "> " ends the reply too, classified GSM_PROMPTED.
    bool prompt = false;
    // Tries, and whether a failed try is followed by the pause and Atz (a command
    // with one try and no resynchronisation reports its first answer).
    int tries = 10;
    bool resync = true;
};

class VLMGSMAPI_API _CGSMBase {
public:
    _CGSMBase() = default;

    static constexpr int kRetryCount = 10;
    static constexpr DWORD kCommandTimeoutMs = 4000;

    // The port is connected and its line is up by the rule of the port kind.
    static bool IsOpened();
    static bool IsOnline();
    static void SetOnlineFlag(bool online);
    static void SetOpenedFlag(bool opened);

    // Resynchronises with the phone: "ATZ\r", and when that is not answered the
    // character-wise wake-up.
    static GSM_ERROR Atz();

    // The phone lock: a command holds it for its whole run, its tries and
    // resynchronisations included, so that the commands of several threads never
    // interleave. Recursive, so that a command may run others inside (a store
    // selection before a read). Hold it across several commands that must stay
    // together, and across a block transfer.
    static std::recursive_mutex& PhoneLock();

    // The wake-up values of Atz; the connection window sets them per port kind.
    static void SetWakeValues(DWORD rounds, DWORD delayMs);

protected:
    // Runs one exchange and maps the transport's result: a completed reply is
    // classified, a time-out gives GSM_E_TIMEOUT, a lost link GSM_E_LINK_LOST,
    // anything else GSM_E_UNEXPECTED.
    static GSM_ERROR Communicate(CCommParam& param, DWORD timeoutMs);

    // The classification of the text at the match position (null: E_UNEXPECTED).
    static GSM_ERROR GSMError(const char* matched);

    // Where the reply ends with a final result line of the reply table ("OK" with
    // either line end, "ERROR", an error line with its number), or npos.
    static size_t FinalResultLine(std::string_view reply);

    // The phone's prompt "> " of the reply table: a request that has it among its
    // own patterns gets GSM_PROMPTED from Communicate when the prompt ends it.
    static CTCPattern& PromptPattern();

    // The retry rule. TryCommand returns the final code; RunCommand returns on 0
    // and throws _gsm_error with every other code.
    static GSM_ERROR TryCommand(const GSM_COMMAND& command);
    static void RunCommand(const GSM_COMMAND& command);

    // The reply behind the first `offset` bytes of the response (the echo and what
    // follows it), or null when fewer bytes arrived.
    static const char* ReplyAt(const CCommParam& param, size_t offset);

    // The position just behind the first occurrence of pattern, or null.
    static const char* TrimLeft(const char* text, const char* pattern);

    // The field before the delimiter; each returns the position just behind the
    // delimiter, or null when the text is null or the delimiter missing (a string
    // output is then emptied, a number or date output left alone).
    static const char* GetToken(const char* text, const char* delimiter, std::string& out, bool utf8ToAnsi = false);
    static const char* GetToken(const char* text, const char* delimiter, std::u16string& out);
    static const char* GetToken(const char* text, const char* delimiter, int* out);
    static const char* GetToken(const char* text, const char* delimiter, unsigned int* out);
    static const char* GetToken(const char* text, const char* delimiter, long* out);
    static const char* GetToken(const char* text, const char* delimiter, unsigned long* out);
    static const char* GetToken(const char* text, const char* delimiter, COleDateTime& out,
                                GSM_DATEFMT dateFormat, GSM_TIMEFMT timeFormat);
    // A field in double quotes ended by the quote and the delimiter.
    static const char* GetTokenQuota(const char* text, const char* delimiter, std::string& out);

    // A decimal number as the phone writes it: leading white space and a sign,
    // digits up to the first other byte, none gives 0, the low 32 bits kept.
    static uint32_t ReadNumber(std::string_view field);


    // The phone's UTF-8 and the PC's ANSI code page.
    static std::string Utf8ToAnsi(const std::string& utf8);
    static std::string AnsiToUtf8(const std::string& ansi);

    // Every text placed between double quotes in a request goes through here. A
    // text holding a double quote, CR, LF, Ctrl-Z or ESC would end the field or the
    // command early (and let the rest run as a command of its own): QuotedField
    // throws _gsm_error with GSM_E_INVALIDARG for it, before anything is sent, and
    // otherwise returns the text for the request's "%s".
    static bool IsQuotableField(std::string_view text);
    static const char* QuotedField(const std::string& text);

    // A request from a printf format.
    static std::string FormatRequest(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
