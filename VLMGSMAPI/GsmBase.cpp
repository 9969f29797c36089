// The command base: classification, the exchange wrapper, Atz, the retry rule,
// tokens, dates and text conversions.
#include "VLMGSMAPI/GsmBase.h"

#include "Platform/Win/CodePage.h"
#include "Platform/Win/ResourceLibrary.h"
#include "VLMGSMAPI/LineState.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>

namespace {

// Atomics, because the flag is read at every try of a command while another thread may be setting
// it. No other data is guarded by it.
std::atomic<bool> g_flagOnline{false};
std::atomic<bool> g_flagOpened{false};

// Wake-up of Atz: rounds, and tries of the single "A" inside a round.
std::atomic<DWORD> g_wakeRounds{5};
std::atomic<DWORD> g_wakeDelayMs{100};

// Guards the timing structure as a whole, so that a reader gets one complete set of waits and not
// a mix of an old and a new one.
std::mutex g_timingMutex;
VLMGSM_TIMING g_timing;

// The six terminal patterns that end every reply, registered once when the
// library loads. "OK\r\n" comes first, so a reply that holds an earlier error line
// and a final OK in one piece classifies as success.
CTCPattern g_patOk("OK\r\n", true);
CTCPattern g_patCme("+CME ERROR:", false);
CTCPattern g_patCms("+CMS ERROR:", false);
CTCPattern g_patError("ERROR\r\n", true);
CTCPattern g_patContinue("#OK#\r\n", true);
CTCPattern g_patOkLf("OK\r\n\n", true);

// Must stay below the six patterns: objects of one source file are constructed in the order of
// their declaration, so all six exist when this constructor hands them over.
struct StaticPatternRegistration {
    StaticPatternRegistration()
    {
        for (CTCPattern* p : {&g_patOk, &g_patCme, &g_patCms, &g_patError, &g_patContinue, &g_patOkLf})
            CCommParam::AddStaticTCPattern(*p);
    }
} g_registration;

// The single characters of the wake-up end on their own echo.
CTCPattern g_echoA("A", true);
CTCPattern g_echoT("T", true);
CTCPattern g_echoZ("Z", true);

constexpr char kAtz[] = "ATZ\r";
constexpr GSM_ERROR kNoSimError = 10;   // "+CME ERROR: 10": the phone has no SIM

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A cap of 0 switches the limit off. With a cap of 50, a wait of 4000 becomes 50 and a wait of 20
// stays 20. The cap is read at each call, so a new setting counts from the next exchange on.
DWORD CappedTimeout(DWORD timeoutMs)
{
    const DWORD cap = VLMGSM_GetTiming().commandTimeoutCapMs;
    return (cap != 0 && timeoutMs > cap) ? cap : timeoutMs;
}

void SleepMs(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// ---- _gsm_error -------------------------------------------------------------

_gsm_error::_gsm_error(GSM_ERROR code, const char* text)
    : m_code(code), m_message(text ? text : "")
{
}

_gsm_error::_gsm_error(GSM_ERROR code, UINT resourceId)
    : m_code(code)
{
    LoadResourceText(resourceId, m_message);
}

_gsm_error::_gsm_error(const _gsm_error& other) = default;
_gsm_error& _gsm_error::operator=(const _gsm_error& other) = default;
_gsm_error::~_gsm_error() = default;

// The pointer belongs to m_message and stays good only until the exception is assigned to or
// destroyed.
const char* _gsm_error::what() const noexcept
{
    return m_message.c_str();
}

// ---- timing -----------------------------------------------------------------

VLMGSM_TIMING VLMGSM_GetTiming()
{
    std::lock_guard<std::mutex> lock(g_timingMutex);
    return g_timing;
}

void VLMGSM_SetTiming(const VLMGSM_TIMING& timing)
{
    std::lock_guard<std::mutex> lock(g_timingMutex);
    g_timing = timing;
}

// ---- flags and state --------------------------------------------------------

bool _CGSMBase::IsOpened()
{
    return linestate::IsConnected();
}

bool _CGSMBase::IsOnline()
{
    return g_flagOnline.load();
}

void _CGSMBase::SetOnlineFlag(bool online)
{
    g_flagOnline.store(online);
}

void _CGSMBase::SetOpenedFlag(bool opened)
{
    g_flagOpened.store(opened);
}

std::recursive_mutex& _CGSMBase::PhoneLock()
{
    // Created at the first call, so it is ready even for a caller that runs during static
    // initialisation. TryCommand calls Atz while holding it and Atz locks again; a plain mutex
    // would deadlock there.
    static std::recursive_mutex lock;
    return lock;
}

void _CGSMBase::SetWakeValues(DWORD rounds, DWORD delayMs)
{
    g_wakeRounds.store(rounds);
    g_wakeDelayMs.store(delayMs);
}

// ---- exchange and classification --------------------------------------------

GSM_ERROR _CGSMBase::GSMError(const char* matched)
{
    // Only the start of the text is compared, so whatever follows the match does not matter.
    // "OK\r\n\n" needs no branch of its own because it begins with "OK\r\n".
    if (!matched)
        return GSM_E_UNEXPECTED;
    if (StartsWith(matched, "OK\r\n"))
        return GSM_OK;
    if (StartsWith(matched, "ERROR\r\n"))
        return GSM_PLAIN_ERROR;
    // ReadNumber skips the blank and stops at the line end: "+CME ERROR: 10\r\n" gives 10 and so
    // 0x8004000A. The CMS branch gives 0x8004100A for the same number. Text without digits counts
    // as number 0.
    if (StartsWith(matched, "+CME ERROR:"))
        return GSMCmeError(ReadNumber(matched + std::strlen("+CME ERROR:")));
    if (StartsWith(matched, "+CMS ERROR:"))
        return GSMCmsError(ReadNumber(matched + std::strlen("+CMS ERROR:")));
    // GSM_E_CONTINUE is negative, so TryCommand returns it at once instead of repeating the
    // command.
    if (StartsWith(matched, "#OK#\r\n") || StartsWith(matched, "##>\r\n"))
        return GSM_E_CONTINUE;
    return GSM_E_UNEXPECTED;
}

GSM_ERROR _CGSMBase::Communicate(CCommParam& param, DWORD timeoutMs)
{
    // The match position is looked at only after COMM_OK; the other results have no finished reply
    // to classify.
    switch (COMM_Communicate(param, CappedTimeout(timeoutMs))) {
    case COMM_OK:
        return GSMError(param.GetTCPPosition());
    case COMM_TIMEOUT:
        return GSM_E_TIMEOUT;
    case COMM_LINK_DOWN:
        return GSM_E_LINK_LOST;
    default:
        return GSM_E_UNEXPECTED;
    }
}

// ---- resynchronisation --------------------------------------------------------

GSM_ERROR _CGSMBase::Atz()
{
    // The lock keeps other threads' commands out between the single characters. The waits and
    // wake-up values are copied once, so a change made meanwhile affects only the next call. With
    // the default values a silent phone costs about 2000 ms for "ATZ\r", five tries of 1000 ms and
    // four pauses of 100 ms, 7.4 seconds in all.
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    const VLMGSM_TIMING timing = VLMGSM_GetTiming();
    const DWORD rounds = g_wakeRounds.load();
    const DWORD delayMs = g_wakeDelayMs.load();

    {
        CCommParam reset(kAtz);
        if (COMM_Communicate(reset, CappedTimeout(timing.resetWaitMs)) == COMM_OK) {
            const GSM_ERROR code = GSMError(reset.GetTCPPosition());
            if (code == GSM_OK)
                return GSM_OK;
            // 0x8004000A has 10 in its low 12 bits. A phone without a SIM does answer, so waking
            // it would gain nothing and the call ends here. Other answers, a plain "ERROR"
            // included, and a time-out go on to the wake-up.
            if ((code & 0xFFF) == kNoSimError)
                return GSM_E_LINK_LOST;
        }
    }

    // The phone did not take the command line: wake it character by character.
    for (DWORD round = 0; round < rounds; ++round) {
        bool echoed = false;
        // The same value limits the rounds and the tries of "A" within a round. If the last try
        // times out too, the whole call fails, not just this round, since a phone that echoes
        // nothing will not take the next letters either.
        for (DWORD attempt = 0; attempt < rounds && !echoed; ++attempt) {
            CCommParam wake("A", g_echoA);
            const DWORD result = COMM_Communicate(wake, CappedTimeout(timing.echoWaitMs));
            if (result == COMM_OK) {
                echoed = true;
            } else if (result == COMM_LINK_DOWN) {
                return GSM_E_LINK_LOST;
            } else if (result != COMM_TIMEOUT) {
                return GSM_E_UNEXPECTED;
            } else if (attempt + 1 == rounds) {
                return GSM_E_FAIL;
            } else {
                SleepMs(delayMs);
            }
        }

        bool lettersEchoed = true;
        // Together with the echoed "A" these letters spell the reset command on the phone's side.
        // Each waits for its own echo before the next is sent, and a missing echo abandons the
        // round.
        for (CTCPattern* letter : {&g_echoT, &g_echoZ}) {
            CCommParam wake(letter->text, *letter);
            const DWORD result = COMM_Communicate(wake, CappedTimeout(timing.echoWaitMs));
            if (result == COMM_LINK_DOWN)
                return GSM_E_LINK_LOST;
            if (result != COMM_OK) {
                lettersEchoed = false;
                break;
            }
        }
        if (lettersEchoed) {
            // The CR completes the command typed so far. No pattern is passed, so the registered
            // ones end the reply and it can be classified like that of "ATZ\r".
            CCommParam enter("\r");
            const DWORD result = COMM_Communicate(enter, CappedTimeout(timing.resetWaitMs));
            if (result == COMM_LINK_DOWN)
                return GSM_E_LINK_LOST;
            if (result == COMM_OK) {
                const GSM_ERROR code = GSMError(enter.GetTCPPosition());
                if (code == GSM_OK)
                    return GSM_OK;
                if ((code & 0xFFF) == kNoSimError)
                    return GSM_E_LINK_LOST;
            }
        }
        // Reached when a letter was not echoed or the final answer was not usable; the next round
        // begins again with "A".
        SleepMs(delayMs);
    }
    // Also the result when the number of rounds is 0, after the one failed "ATZ\r".
    return GSM_E_FAIL;
}

// ---- the retry rule -------------------------------------------------------------

GSM_ERROR _CGSMBase::TryCommand(const GSM_COMMAND& command)
{
    // Held over all tries, pauses and resynchronisations, so another thread's command waits until
    // this one is finished. At the default waits, ten time-outs take 50 seconds even before the
    // time spent in Atz.
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    bool lastTimedOut = false;
    for (int attempt = 0; attempt < kRetryCount; ++attempt) {
        // Tested before every try, not just the first, because the link may go down during the
        // pause or the resynchronisation.
        if (!IsOpened() || (command.needsOnline && !IsOnline()))
            return GSM_E_LINK_LOST;

        // A new parameter object for each try, so the parser never sees bytes of an earlier reply.
        // The framing context is the caller's and is the same one on every try.
        CCommParam param(command.request.data(), static_cast<DWORD>(command.request.size()));
        for (CTCPattern* pattern : command.patterns)
            param.AddTCPattern(*pattern);
        if (command.framingCheck)
            param.SetFramingCheck(command.framingCheck, command.framingContext);
        const GSM_ERROR code = Communicate(param, command.timeoutMs);
        // Takes in GSM_PLAIN_ERROR as well as GSM_OK. Without a parser either is final; with one,
        // the code is returned only if the parser finds its answer, otherwise the command is tried
        // again.
        if (code >= 0) {
            if (!command.parse || command.parse(param))
                return code;
            lastTimedOut = false;   // answered, but without the answer line
        } else if (code == GSM_E_TIMEOUT) {
            lastTimedOut = true;
        } else {
            // An error number from the phone or a lost link is a definite answer, so it is not
            // repeated.
            return code;
        }

        SleepMs(VLMGSM_GetTiming().retryPauseMs);
        // When the phone cannot be resynchronised, its code replaces that of the failed try and
        // the remaining tries are dropped.
        const GSM_ERROR resync = Atz();
        if (resync < 0)
            return resync;
    }
    return lastTimedOut ? GSM_E_TIMEOUT : GSM_E_UNEXPECTED;
}

void _CGSMBase::RunCommand(const GSM_COMMAND& command)
{
    const GSM_ERROR code = TryCommand(command);
    // A plain "ERROR" is 1 and not negative, yet it throws as well: only 0 counts as success here.
    if (code != GSM_OK)
        throw _gsm_error(code, nullptr);
}

// ---- tokens ---------------------------------------------------------------------

const char* _CGSMBase::ReplyAt(const CCommParam& param, size_t offset)
{
    // The end itself is allowed: with 6 bytes received, offset 6 points just behind the last one
    // and offset 7 gives null.
    return offset <= param.responseLen ? param.response + offset : nullptr;
}

const char* _CGSMBase::TrimLeft(const char* text, const char* pattern)
{
    // Null in gives null out, as in the token functions, so calls can be chained and only the last
    // result tested.
    if (!text || !pattern)
        return nullptr;
    const char* found = std::strstr(text, pattern);
    return found ? found + std::strlen(pattern) : nullptr;
}

// The field before the delimiter and the position behind it; null when missing.
static const char* SplitField(const char* text, const char* delimiter, std::string_view& field)
{
    if (!text || !delimiter)
        return nullptr;
    const char* found = std::strstr(text, delimiter);
    if (!found)
        return nullptr;
    // The field is a view into the caller's text, not a copy, and must be used while that text is
    // still there.
    field = std::string_view(text, static_cast<size_t>(found - text));
    return found + std::strlen(delimiter);
}

static uint32_t ParseNumber(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    uint32_t value = 0;   // unsigned arithmetic wraps, which keeps the low 32 bits
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(field[i] - '0');
    // Negation wraps in the same way: "-1" gives 0xFFFFFFFF, which a signed reader turns back into
    // -1. "4294967297" gives 1.
    return negative ? 0u - value : value;
}

uint32_t _CGSMBase::ReadNumber(std::string_view field)
{
    return ParseNumber(field);
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, std::string& out, bool utf8ToAnsi)
{
    std::string_view field;
    const char* next = SplitField(text, delimiter, field);
    if (!next) {
        out.clear();
        return nullptr;
    }
    out.assign(field);
    if (utf8ToAnsi)
        out = Utf8ToAnsi(out);
    return next;
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, std::u16string& out)
{
    std::string_view field;
    const char* next = SplitField(text, delimiter, field);
    if (!next) {
        out.clear();
        return nullptr;
    }
    out = codepage::Utf8ToUtf16(std::string(field));
    return next;
}

template <typename Number>
static const char* NumberToken(const char* text, const char* delimiter, Number* out)
{
    std::string_view field;
    const char* next = SplitField(text, delimiter, field);
    // A null out skips the field but still moves on behind the delimiter.
    if (next && out) {
        const uint32_t bits = ParseNumber(field);
        // Going through int32_t keeps the sign where Number is wider than 32 bits: "-1" is -1 as a
        // long, but 4294967295 as a 64-bit unsigned long.
        if constexpr (std::is_signed_v<Number>)
            *out = static_cast<Number>(static_cast<int32_t>(bits));
        else
            *out = static_cast<Number>(bits);
    }
    return next;
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, int* out)
{
    return NumberToken(text, delimiter, out);
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, unsigned int* out)
{
    return NumberToken(text, delimiter, out);
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, long* out)
{
    return NumberToken(text, delimiter, out);
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, unsigned long* out)
{
    return NumberToken(text, delimiter, out);
}

// Two-digit years: 0 to 78 are 2000 to 2078, 79 to 99 are 1979 to 1999 (79 and
// 80 too, which the date class would otherwise refuse as years below 100). Years
// of three digits or more and negative ones stand as they are.
static int FullYear(int year)
{
    if (year >= 0 && year <= 78)
        return 2000 + year;
    if (year >= 79 && year <= 99)
        return 1900 + year;
    return year;
}

const char* _CGSMBase::GetToken(const char* text, const char* delimiter, COleDateTime& out,
                                GSM_DATEFMT dateFormat, GSM_TIMEFMT timeFormat)
{
    std::string_view field;
    const char* next = SplitField(text, delimiter, field);
    if (!next)
        return nullptr;

    // Up to six numbers split at any of "/ :,", up to the first empty piece.
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    // "24/03/15,10:20:30+04" in year-first order gives 24, 3, 15, 10, 20 and 30; the last piece is
    // "30+04", and its number ends at the plus sign. FullYear then makes 2024 of 24. Pieces that
    // are not there stay 0.
    size_t start = 0;
    for (int n = 0; n < 6 && start <= field.size(); ++n) {
        size_t end = field.find_first_of("/ :,", start);
        if (end == std::string_view::npos)
            end = field.size();
        if (end == start)
            break;
        numbers[n] = static_cast<int32_t>(ParseNumber(field.substr(start, end - start)));
        start = end + 1;
    }

    int year = 0, month = 0, day = 0;
    switch (dateFormat) {
    case GSM_DATEFMT_YMD: year = numbers[0]; month = numbers[1]; day = numbers[2]; break;
    case GSM_DATEFMT_DMY: day = numbers[0]; month = numbers[1]; year = numbers[2]; break;
    case GSM_DATEFMT_MDY: month = numbers[0]; day = numbers[1]; year = numbers[2]; break;
    default: break;
    }
    int hour = 0, minute = 0, second = 0;
    if (timeFormat == GSM_TIMEFMT_HMS) {
        hour = numbers[3];
        minute = numbers[4];
        second = numbers[5];
    }
    // A date that is refused only marks out as invalid. The position is still returned, so the
    // caller can read the fields behind it and must check the status itself.
    if (out.SetDateTime(FullYear(year), month, day, hour, minute, second) != 0)
        out.SetStatus(COleDateTime::invalid);
    return next;
}

const char* _CGSMBase::GetTokenQuota(const char* text, const char* delimiter, std::string& out)
{
    out.clear();
    if (!text || !delimiter)
        return nullptr;
    // An unquoted field is accepted only when it is empty, that is, when the delimiter comes at
    // once. Other unquoted text gives null.
    if (*text != '"') {
        const size_t len = std::strlen(delimiter);
        return std::strncmp(text, delimiter, len) == 0 ? text + len : nullptr;
    }
    // Searching for quote and delimiter together lets the field hold the delimiter: from "a,b",145
    // with a comma as delimiter, out becomes a,b and the result points at 145.
    const std::string closing = std::string("\"") + delimiter;
    const char* found = std::strstr(text + 1, closing.c_str());
    if (!found)
        return nullptr;
    out.assign(text + 1, found);
    return found + closing.size();
}

// ---- text conversions -------------------------------------------------------------

// The phone's text is taken into at most 260 UTF-16 units, the terminator included;
// a longer one stays as it was received.
static constexpr size_t kAnsiUnits = 260;

std::string _CGSMBase::Utf8ToAnsi(const std::string& utf8)
{
    const std::u16string wide = codepage::Utf8ToUtf16(utf8);
    // 259 units and the terminator just fit; from 260 units on the caller gets the UTF-8 bytes
    // back unconverted.
    if (wide.size() + 1 > kAnsiUnits)
        return utf8;
    return codepage::Utf16ToAnsi(wide);
}

std::string _CGSMBase::AnsiToUtf8(const std::string& ansi)
{
    return codepage::AnsiToUtf8(ansi);
}

// ---- requests -----------------------------------------------------------------------

bool _CGSMBase::IsQuotableField(std::string_view text)
{
    return text.find_first_of("\"\r\n\x1A\x1B") == std::string_view::npos;
}

const char* _CGSMBase::QuotedField(const std::string& text)
{
    if (!IsQuotableField(text))
        throw _gsm_error(GSM_E_INVALIDARG, nullptr);
    // Points into the caller's string, which must outlive the use of the pointer. A temporary
    // lasts until the end of the full expression, long enough for a FormatRequest call around it.
    return text.c_str();
}

std::string _CGSMBase::FormatRequest(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // pass that writes.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        // One byte more for the terminator that vsnprintf writes, cut off again afterwards. A
        // length of 0 or a format error gives an empty string.
        out.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return out;
}
