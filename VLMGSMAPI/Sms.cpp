// The SMS commands in text mode.
#include "VLMGSMAPI/Sms.h"

#include "VLMGSMAPI/StoreCounts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

bool CGSMSMS::flagShowDetailHeader = true;

namespace {

constexpr char kQuoteCommaQuote[] = "\",\"";
constexpr char kQuoteComma[] = "\",";
constexpr char kCommaQuote[] = ",\"";
constexpr char kLineEnd[] = "\r\n";
constexpr std::string_view kBodyEnd = "\r\n\r\nOK";
constexpr std::string_view kFinalOk = "\r\n\r\nOK\r\n";
constexpr char kCtrlZ = '\x1A';

// The phone asks for the message text with this at the end of its reply.
CTCPattern g_prompt("> ", true);

constexpr const char* kStatWords[] = {
    "REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "PRO UNREAD", "PRO READ", "PRO UNSENT", "PRO SENT", "ALL",
};

// The user-data header indicator of the first octet, and the flags kept of it.
constexpr int kUdhIndicator = 0x40;
constexpr int kFoFlagsMask = 0x43;

// Information elements of the user-data header that number the parts.
constexpr uint8_t kIeConcat8 = 0;    // reference, total, part
constexpr uint8_t kIeConcat16 = 8;   // reference (two bytes), total, part

std::string_view Response(const CCommParam& param)
{
    return std::string_view(param.response, param.responseLen);
}

bool IsStored(GSM_SMS_STAT stat)
{
    return stat == GSM_SMS_STO_UNSENT || stat == GSM_SMS_STO_SENT || stat == GSM_SMS_PRO_UNSENT
        || stat == GSM_SMS_PRO_SENT;
}

bool IsWapPush(const std::string& body)
{
    const size_t start = body.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    std::string lower = body.substr(start, 8);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* prefix : {"//cburl", "//pp", "//wd"}) {
        if (lower.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A reply to "+CMGR" ends with the final OK behind the message text and nothing
// else: an "OK" line inside the text, arriving at the end of a read, is not the
// end. A reply without the answer line (an error) is left to the patterns, and
// so is one that has filled the response and cannot end as it should.
TCPFraming MessageFraming(const char* response, DWORD length, DWORD* offset, void*)
{
    const std::string_view reply(response, length);
    if (reply.find("+CMGR: ") == std::string_view::npos || length >= CCommParam::kMaxResponseLen)
        return TCP_FRAMING_NONE;
    if (reply.size() < kFinalOk.size() || reply.substr(reply.size() - kFinalOk.size()) != kFinalOk)
        return TCP_FRAMING_PARTIAL;
    *offset = static_cast<DWORD>(reply.size() - std::strlen("OK\r\n"));
    return TCP_FRAMING_COMPLETE;
}

// The phone echoes the message text before it answers; a line of the text that
// reads "OK" must not end the exchange. The patterns are tested behind the echo
// once it is in (the Ctrl-Z echoed or not); a phone that echoes the text in
// another form is left to the patterns.
TCPFraming BehindBodyEcho(const char* response, DWORD length, DWORD* offset, void* context)
{
    const std::string& sent = *static_cast<const std::string*>(context);
    size_t same = 0;
    while (same < length && same < sent.size() && response[same] == sent[same])
        ++same;
    if (same == length && same < sent.size())
        return TCP_FRAMING_PARTIAL;
    if (same > 0 && same + 1 >= sent.size()) {
        *offset = static_cast<DWORD>(same);
        return TCP_FRAMING_BEHIND;
    }
    return TCP_FRAMING_NONE;
}

void SleepMs(DWORD ms)
{
    const DWORD cap = VLMGSM_GetTiming().commandTimeoutCapMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(cap != 0 ? std::min(ms, cap) : ms));
}

bool PromptCame(const CCommParam& param, GSM_ERROR code)
{
    const char* at = param.GetTCPPosition();
    return code == GSM_E_UNEXPECTED && at && std::strncmp(at, "> ", 2) == 0;
}

} // namespace

const char* SmsStatWord(GSM_SMS_STAT stat)
{
    return stat >= GSM_SMS_REC_UNREAD && stat <= GSM_SMS_ALL ? kStatWords[stat] : "";
}

GSM_SMS_STAT SmsStatOfWord(std::string_view word)
{
    for (int stat = GSM_SMS_REC_UNREAD; stat < GSM_SMS_ALL; ++stat) {
        if (word == kStatWords[stat])
            return static_cast<GSM_SMS_STAT>(stat);
    }
    return GSM_SMS_ALL;
}

// ---- parsers ------------------------------------------------------------------

bool CGSMSMS::IsSendableBody(std::string_view body)
{
    // Ctrl-Z ends the message on the phone and ESC cancels it; what followed would
    // run as commands.
    return body.size() <= kMaxBodyBytes && body.find_first_of("\x1A\x1B") == std::string_view::npos;
}

bool CGSMSMS::ParseStorageInfo(std::string_view response, unsigned int& used, unsigned int& total)
{
    // The first pair only: the total ends at the comma behind it. A count
    // without digits is no count, not an empty store.
    const std::string text(response);
    std::string u, t;
    const char* p = TrimLeft(text.c_str(), "CPMS: ");
    p = GetToken(p, ",", u);
    p = GetToken(p, kLineEnd, t);
    const auto hasDigit = [](const std::string& field) {
        const size_t at = field.find_first_not_of(" \t");
        return at != std::string::npos && field[at] >= '0' && field[at] <= '9';
    };
    if (!p || !hasDigit(u) || !hasDigit(t))
        return false;
    used = ReadNumber(u);
    total = ReadNumber(t);
    return true;
}

bool CGSMSMS::ParseSavedIndex(std::string_view response, int& index)
{
    // The phone's answer follows the echo of the text, which may hold anything.
    const size_t at = response.rfind("CMGW: ");
    if (at == std::string_view::npos)
        return false;
    const std::string text(response.substr(at + std::strlen("CMGW: ")));
    int value = 0;
    if (!GetToken(text.c_str(), kLineEnd, &value))
        return false;
    index = value;
    return true;
}

bool CGSMSMS::ParseItem(std::string_view response, int index, bool detailHeader, GSM_SMS_ITEM& item)
{
    const size_t prefix = response.find("CMGR: \"");
    if (prefix == std::string_view::npos)
        return false;
    // The header fields are looked for in the header line only; the text follows it.
    const size_t headerStart = prefix + std::strlen("CMGR: \"");
    const size_t headerEnd = response.find(kLineEnd, headerStart);
    if (headerEnd == std::string_view::npos)
        return false;
    const std::string header(response.substr(headerStart, headerEnd + 2 - headerStart));
    const size_t bodyStart = headerEnd + 2;

    GSM_SMS_ITEM m = item;
    std::string word, rest;
    m.stat = GetToken(header.c_str(), kQuoteCommaQuote, word) ? SmsStatOfWord(word) : GSM_SMS_ALL;

    const char* p = nullptr;
    if (m.stat == GSM_SMS_ALL) {
        // A status report: a number follows the word.
        p = GetToken(header.c_str(), kQuoteComma, word);
        m.stat = SmsStatOfWord(word);
        if (m.stat == GSM_SMS_ALL)
            return false;   // no word this system knows: nothing to show as a message
        p = GetToken(p, ",", &m.firstOctet);
        p = GetToken(p, kCommaQuote, &m.messageRef);
        p = GetToken(p, kQuoteComma, m.address);
        p = GetToken(p, kCommaQuote, &m.addressType);
        p = GetToken(p, kQuoteCommaQuote, m.time, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS);
        p = GetToken(p, kQuoteComma, m.time, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS);
        p = GetToken(p, kLineEnd, &m.reportStatus);
        if (!p)
            return false;
        m.body.clear();
    } else {
        p = GetToken(header.c_str(), kQuoteCommaQuote, word);
        p = GetToken(p, kQuoteCommaQuote, m.address);
        if (IsStored(m.stat)) {
            if (detailHeader) {
                p = GetToken(p, kQuoteComma, m.alpha);
                p = GetToken(p, ",", &m.addressType);
                p = GetToken(p, ",", &m.firstOctet);
                p = GetToken(p, kLineEnd, rest);
            } else {
                p = GetToken(p, "\"\r\n", m.alpha);
            }
        } else {
            p = GetToken(p, kQuoteCommaQuote, m.alpha);
            if (detailHeader) {
                p = GetToken(p, kQuoteComma, m.time, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS);
                p = GetToken(p, ",", &m.addressType);
                p = GetToken(p, ",", &m.firstOctet);
                p = GetToken(p, kLineEnd, rest);
            } else {
                p = GetToken(p, "\"\r\n", m.time, GSM_DATEFMT_YMD, GSM_TIMEFMT_HMS);
            }
        }
        if (!p)
            return false;
        // The text ends at the final result, so a line of it that reads "OK"
        // stays part of it.
        const size_t bodyEnd = response.rfind(kBodyEnd);
        if (bodyEnd == std::string_view::npos || bodyEnd < bodyStart - 2)
            return false;
        m.body = bodyEnd < bodyStart ? std::string() : std::string(response.substr(bodyStart, bodyEnd - bodyStart));
    }

    m.foFlags = static_cast<DWORD>(m.firstOctet & kFoFlagsMask);
    if (m.firstOctet & kUdhIndicator) {
        m.kind = GSM_SMS_KIND_EMS;
        SetEMSConcatInfo(index, m);
    } else {
        m.kind = IsWapPush(m.body) ? GSM_SMS_KIND_WAPPUSH : GSM_SMS_KIND_PLAIN;
    }
    item = m;
    return true;
}

void CGSMSMS::SetEMSConcatInfo(int index, GSM_SMS_ITEM& item)
{
    // Hexadecimal pairs; a character that is no digit leaves its half 0.
    std::vector<uint8_t> bytes(item.body.size() / 2, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(item.body[2 * i]);
        const int low = HexDigit(item.body[2 * i + 1]);
        if (high >= 0)
            bytes[i] = static_cast<uint8_t>((bytes[i] & 0x0F) | (high << 4));
        if (low >= 0)
            bytes[i] = static_cast<uint8_t>((bytes[i] & 0xF0) | low);
    }
    if (bytes.empty())
        return;
    item.emsRef = index;
    item.emsPart = 1;
    item.emsTotal = 1;

    // The header's elements, none read past the header's length or the bytes there are.
    const size_t end = std::min(bytes.size(), size_t{1} + bytes[0]);
    for (size_t at = 1; at + 2 <= end;) {
        const uint8_t id = bytes[at];
        const size_t data = at + 2;
        if (id == kIeConcat8) {
            if (data + 3 <= end) {
                item.emsRef = bytes[data];
                item.emsTotal = bytes[data + 1];
                item.emsPart = bytes[data + 2];
            }
            return;
        }
        if (id == kIeConcat16) {
            if (data + 4 <= end) {
                item.emsRef = (bytes[data] << 8) | bytes[data + 1];
                item.emsTotal = bytes[data + 2];
                item.emsPart = bytes[data + 3];
            }
            return;
        }
        at = data + bytes[at + 1];
    }
}

// ---- commands -----------------------------------------------------------------

void CGSMSMS::GetStorageInfo(GSM_STORAGE storage, unsigned int* used, unsigned int* total)
{
    if (!used || !total)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    GSM_COMMAND command;
    // The store is named for reading and deleting and for writing: one word
    // alone selects only the first, and a message saved would land elsewhere.
    command.request = FormatRequest("AT+CPMS=\"%s\",\"%s\"\r\n", StorageWord(storage), StorageWord(storage));
    command.parse = [&](const CCommParam& param) { return ParseStorageInfo(Response(param), *used, *total); };
    RunCommand(command);
}

void CGSMSMS::SelectStorage(GSM_STORAGE storage)
{
    unsigned int used = 0, total = 0;
    GetStorageInfo(storage, &used, &total);
}

void CGSMSMS::SetTextModeParam(int fo, int vp, int pid, int dcs)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CSMP=%d,%d,%d,%d\r\n", fo, vp, pid, dcs);
    RunCommand(command);
}

