// The phonebook: the phone memory and the SIM, each with its index range and
// field limits, entries kept in the layout of the store (for the phone memory the
// layout of the model the handset impersonates), store selection and counts.
#include "tools/handset/CommandFamily.h"

#include "VLMGSMAPI/Models.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace handset {
namespace {

// Serves two stores of numbered entries, one of them selected at a time, and reads and writes go
// to the selected one. A write is split into fields by SplitFields, checked against the kinds that
// FieldKinds gives for the store and the current model, and stored only when every check has
// passed. A read puts the stored fields back into one line, quoting them as they arrived. The
// layout is worked out from the model on each request, so entries written under an earlier model
// keep their old shape. Switches in the shared state can make a read answer for another slot or
// break off early.
constexpr int kInvalidIndex = 21;
constexpr int kNotFound = 22;
constexpr int kMemoryFull = 20;
constexpr int kNotAllowed = 3;
constexpr int kTextTooLong = 24;
constexpr int kDialStringTooLong = 26;

// One field of an entry: a quoted text or a number, as the request wrote it.
struct Field {
    bool quoted = false;
    std::string value;
};
using Entry = std::vector<Field>;

// The kinds of an entry's fields, behind the index: 'S' a quoted text, 'N' a
// number.
constexpr const char* kSimFields = "SNS";
// The position in the string is the position in the entry. All layouts, the SIM's too, begin
// "SNS", which lets write measure fields 0 and 2 without asking for the layout.
constexpr const char* kLayoutA = "SNSSNSNSNSNSS";
constexpr const char* kLayoutB = "SNSSNSNSNSNSSNNN";
constexpr const char* kLayoutC = "SNSSNSNSNSNSSSNNNNNSS";
constexpr const char* kLayoutD = "SNSSSNSNSNSNSSSNNNNNSS";
// The fields every phone-memory entry carries (up to the url); the model's tail
// follows them.
constexpr std::size_t kRequiredFields = 13;
// One more than the others because layout D has an additional text at its fifth place.
constexpr std::size_t kRequiredFieldsD = 14;

// Both ends of the index range are usable, so the capacity is maxIndex - minIndex + 1. The two
// lengths count characters and are both reported by limits and enforced by write.
struct Store {
    const char* word;
    int minIndex;
    int maxIndex;
    int numberLength;
    int textLength;
    bool phoneMemory;
    std::map<int, Entry> entries;
};

// Looks for each table code anywhere in the upper-cased model name, and the first one found
// decides, so the order of the table matters where one code contains another. A name without a
// known code gets layout A.
GSM_PB_LAYOUT LayoutOfModel(const std::string& model)
{
    std::string upper = model;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const GSM_MODEL& entry : kModelTable) {
        if (upper.find(entry.code) != std::string::npos)
            return entry.pbLayout;
    }
    return GSM_PB_LAYOUT_A;
}

// The SIM's fields do not depend on the model. The default case covers layout A.
const char* FieldKinds(const Store& store, GSM_PB_LAYOUT layout)
{
    if (!store.phoneMemory)
        return kSimFields;
    switch (layout) {
    case GSM_PB_LAYOUT_B: return kLayoutB;
    case GSM_PB_LAYOUT_C: return kLayoutC;
    case GSM_PB_LAYOUT_D: return kLayoutD;
    default: return kLayoutA;
    }
}

// Characters, not bytes: a name in Chinese is as long as its characters.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    // In UTF-8 the bytes behind the first of a character have the form 10xxxxxx, so only the
    // others are counted: a three-byte Chinese character adds 1.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// The comma-separated fields of a request, texts between double quotes (which
// cannot hold a quote). False when the line does not split that way.
bool SplitFields(const std::string& text, std::vector<Field>& fields)
{
    // Each round starts at the first character of a field. A comma at the very end therefore
    // yields one more, empty field: "5," gives "5" and "", and an empty text gives a single empty
    // field.
    std::size_t at = 0;
    while (true) {
        Field field;
        if (at < text.size() && text[at] == '"') {
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string::npos)
                return false;
            field.quoted = true;
            field.value = text.substr(at + 1, close - at - 1);
            at = close + 1;
            // A closing quote must be followed by a comma or the end of the text.
            if (at < text.size() && text[at] != ',')
                return false;
        } else {
            const std::size_t comma = text.find(',', at);
            field.value = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            at = comma == std::string::npos ? text.size() : comma;
        }
        fields.push_back(std::move(field));
        if (at >= text.size())
            return true;
        ++at;   // the comma
    }
}

// Takes digits only, so signs and blanks are refused, and no more than six of them, which keeps
// std::stoi within range. The index is left alone on failure.
bool ReadIndex(const std::string& text, int& index)
{
    if (text.empty() || text.size() > 6)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    index = std::stoi(text);
    return true;
}

class Phonebook : public CommandFamily {
public:
    // The rows give the word, the index range, the number length, the text length and whether it
    // is the phone memory. "ME" comes first and selected_ starts at 0, so the phone memory is in
    // use until a request selects another store.
    Phonebook()
        : stores_{{"ME", 1, 500, 40, 30, true, {}}, {"SM", 1, 250, 20, 14, false, {}}}
    {
    }

