// Identity, lock state and password check, and the cached identity getters.
#include "VLMGSMAPI/Basic.h"

#include "VLMGSMAPI/ConnectionCache.h"

namespace {

// Asks the phone for its identity and lock state, dials and hangs up, and checks the lock
// password. A query fills a GSM_COMMAND whose parse callback runs one of the static parsers on the
// answer, and RunCommand carries it out; Atd and Ath instead take the phone lock and call
// Communicate themselves. The VLMGSM_ getters put three cache items in front of the identity
// queries and turn a failure into false with a fallback value. VLMGSM_GetModelId only looks into
// the cache.
constexpr char kCgmi[] = "AT+CGMI \r\n";
constexpr char kCgmm[] = "AT+CGMM \r\n";
constexpr char kInfo[] = "AT+INFO \r\n";
constexpr char kLockQuery[] = "AT+LOCK=?\r\n";
constexpr char kHangUp[] = "ATH0\r\n";

// Behind the echo come its CR LF; the information answer then has a 7-character
// prefix ("+INFO: ").
constexpr size_t kEchoEnd = 2;
// With a requestLen of 10 for "AT+INFO \r\n", the first number starts at offset 10 + 2 + 7 = 19.
constexpr size_t kInfoPrefix = 7;

// Name and id are cached as one item, so the id always belongs to the name stored beside it.
struct ModelIdentity {
    std::string name;   // normalised
    MODELID id = MODELID_NONE;
};

cache::Item<std::string> g_manufacturer;
cache::Item<ModelIdentity> g_model;
cache::Item<GSM_PHONEINFO> g_phoneInfo;

// For 0x1A5 the high nibble is 0xA and the low one 5; bits above the low byte are dropped.
DWORD HighNibble(uint32_t n) { return (n >> 4) & 0xF; }
DWORD LowNibble(uint32_t n) { return n & 0xF; }
// For 0x12345 the high byte is 0x23 and the low one 0x45; bits above the low 16 are dropped.
DWORD HighByte(uint32_t n) { return (n >> 8) & 0xFF; }
DWORD LowByte(uint32_t n) { return n & 0xFF; }

} // namespace

// ---- parsers ------------------------------------------------------------------------

bool CGSMBasic::ParseManufacturer(const CCommParam& param, std::string& manufacturer)
{
    return GetToken(ReplyAt(param, param.requestLen + kEchoEnd), "\r", manufacturer) != nullptr;
}

bool CGSMBasic::ParseModelName(const CCommParam& param, std::string& modelName)
{
    // Finds the name by trimming text off the front, not by an offset from requestLen as
    // ParseManufacturer does.
    const char* p = TrimLeft(param.response, "CGMM");
    p = TrimLeft(p, "\r\n\r\n");
    return GetToken(p, "\r\n", modelName) != nullptr;
}

bool CGSMBasic::ParsePhoneInfo(const CCommParam& param, GSM_PHONEINFO& info)
{
    const char* p = ReplyAt(param, param.requestLen + kEchoEnd + kInfoPrefix);
    // Nine numbers, then two quoted texts. In 1,2,3,4,5,6,7,8,9,"A","B" the first eight end at a
    // comma, the ninth at the comma and quote that open text1, and the texts are A and B.
    unsigned int n[9] = {};
    for (int i = 0; i < 8; ++i)
        p = GetToken(p, ",", &n[i]);
    p = GetToken(p, ",\"", &n[8]);
    std::string text1, text2;
    p = GetToken(p, "\",\"", text1);
    p = GetToken(p, "\"", text2);
    // The only check for the whole chain, so a failed step has to come through the later GetToken
    // calls as null. The record is written only below this point and stays untouched by a bad
    // answer.
    if (!p)
        return false;

    info.info1High = HighNibble(n[0]);
    info.info1Low = LowNibble(n[0]);
    info.info2 = n[1];
    info.info3High = HighNibble(n[2]);
    info.info3Low = LowNibble(n[2]);
    info.info4 = n[3];
    info.info5High = HighNibble(n[4]);
    info.info5Low = LowNibble(n[4]);
    // A sixth number of 0x21 gives dateFormat 2 and info6Low 1.
    info.dateFormat = HighNibble(n[5]);
    info.info6Low = LowNibble(n[5]);
    info.info7High = HighByte(n[6]);
    info.info7Low = LowByte(n[6]);
    // An eighth number of 32894 (0x807E) gives a width of 128 and info8Low 126, the same pair
    // SetDefaultPhoneInfo uses.
    info.imageWidth = HighByte(n[7]);
    info.info8Low = LowByte(n[7]);
    info.info9High = HighNibble(n[8]);
    info.info9Low = LowNibble(n[8]);
    info.text1 = std::move(text1);
    info.text2 = std::move(text2);
    return true;
}

bool CGSMBasic::ParseLockState(const CCommParam& param, bool& messageLock, bool& callLogLock)
{
    int messages = 0, callLog = 0;
    const char* p = GetToken(TrimLeft(param.response, "+LOCK: "), ",", &messages);
    if (!p)
        return false;
    // Any value but 0 counts as locked. This output is set before the second number is read, so
    // the two outputs belong together only when the result is true.
    messageLock = messages != 0;
    if (!GetToken(p, "\r\n", &callLog))
        return false;
    callLogLock = callLog != 0;
    return true;
}