void CGSMSMS::SetMsgFormat(int format)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CMGF=%d\r\n", format);
    RunCommand(command);
}

void CGSMSMS::ShowDetailHeaderInfo(bool show)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CSDH=%d\r\n", show ? 1 : 0);
    RunCommand(command);
    flagShowDetailHeader = show;
}

void CGSMSMS::ReadItem(GSM_STORAGE storage, int index, GSM_SMS_ITEM* item, bool select)
{
    if (!item)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (select)
        SelectStorage(storage);
    const bool detailHeader = flagShowDetailHeader;
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CMGR=%d\r\n", index);
    command.parse = [&](const CCommParam& param) { return ParseItem(Response(param), index, detailHeader, *item); };
    // Only the final OK ends the reply: a line of the message text may read "OK".
    command.framingCheck = MessageFraming;
    RunCommand(command);
}

void CGSMSMS::DeleteMessage(int index)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CMGD=%d\r\n", index);
    RunCommand(command);
}

void CGSMSMS::DeleteItem(GSM_STORAGE storage, int index, bool select)
{
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (select)
        SelectStorage(storage);
    DeleteMessage(index);
    if (storage == GSM_STORAGE_ME || storage == GSM_STORAGE_SM)
        storecounts::AdjustSmsUsed(storage, -1);
}

