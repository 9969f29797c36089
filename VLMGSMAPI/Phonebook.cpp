// The phonebook commands: store selection, counts, limits, and entries in the
// layout of the store and the model.
#include "VLMGSMAPI/Phonebook.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The delimiters of an entry line, named by their characters.
constexpr char kQuoteCommaQuote[] = "\",\"";
constexpr char kQuoteComma[] = "\",";
constexpr char kCommaQuote[] = ",\"";
constexpr char kQuote[] = "\"";

// The answer line behind the prefix, its line end included, so that no field of
// a short or damaged line is looked for in the lines behind it. Empty when the
// prefix is not there.
bool AnswerLine(std::string_view response, std::string_view prefix, std::string& line)
{
    const size_t at = response.find(prefix);
    if (at == std::string_view::npos)
        return false;
    const size_t start = at + prefix.size();
    const size_t cr = response.find('\r', start);
    const size_t end = cr == std::string_view::npos ? response.size() : std::min(cr + 2, response.size());
    line.assign(response.substr(start, end - start));
    return true;
}

std::string_view Response(const CCommParam& param)
{
    return std::string_view(param.response, param.responseLen);
}

} // namespace

const char* StorageWord(GSM_STORAGE storage)
{
    switch (storage) {
    case GSM_STORAGE_BM: return "BM";
    case GSM_STORAGE_ME: return "ME";
    case GSM_STORAGE_MT: return "MT";
    case GSM_STORAGE_SM: return "SM";
    case GSM_STORAGE_TA: return "TA";
    }
    return "";
}

GSM_PB_LAYOUT PhonebookLayout(MODELID model)
{
    const GSM_MODEL* entry = FindModel(model);
    return entry ? entry->pbLayout : GSM_PB_LAYOUT_A;
}

// ---- parsers ------------------------------------------------------------------

bool CGSMPhonebook::ParseStorageInfo(std::string_view response, unsigned int& used, unsigned int& total)
{
    std::string line;
    if (!AnswerLine(response, "CPBS: ", line))
        return false;
    std::string word;
    unsigned int u = 0, t = 0;
    const char* p = GetToken(line.c_str(), ",", word);
    p = GetToken(p, ",", &u);
    p = GetToken(p, "\r\n", &t);
    if (!p)
        return false;
    used = u;
    total = t;
    return true;
}

bool CGSMPhonebook::ParseRestriction(std::string_view response, GSM_STORAGE storage, GSM_PB_RESTRICTION& restriction)
{
    std::string line;
    if (!AnswerLine(response, ": (", line))
        return false;
    GSM_PB_RESTRICTION r = restriction;
    const char* p = GetToken(line.c_str(), "-", &r.minIndex);
    p = GetToken(p, "),", &r.maxIndex);
    if (storage == GSM_STORAGE_ME) {
        p = GetToken(p, ",", &r.numberLength);
        p = GetToken(p, ",", &r.textLength);
        p = GetToken(p, ",", &r.urlLength);
        p = GetToken(p, ",", &r.emailLength);
        p = GetToken(p, "\r\n", &r.memoLength);
    } else {
        p = GetToken(p, ",", &r.numberLength);
        p = GetToken(p, "\r\n", &r.textLength);
    }
    if (!p)
        return false;
    restriction = r;
    return true;
}

bool CGSMPhonebook::ParseItem(std::string_view response, GSM_STORAGE storage, GSM_PB_LAYOUT layout, GSM_PB_ITEM& item)
{
    // A NUL the phone sends inside a text reads as a space.
    std::string text(response);
    std::replace(text.begin(), text.end(), '\0', ' ');
    std::string line;
    if (!AnswerLine(text, "CPBR: ", line))
        return false;

    GSM_PB_ITEM e = item;
    int index = 0;
    const char* p = GetToken(line.c_str(), kCommaQuote, &index);
    p = GetToken(p, kQuoteComma, e.mobile);
    p = GetToken(p, kCommaQuote, &e.mobileType);
    if (storage != GSM_STORAGE_ME) {
        p = GetToken(p, kQuote, e.name);
        if (!p)
            return false;
        e.url.clear();
        item = e;
        return true;
    }

    p = GetToken(p, kQuoteCommaQuote, e.name);
    if (layout == GSM_PB_LAYOUT_D)
        p = GetToken(p, kQuoteCommaQuote, e.secondName);
    p = GetToken(p, kQuoteComma, e.home);
    p = GetToken(p, kCommaQuote, &e.homeType);
    p = GetToken(p, kQuoteComma, e.office);
    p = GetToken(p, kCommaQuote, &e.officeType);
    p = GetToken(p, kQuoteComma, e.fax);
    p = GetToken(p, kCommaQuote, &e.faxType);
    p = GetToken(p, kQuoteComma, e.other);
    p = GetToken(p, kCommaQuote, &e.otherType);
    p = GetToken(p, kQuoteCommaQuote, e.email);
    p = GetToken(p, kQuote, e.url);
    if (!p)
        return false;

    // The model's extra fields may be missing; then they keep their values. A
    // tail that begins but breaks off is a damaged answer, not a shorter entry.
    if (layout == GSM_PB_LAYOUT_B && p[0] == ',') {
        p = GetToken(p + 1, ",", &e.groupIndex);
        p = GetToken(p, ",", &e.iconIndex);
        p = GetToken(p, "\r", &e.alert);
    } else if ((layout == GSM_PB_LAYOUT_C || layout == GSM_PB_LAYOUT_D) && p[0] == ',' && p[1] == '"') {
        p = GetToken(p + 2, kQuoteComma, e.memo);
        p = GetToken(p, ",", &e.callerGroup);
        p = GetToken(p, ",", &e.melodyAppId);
        p = GetToken(p, ",", &e.melodyIndex);
        p = GetToken(p, ",", &e.graphicIndex);
        p = GetToken(p, kCommaQuote, &e.graphicAppId);
        p = GetToken(p, kQuoteCommaQuote, e.melodyFile);
        p = GetToken(p, kQuote, e.graphicFile);
    }
    if (!p)
        return false;
    e.url.clear();
    item = e;
    return true;
}

