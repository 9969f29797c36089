// The phonebook commands: store selection, counts, limits, and entries in the
// layout of the store and the model.
#include "VLMGSMAPI/Phonebook.h"

#include "VLMGSMAPI/Basic.h"
#include "VLMGSMAPI/StoreCounts.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>

namespace {

struct Tokens : _CGSMBase {
    using _CGSMBase::GetToken;
};

// One field of an entry line: a quoted text or a number, and the member of the
// record it fills.
struct PbField {
    std::string GSM_PB_ITEM::*text;
    int GSM_PB_ITEM::*number;

    bool IsText() const { return text != nullptr; }
};

constexpr PbField Text(std::string GSM_PB_ITEM::*member) { return {member, nullptr}; }
constexpr PbField Number(int GSM_PB_ITEM::*member) { return {nullptr, member}; }

// The fields of each layout behind the index, in line order. The required ones
// make an entry; the model's tail behind them may be missing or break off.
constexpr PbField kSimFields[] = {Text(&GSM_PB_ITEM::mobile), Number(&GSM_PB_ITEM::mobileType),
                                  Text(&GSM_PB_ITEM::name)};
constexpr PbField kBasicFields[] = {
    Text(&GSM_PB_ITEM::mobile), Number(&GSM_PB_ITEM::mobileType), Text(&GSM_PB_ITEM::name),
    Text(&GSM_PB_ITEM::home),   Number(&GSM_PB_ITEM::homeType),   Text(&GSM_PB_ITEM::office),
    Number(&GSM_PB_ITEM::officeType), Text(&GSM_PB_ITEM::fax),    Number(&GSM_PB_ITEM::faxType),
    Text(&GSM_PB_ITEM::other),  Number(&GSM_PB_ITEM::otherType),  Text(&GSM_PB_ITEM::email),
    Text(&GSM_PB_ITEM::url)};
constexpr PbField kSecondNameFields[] = {
    Text(&GSM_PB_ITEM::mobile), Number(&GSM_PB_ITEM::mobileType), Text(&GSM_PB_ITEM::name),
    Text(&GSM_PB_ITEM::secondName), Text(&GSM_PB_ITEM::home),     Number(&GSM_PB_ITEM::homeType),
    Text(&GSM_PB_ITEM::office), Number(&GSM_PB_ITEM::officeType), Text(&GSM_PB_ITEM::fax),
    Number(&GSM_PB_ITEM::faxType), Text(&GSM_PB_ITEM::other),     Number(&GSM_PB_ITEM::otherType),
    Text(&GSM_PB_ITEM::email),  Text(&GSM_PB_ITEM::url)};
constexpr PbField kIndexTail[] = {Number(&GSM_PB_ITEM::groupIndex), Number(&GSM_PB_ITEM::iconIndex),
                                  Number(&GSM_PB_ITEM::alert)};
constexpr PbField kMediaTail[] = {
    Text(&GSM_PB_ITEM::memo),          Number(&GSM_PB_ITEM::callerGroup), Number(&GSM_PB_ITEM::melodyAppId),
    Number(&GSM_PB_ITEM::melodyIndex), Number(&GSM_PB_ITEM::graphicIndex), Number(&GSM_PB_ITEM::graphicAppId),
    Text(&GSM_PB_ITEM::melodyFile),    Text(&GSM_PB_ITEM::graphicFile)};

struct PbLayout {
    std::span<const PbField> required;
    std::span<const PbField> tail;
};

PbLayout LayoutOf(GSM_STORAGE storage, GSM_PB_LAYOUT layout)
{
    if (storage != GSM_STORAGE_ME)
        return {kSimFields, {}};
    switch (layout) {
    case GSM_PB_LAYOUT_B: return {kBasicFields, kIndexTail};
    case GSM_PB_LAYOUT_C: return {kBasicFields, kMediaTail};
    case GSM_PB_LAYOUT_D: return {kSecondNameFields, kMediaTail};
    default: return {kBasicFields, {}};
    }
}

// Where a field ends, by its kind and the kind of the field behind it: a text at
// its closing quote and the comma (and the next text's opening quote), a number
// at its comma (and that quote). The last field of a line ends at the quote of a
// text or at the CR behind a number.
const char* Delimiter(const PbField& field, const PbField* next)
{
    if (field.IsText())
        return !next ? "\"" : next->IsText() ? "\",\"" : "\",";
    return !next ? "\r" : next->IsText() ? ",\"" : ",";
}

// The fields of a run, each up to its delimiter; the position behind the last,
// or null at the first field that is not there (those read so far are kept).
// In a tail that breaks off, the last field sent ends with the line.
const char* ReadFields(const char* p, std::span<const PbField> fields, GSM_PB_ITEM& e, bool breaksOff = false)
{
    for (size_t i = 0; i < fields.size() && p; ++i) {
        const PbField& f = fields[i];
        const char* delimiter = Delimiter(f, i + 1 < fields.size() ? &fields[i + 1] : nullptr);
        const char* lineEnd = f.IsText() ? "\"\r" : "\r";
        if (f.IsText()) {
            std::string value;
            const char* next = Tokens::GetToken(p, delimiter, value);
            if (next || (breaksOff && Tokens::GetToken(p, lineEnd, value)))
                e.*f.text = std::move(value);
            p = next;
        } else {
            const char* next = Tokens::GetToken(p, delimiter, &(e.*f.number));
            if (!next && breaksOff)
                Tokens::GetToken(p, lineEnd, &(e.*f.number));
            p = next;
        }
    }
    return p;
}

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

bool CGSMPhonebook::ParseItem(std::string_view response, GSM_STORAGE storage, GSM_PB_LAYOUT layout,
                             GSM_PB_ITEM& item, int* answeredIndex)
{
    // A NUL the phone sends inside a text reads as a space.
    std::string text(response);
    std::replace(text.begin(), text.end(), '\0', ' ');
    std::string line;
    if (!AnswerLine(text, "CPBR: ", line))
        return false;

    const PbLayout fields = LayoutOf(storage, layout);
    GSM_PB_ITEM e = item;
    int index = 0;
    const char* p = GetToken(line.c_str(), ",\"", &index);
    p = ReadFields(p, fields.required, e);
    if (!p)
        return false;
    // The entry is read once its required fields are. The model's tail may be
    // missing, or break off where the phone stopped: the fields it did not send
    // keep their values.
    if (!fields.tail.empty() && p[0] == ',' && (!fields.tail.front().IsText() || p[1] == '"'))
        ReadFields(p + (fields.tail.front().IsText() ? 2 : 1), fields.tail, e, true);
    e.url.clear();
    item = std::move(e);
    if (answeredIndex)
        *answeredIndex = index;
    return true;
}

std::string CGSMPhonebook::WriteRequest(GSM_STORAGE storage, GSM_PB_LAYOUT layout, int index, const GSM_PB_ITEM& e)
{
    // "AT+CPBW=<index>" alone would delete the slot.
    if (storage != GSM_STORAGE_ME && e.mobile.empty())
        throw _gsm_error(GSM_E_INVALIDARG, nullptr);
    const PbLayout fields = LayoutOf(storage, layout);
    std::string request = FormatRequest("AT+CPBW=%d", index);
    for (std::span<const PbField> run : {fields.required, fields.tail}) {
        for (const PbField& f : run) {
            if (f.text == &GSM_PB_ITEM::url)
                request += ",\"\"";   // never sent
            else if (f.IsText())
                request += FormatRequest(",\"%s\"", QuotedField(e.*f.text));
            else
                request += FormatRequest(",%d", e.*f.number);
        }
    }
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
    // be answered with a bare OK. Nor is the entry of another slot the one asked
    // for: taking it would copy that entry here.
    bool parsed = false;
    GSM_PB_ITEM read = *item;
    GSM_COMMAND command;
    command.request = FormatRequest("AT+CPBR=%d\r\n", index);
    command.parse = [&](const CCommParam& param) {
        read = *item;
        int answered = 0;
        parsed = ParseItem(Response(param), storage, layout, read, &answered) && answered == index;
        return true;
    };
    const GSM_ERROR code = TryCommand(command);
    if (code >= 0 && !parsed)
        throw _gsm_error(GSM_E_PB_UNPARSED, nullptr);
    if (code != GSM_OK)
        throw _gsm_error(code, nullptr);
    *item = std::move(read);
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