void CGSMSMS::MarkReadFlag(GSM_STORAGE storage, int index, bool select)
{
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (select)
        SelectStorage(storage);
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CMGU=%d\r\n", index);
    RunCommand(command);
}

GSM_ERROR CGSMSMS::SendBody(const std::string& text, DWORD timeoutMs, CCommParam& param)
{
    param.SetRequest(text.data(), static_cast<DWORD>(text.size()));
    param.SetFramingCheck(BehindBodyEcho, const_cast<std::string*>(&text));
    return Communicate(param, timeoutMs);
}

GSM_ERROR CGSMSMS::SendMessageA(const std::string& destination, int addressType, const std::string& body, int fo,
                                int vp, int pid)
{
    if (!IsSendableBody(body))
        throw _gsm_error(GSM_E_INVALIDARG, nullptr);
    const std::string request = FormatRequest("AT+CMGS=\"%s\",%d\r\n", QuotedField(destination), addressType);

    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    SetMsgFormat(1);
    SetTextModeParam(fo, vp, pid, 0);
    if (!IsOpened() || !IsOnline())
        throw _gsm_error(GSM_E_LINK_LOST, nullptr);

    CCommParam prompt(request.data(), static_cast<DWORD>(request.size()), g_prompt);
    GSM_ERROR code = Communicate(prompt, kPromptTimeoutMs);
    if (code == GSM_E_TIMEOUT)
        SleepMs(kPromptGraceMs);
    // A prompt that did not come in time may still be on its way: the text is
    // sent all the same.
    if (!PromptCame(prompt, code) && code != GSM_OK && code != GSM_E_TIMEOUT)
        throw _gsm_error(code, nullptr);
    if (!IsOpened() || !IsOnline())
        throw _gsm_error(GSM_E_LINK_LOST, nullptr);

    const std::string text = body + kCtrlZ;
    CCommParam answer;
    code = SendBody(text, kSendBodyTimeoutMs, answer);
    if (code != GSM_OK)
        throw _gsm_error(code, nullptr);
    return GSM_OK;
}