// Leaves text1 and text2 alone too; they keep what the caller's record held.
void SetDefaultPhoneInfo(GSM_PHONEINFO& info)
{
    info.info1High = 1;
    info.info1Low = 1;
    info.info2 = 3;
    info.info3High = 0;
    info.info3Low = 0;
    info.info4 = 0;
    info.info5High = 1;
    info.info5Low = 1;
    info.dateFormat = GSM_DATEFMT_DMY;
    info.info6Low = 1;
    info.info7Low = 0;
    info.imageWidth = 128;
    info.info8Low = 126;
    info.info9High = 1;
    info.info9Low = 4;
}

// ---- commands -----------------------------------------------------------------------

GSM_ERROR CGSMBasic::Atd(const std::string& text)
{
    // Held across the open check and the exchange, so both happen under one lock. It is recursive,
    // so a thread that already holds it can call in.
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (!IsOpened())
        return GSM_E_LINK_LOST;
    // Nothing is added behind the text, so a line end has to come from the caller. The string is a
    // named local because param is built from its data pointer and is used until Communicate
    // returns.
    const std::string request = "ATD" + text;
    CCommParam param(request.data(), static_cast<DWORD>(request.size()));
    return Communicate(param, kDialTimeoutMs);
}

GSM_ERROR CGSMBasic::Ath()
{
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (!IsOpened())
        return GSM_E_LINK_LOST;
    CCommParam param(kHangUp);
    return Communicate(param, kDialTimeoutMs);
}

void CGSMBasic::GetManufacturer(std::string& manufacturer)
{
    GSM_COMMAND command;
    command.request = kCgmi;
    command.parse = [&](const CCommParam& param) { return ParseManufacturer(param, manufacturer); };
    RunCommand(command);
}

void CGSMBasic::GetModelName(std::string& modelName)
{
    GSM_COMMAND command;
    command.request = kCgmm;
    command.needsOnline = false;
    command.parse = [&](const CCommParam& param) { return ParseModelName(param, modelName); };
    RunCommand(command);
}

void CGSMBasic::GetPhoneInfo(GSM_PHONEINFO* info)
{
    // Checked before anything is sent, because the parse callback dereferences the pointer.
    if (!info)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    GSM_COMMAND command;
    command.request = kInfo;
    command.parse = [&](const CCommParam& param) { return ParsePhoneInfo(param, *info); };
    RunCommand(command);
}

void CGSMBasic::GetLockState(bool& messageLock, bool& callLogLock)
{
    GSM_COMMAND command;
    command.request = kLockQuery;
    command.needsOnline = false;
    command.parse = [&](const CCommParam& param) { return ParseLockState(param, messageLock, callLogLock); };
    RunCommand(command);
}

GSM_ERROR CGSMBasic::CheckPassword(const std::string& password)
{
    GSM_COMMAND command;
    // The four commas leave four fields empty, which makes the password the fifth; it passes
    // through QuotedField because it stands between quotes.
    command.request = FormatRequest("AT+FSSL=,,,,\"%s\"\r\n", QuotedField(password));
    command.needsOnline = false;
    // TryCommand returns the code where RunCommand throws, so a refused password can be an
    // ordinary result and the other failures are thrown below.
    const GSM_ERROR code = TryCommand(command);
    if (code != GSM_OK && code != GSM_E_WRONG_PASSWORD)
        throw _gsm_error(code, nullptr);
    return code;
}

// ---- cached getters ---------------------------------------------------------------

MODELID VLMGSM_GetModelId()
{
    ModelIdentity model;
    // No query is passed here, so the result stays MODELID_NONE until VLMGSM_GetModelName has
    // filled the cache.
    return g_model.Peek(model) ? model.id : MODELID_NONE;
}

bool VLMGSM_GetManufacturer(std::string& manufacturer)
{
    return g_manufacturer.Get(
        manufacturer, false,
        [](std::string& value) {
            CGSMBasic().GetManufacturer(value);
            // Always true, since a failed query leaves the callback as an exception instead of
            // reaching this line.
            return true;
        },
        [](std::string& out) { out.clear(); });
}

bool VLMGSM_GetModelName(std::string& modelName)
{
    ModelIdentity model;
    const bool ok = g_model.Get(
        model, false,
        [](ModelIdentity& value) {
            std::string raw;
            CGSMBasic().GetModelName(raw);
            // Normalising comes first because the id is looked up by the normalised name.
            value.name = NormaliseModelName(raw);
            value.id = ModelIdForName(value.name);
            return true;
        },
        [](ModelIdentity& out) { out = ModelIdentity{}; });
    // Copied on failure as well: the fallback has reset model by then, so the caller gets an empty
    // name.
    modelName = model.name;
    return ok;
}

bool VLMGSM_GetPhoneInfo(GSM_PHONEINFO& info)
{
    return g_phoneInfo.Get(
        info, false,
        [](GSM_PHONEINFO& value) {
            CGSMBasic().GetPhoneInfo(&value);
            return true;
        },
        [](GSM_PHONEINFO& out) { SetDefaultPhoneInfo(out); });
}
