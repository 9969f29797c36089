// What the four organizer lists share: their families' requests and answers,
// the cached used counts and the rewrite of an entry.
#include "VLMGSMAPI/ConnectionCache.h"
#include "VLMGSMAPI/Organizer.h"
#include "VLMGSMAPI/RecordFields.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

struct ListShape {
    const char* family;        // "AT+<family>R?" and so on
    const char* readPrefix;    // the prefix of the count and entry answers
    const char* writePrefix;   // the prefix of the write answer
    size_t countCount;
    size_t valueCount;         // integers of an entry behind its index
    size_t textCount;
    void (*moveUsed)(int delta);
};

const ListShape kShapes[] = {
    {"SCX", "SCXR: ", "SCXW: ", 3, 15, 1,
     [](int delta) { cache::MoveUsed(cache::ScheduleCounts(), &ORG_STORAGE_INFO::used, &ORG_STORAGE_INFO::total, delta); }},
    {"ANX", "ANXR: ", "ANXW: ", 3, 12, 1,
     [](int delta) { cache::MoveUsed(cache::AnniversaryCounts(), &ORG_STORAGE_INFO::used, &ORG_STORAGE_INFO::total, delta); }},
    {"RCX", "RCXR: ", "RCXW: ", 5, 15, 3,
     [](int delta) { cache::MoveUsed(cache::ReservedCallCounts(), &RVC_STORAGE_INFO::value1, &RVC_STORAGE_INFO::value2, delta); }},
    {"TOX", "TOXR: ", "TOXW: ", 3, 26, 1,
     [](int delta) { cache::MoveUsed(cache::ToDoCounts(), &ORG_STORAGE_INFO::used, &ORG_STORAGE_INFO::total, delta); }},
};

constexpr size_t kMaxCounts = 5;

const ListShape& Shape(GSM_ORG_KIND kind)
{
    return kShapes[static_cast<size_t>(kind) % (sizeof(kShapes) / sizeof(kShapes[0]))];
}

std::string Request(GSM_ORG_KIND kind, const char* operation)
{
    return std::string("AT+") + Shape(kind).family + operation;
}

} // namespace

// ---- answers --------------------------------------------------------------------

bool _CGSMOrganizer::ParseCounts(const CCommParam& param, GSM_ORG_KIND kind, unsigned int* counts)
{
    return RecordFields::CountLine(param, Shape(kind).readPrefix, Shape(kind).countCount, counts);
}

bool _CGSMOrganizer::ParseEntry(const CCommParam& param, GSM_ORG_KIND kind, GSM_ORG_ENTRY& entry)
{
    const ListShape& shape = Shape(kind);
    RecordFields fields(param, shape.readPrefix);
    GSM_ORG_ENTRY read;
    read.values.resize(shape.valueCount);
    read.texts.resize(shape.textCount);
    fields.Int(",", read.index);
    // The last integer ends where the first text opens; the texts end only at
    // their quote sequences, so a comma inside a text is the text's own.
    for (size_t i = 0; i < shape.valueCount; ++i)
        fields.Int(i + 1 < shape.valueCount ? "," : ",\"", read.values[i]);
    for (size_t i = 0; i < shape.textCount; ++i)
        fields.Text(i + 1 < shape.textCount ? "\",\"" : "\"\r\n", read.texts[i]);
    if (!fields.Parsed())
        return false;
    entry = std::move(read);
    return true;
}

// No entry has index 0 (a rewrite of 0 would add one): an answer without an
// index above 0 has none.
bool _CGSMOrganizer::ParseNewIndex(const CCommParam& param, GSM_ORG_KIND kind, int& newIndex)
{
    int index = 0;
    if (!RecordFields(param, Shape(kind).writePrefix).Int("\r\n", index).Parsed() || index <= 0)
        return false;
    newIndex = index;
    return true;
}

// ---- requests -------------------------------------------------------------------