    std::optional<Reply> answer(const Request& request, HandsetState& state) override
    {
        if (std::optional<std::string> word = request.argumentsAfter("AT+CPBS="))
            return Reply{select(*word), {}};
        if (request.is("AT+CPBS?")) {
            const Store& s = current();
            return Reply{replies::line("+CPBS: \"" + std::string(s.word) + "\"," + std::to_string(s.entries.size()) + ","
                                       + std::to_string(s.maxIndex - s.minIndex + 1)),
                         {}};
        }
        // Has to come before the "AT+CPBR=" test, which is a prefix of this request and would pass
        // "?" on as an index.
        if (request.is("AT+CPBR=?"))
            return Reply{replies::line(limits()), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+CPBR="))
            return Reply{read(*args, state), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+CPBW="))
            return Reply{write(*args, state), {}};
        return std::nullopt;
    }

private:
    Store& current() { return stores_[selected_]; }

    // The word must match with its quotes and in the same letter case. An unknown word leaves the
    // earlier selection in force.
    std::string select(const std::string& word)
    {
        for (std::size_t i = 0; i < stores_.size(); ++i) {
            if (word == std::string("\"") + stores_[i].word + "\"") {
                selected_ = i;
                return replies::ok();
            }
        }
        return replies::cmeError(kNotAllowed);
    }

    // For the phone memory this gives "+CPBR: (1-500),40,30,50,50,60", for the SIM "+CPBR:
    // (1-250),20,14".
    std::string limits()
    {
        const Store& s = current();
        std::string text = "+CPBR: (" + std::to_string(s.minIndex) + "-" + std::to_string(s.maxIndex) + "),"
            + std::to_string(s.numberLength) + "," + std::to_string(s.textLength);
        if (s.phoneMemory)
            text += "," + std::to_string(kUrlLength) + "," + std::to_string(kEmailLength) + "," + std::to_string(kMemoLength);
        return text;
    }

    std::string read(const std::string& args, const HandsetState& state)
    {
        Store& s = current();
        int index = 0;
        // The range check applies to the index asked for, before the state may put another in its
        // place.
        if (!ReadIndex(args, index) || index < s.minIndex || index > s.maxIndex)
            return replies::cmeError(kInvalidIndex);
        // A phone that answers another slot's entry, with that slot's index.
        if (state.data.phonebookAnswerFor != 0)
            index = state.data.phonebookAnswerFor;
        const auto found = s.entries.find(index);
        if (found == s.entries.end())
            return replies::cmeError(kNotFound);
        std::size_t count = found->second.size();
        // Keeps the required fields and just one of the model's tail: 14 of 16 for layout B, 15 of
        // 22 for layout D. The minimum matters for entries with no tail, such as the 13 fields of
        // layout A, where the loop below would otherwise run past the end.
        if (state.data.entryTailBreaksOff && s.phoneMemory) {
            const GSM_PB_LAYOUT layout = LayoutOfModel(state.model);
            const std::size_t required = layout == GSM_PB_LAYOUT_D ? kRequiredFieldsD : kRequiredFields;
            count = std::min(count, required + 1);
        }
        std::string text = "+CPBR: " + std::to_string(index);
        for (std::size_t i = 0; i < count; ++i) {
            const Field& field = found->second[i];
            text += field.quoted ? ",\"" + field.value + "\"" : "," + field.value;
        }
        return replies::line(text);
    }

    // Stores, replaces or deletes one entry. All checks come before the assignment, so a refused
    // write leaves the slot's old entry in place.
    std::string write(const std::string& args, const HandsetState& state)
    {
        Store& s = current();
        std::vector<Field> fields;
        if (!SplitFields(args, fields) || fields.empty() || fields[0].quoted)
            return replies::error();
        int index = 0;
        if (fields[0].value.empty()) {
            // No index: the lowest free slot.
            index = s.minIndex;
            // With 1 and 2 taken this stops at 3; running past maxIndex means that there is no
            // free slot.
            while (index <= s.maxIndex && s.entries.count(index))
                ++index;
            if (index > s.maxIndex)
                return replies::cmeError(kMemoryFull);
        } else if (!ReadIndex(fields[0].value, index) || index < s.minIndex || index > s.maxIndex) {
            return replies::cmeError(kInvalidIndex);
        }
        // An index with nothing behind it deletes the entry. Deleting an empty slot is answered
        // with OK too.
        if (fields.size() == 1) {
            s.entries.erase(index);
            return replies::ok();
        }

        const std::string kinds = FieldKinds(s, LayoutOfModel(state.model));
        // Drops the index, so that entry[i] lines up with kinds[i]. On the SIM, 5,"0123",129,"Ann"
        // leaves three fields for "SNS".
        Entry entry(fields.begin() + 1, fields.end());
        if (entry.size() != kinds.size())
            return replies::error();
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // Only the quoting is compared: an 'N' field may be empty or hold other unquoted text,
            // and it is kept as it came.
            if (entry[i].quoted != (kinds[i] == 'S'))
                return replies::error();
        }
        // Field 0 is the number and field 2 the text, both present because the count was checked
        // above. A number of 21 characters on the SIM gives error 26, even when the text is too
        // long as well.
        if (CharacterCount(entry[0].value) > static_cast<std::size_t>(s.numberLength))
            return replies::cmeError(kDialStringTooLong);
        if (CharacterCount(entry[2].value) > static_cast<std::size_t>(s.textLength))
            return replies::cmeError(kTextTooLong);
        s.entries[index] = std::move(entry);
        return replies::ok();
    }

    static constexpr int kUrlLength = 50;
    static constexpr int kEmailLength = 50;
    static constexpr int kMemoLength = 60;

    // Kept in a fixed order, since selected_ is a position in this vector; select only sets it to
    // a position it has found.
    std::vector<Store> stores_;
    std::size_t selected_ = 0;
};

} // namespace

std::unique_ptr<CommandFamily> makePhonebookFamily()
{
    return std::make_unique<Phonebook>();
}

} // namespace handset