std::string CGSMPhonebook::WriteRequest(GSM_STORAGE storage, GSM_PB_LAYOUT layout, int index, const GSM_PB_ITEM& e)
{
    if (storage != GSM_STORAGE_ME) {
        // "AT+CPBW=<index>" alone would delete the slot.
        if (e.mobile.empty())
            throw _gsm_error(GSM_E_INVALIDARG, nullptr);
        return FormatRequest("AT+CPBW=%d,\"%s\",%d,\"%s\"\r\n", index, QuotedField(e.mobile), e.mobileType,
                             QuotedField(e.name));
    }

    std::string request = FormatRequest("AT+CPBW=%d,\"%s\",%d,\"%s\",", index, QuotedField(e.mobile), e.mobileType,
                                        QuotedField(e.name));
    if (layout == GSM_PB_LAYOUT_D)
        request += FormatRequest("\"%s\",", QuotedField(e.secondName));
    request += FormatRequest("\"%s\",%d,\"%s\",%d,\"%s\",%d,\"%s\",%d,\"%s\",\"\"", QuotedField(e.home), e.homeType,
                             QuotedField(e.office), e.officeType, QuotedField(e.fax), e.faxType, QuotedField(e.other),
                             e.otherType, QuotedField(e.email));
    if (layout == GSM_PB_LAYOUT_B)
        request += FormatRequest(",%d,%d,%d", e.groupIndex, e.iconIndex, e.alert);
    if (layout == GSM_PB_LAYOUT_C || layout == GSM_PB_LAYOUT_D)
        request += FormatRequest(",\"%s\",%d,%d,%d,%d,%d,\"%s\",\"%s\"", QuotedField(e.memo), e.callerGroup,
                                 e.melodyAppId, e.melodyIndex, e.graphicIndex, e.graphicAppId,
                                 QuotedField(e.melodyFile), QuotedField(e.graphicFile));
    return request + "\r\n";
}

// ---- commands -----------------------------------------------------------------

void CGSMPhonebook::SelectStorage(GSM_STORAGE storage)
{
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CPBS=\"%s\"\r\n", StorageWord(storage));
    RunCommand(command);
}

void CGSMPhonebook::GetStorageInfo(GSM_STORAGE storage, unsigned int* used, unsigned int* total)
{
    if (!used || !total)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    SelectStorage(storage);
    GSM_COMMAND command;
    command.request = "AT+CPBS?\r\n";
    command.parse = [&](const CCommParam& param) { return ParseStorageInfo(Response(param), *used, *total); };
    RunCommand(command);
}

void CGSMPhonebook::GetRestriction(GSM_STORAGE storage, GSM_PB_RESTRICTION* restriction)
{
    if (!restriction)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    SelectStorage(storage);
    GSM_COMMAND command;
    command.request = "AT+CPBR=?\r\n";
    command.parse = [&](const CCommParam& param) { return ParseRestriction(Response(param), storage, *restriction); };
    RunCommand(command);
}

void CGSMPhonebook::ReadItem(GSM_STORAGE storage, int index, GSM_PB_ITEM* item, bool select)
{
    if (!item)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (select)
        SelectStorage(storage);
    const GSM_PB_LAYOUT layout = PhonebookLayout(VLMGSM_GetModelId());
    // An answer without its entry line is not tried again: an empty slot may well
    // be answered with a bare OK.
    bool parsed = false;
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CPBR=%d\r\n", index);
    command.parse = [&](const CCommParam& param) {
        parsed = ParseItem(Response(param), storage, layout, *item);
        return true;
    };
    const GSM_ERROR code = TryCommand(command);
    if (code >= 0 && !parsed)
        throw _gsm_error(GSM_E_PB_UNPARSED, nullptr);
    if (code != GSM_OK)
        throw _gsm_error(code, nullptr);
}

void CGSMPhonebook::WriteItem(GSM_STORAGE storage, int index, const GSM_PB_ITEM* item, bool select)
{
    if (!item)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    const GSM_PB_LAYOUT layout = PhonebookLayout(VLMGSM_GetModelId());
    GSM_COMMAND command;
    command.request = WriteRequest(storage, layout, index, *item);
    if (select)
        SelectStorage(storage);
    RunCommand(command);
}

void CGSMPhonebook::DeleteItem(GSM_STORAGE storage, int index, bool select)
{
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (select)
        SelectStorage(storage);
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CPBW=%d\r\n", index);
    RunCommand(command);
    if (storage == GSM_STORAGE_ME || storage == GSM_STORAGE_SM)
        storecounts::AdjustPhonebookUsed(storage, -1);
}