std::string _CGSMOrganizer::WriteRequest(GSM_ORG_KIND kind, const std::vector<int>& values,
                                         const std::vector<std::string>& texts)
{
    std::string request = Request(kind, "W=");
    for (int value : values)
        request += std::to_string(value) + ",";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            request += ",";
        request += std::string("\"") + QuotedField(texts[i]) + "\"";
    }
    return request + "\r\n";
}

// ---- commands -------------------------------------------------------------------

void _CGSMOrganizer::QueryCounts(std::initializer_list<unsigned int*> counts)
{
    unsigned int read[kMaxCounts] = {};
    GSM_COMMAND command;
    command.request = Request(m_kind, "R?\r\n");
    command.parse = [&](const CCommParam& param) { return ParseCounts(param, m_kind, read); };
    RunCommand(command);
    size_t i = 0;
    for (unsigned int* out : counts) {
        if (out && i < Shape(m_kind).countCount)
            *out = read[i];
        ++i;
    }
}

void _CGSMOrganizer::ReadEntry(int index, GSM_ORG_ENTRY& entry)
{
    GSM_ORG_ENTRY read;
    GSM_COMMAND command;
    command.request = FormatRequest("%sR=%d\r\n", Request(m_kind, "").c_str(), index);
    command.parse = [&](const CCommParam& param) { return ParseEntry(param, m_kind, read); };
    RunCommand(command);
    entry = std::move(read);
}

void _CGSMOrganizer::DeleteEntry(int index)
{
    GSM_COMMAND command;
    command.request = FormatRequest("%sD=%d\r\n", Request(m_kind, "").c_str(), index);
    RunCommand(command);
    Shape(m_kind).moveUsed(-1);
}

GSM_ERROR _CGSMOrganizer::TryWrite(const std::string& request, int& newIndex)
{
    int written = 0;
    GSM_COMMAND command;
    command.request = request;
    command.parse = [&](const CCommParam& param) { return ParseNewIndex(param, m_kind, written); };
    const GSM_ERROR code = TryCommand(command);
    if (code == GSM_OK) {
        newIndex = written;
        Shape(m_kind).moveUsed(+1);
    }
    return code;
}

// The phone cannot rewrite an entry in place: a rewrite deletes the old entry
// and writes the new one, all under the phone lock. So that a write that fails
// after the delete does not lose the entry, the old entry is read first; after
// the failed write it is written back as the phone gave it, newIndex is set to
// where it now is, and the write's failure is thrown. When the phone refuses
// that as well (or the old texts cannot be sent back), GSM_E_ORG_ENTRY_LOST says
// the entry is gone. A link lost on the way is link loss: what the phone holds
// is then not known, and nothing more can be sent.
void _CGSMOrganizer::WriteEntry(int oldIndex, const std::string& request, int& newIndex)
{
    std::lock_guard<std::recursive_mutex> session(PhoneLock());
    if (oldIndex == 0) {
        const GSM_ERROR code = TryWrite(request, newIndex);
        if (code != GSM_OK)
            throw _gsm_error(code, nullptr);
        return;
    }

    GSM_ORG_ENTRY old;
    ReadEntry(oldIndex, old);
    const bool restorable = std::all_of(old.texts.begin(), old.texts.end(),
                                        [](const std::string& text) { return IsQuotableField(text); });
    const std::string restore = restorable ? WriteRequest(m_kind, old.values, old.texts) : std::string();
    DeleteEntry(oldIndex);

    const GSM_ERROR code = TryWrite(request, newIndex);
    if (code == GSM_OK)
        return;
    if (code == GSM_E_LINK_LOST)
        throw _gsm_error(GSM_E_LINK_LOST, nullptr);
    if (restore.empty())
        throw _gsm_error(GSM_E_ORG_ENTRY_LOST, nullptr);
    int restoredIndex = 0;
    const GSM_ERROR restored = TryWrite(restore, restoredIndex);
    if (restored == GSM_E_LINK_LOST)
        throw _gsm_error(GSM_E_LINK_LOST, nullptr);
    if (restored != GSM_OK)
        throw _gsm_error(GSM_E_ORG_ENTRY_LOST, nullptr);
    newIndex = restoredIndex;
    throw _gsm_error(code, nullptr);
}