GSM_ERROR CGSMSMS::SaveMessage(GSM_STORAGE storage, const std::string& destination, int addressType,
                               GSM_SMS_STAT stat, const std::string& body, int* index, bool select)
{
    if (!index)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    if (!IsSendableBody(body))
        throw _gsm_error(GSM_E_INVALIDARG, nullptr);
    const std::string request =
        FormatRequest("AT+CMGW=\"%s\",%d,\"%s\"\r\n", QuotedField(destination), addressType, SmsStatWord(stat));

    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (select)
        SelectStorage(storage);
    SetMsgFormat(1);
    if (!IsOpened() || !IsOnline())
        throw _gsm_error(GSM_E_LINK_LOST, nullptr);

    CCommParam prompt(request.data(), static_cast<DWORD>(request.size()), g_prompt);
    GSM_ERROR code = Communicate(prompt, kPromptTimeoutMs);
    const bool promptTimedOut = code == GSM_E_TIMEOUT;
    if (promptTimedOut)
        SleepMs(kPromptGraceMs);
    if (!PromptCame(prompt, code) && code != GSM_OK && !promptTimedOut)
        throw _gsm_error(code, nullptr);

    const std::string text = body + kCtrlZ;
    CCommParam answer;
    code = SendBody(text, kSaveBodyTimeoutMs, answer);
    if (code >= 0 && !ParseSavedIndex(Response(answer), *index))
        throw _gsm_error(GSM_E_INVALIDARG, nullptr);
    if (promptTimedOut && code == GSM_OK) {
        // The text may have gone in as typed commands: a message stored this way
        // is removed again (it was never counted) and the save reports the time-out.
        try {
            DeleteMessage(*index);
        } catch (const _gsm_error&) {
        }
        throw _gsm_error(GSM_E_TIMEOUT, nullptr);
    }
    if (code != GSM_OK)
        throw _gsm_error(code, nullptr);
    if (storage == GSM_STORAGE_ME || storage == GSM_STORAGE_SM)
        storecounts::AdjustSmsUsed(storage, 1);
    return GSM_OK;
}
