// The organizer lists: schedule, anniversary, reserved call and to-do, through
// the families "SCX", "ANX", "RCX" and "TOX". An entry is kept as the integers
// and texts it was written with and read back as they stand; "W" takes the
// lowest free index and answers it.
#include "tools/handset/CommandFamily.h"

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace handset {
namespace {

// Answers the requests of four index-addressed lists held in memory, all through one code path
// driven by a table. The constructor fills that table, and answer builds the request names from
// each row's family word, then hands the arguments to read, write or remove. A write passes
// through parseEntry, which checks only the shape, and a read rebuilds the line from the stored
// pieces with entryLine. Indexes run from 1 to the list's capacity, and a refused request leaves
// the lists as they were.
constexpr int kInvalidIndex = 21;
constexpr int kNotFound = 22;
constexpr int kListFull = 322;   // "+CMS ERROR: 322"

struct Entry {
    std::vector<std::string> values;   // the integers as written
    std::vector<std::string> texts;
};

// One row of the table: parseEntry takes the shape of an entry from the two counts, and the
// entries are keyed by index. Indexes may have gaps after a removal.
struct List {
    std::string family;
    std::size_t valueCount;   // integers of an entry (behind the index)
    std::size_t textCount;
    int capacity;
    // The counts answer behind the used count and the capacity.
    std::string countTail;
    // Its size is the used count in the counts answer, so no separate counter has to be kept in
    // step.
    std::map<int, Entry> entries;
};

// An optional sign and at least one digit; an empty field or a lone "-" fails. There is no limit
// on length, which does no harm to entry values because they stay text and are not converted.
bool isInteger(const std::string& field)
{
    std::size_t i = (!field.empty() && (field[0] == '-' || field[0] == '+')) ? 1 : 0;
    if (i == field.size())
        return false;
    for (; i < field.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(field[i])))
            return false;
    return true;
}

// A whole decimal index, or -1.
int indexOf(const std::string& text)
{
    // At most six digits keeps std::stoi from overflowing and throwing. Leading zeros pass, so
    // "007" is 7, and "0" comes back as 0, which the callers refuse with their own range check.
    if (text.empty() || text.size() > 6 || !isInteger(text) || text[0] == '-' || text[0] == '+')
        return -1;
    return std::stoi(text);
}

// "v1,...,vN,"t1",...,"tM"": exactly the list's integers and texts, or nothing.
std::optional<Entry> parseEntry(const List& list, const std::string& args)
{
    Entry entry;
    std::size_t pos = 0;
    // Each integer must end in a comma, the last one too, because every list has at least one text
    // behind its integers. With 15 integers and one text, the fifteenth comma leaves pos on the
    // opening quote.
    for (std::size_t i = 0; i < list.valueCount; ++i) {
        const std::size_t comma = args.find(',', pos);
        if (comma == std::string::npos)
            return std::nullopt;
        entry.values.push_back(args.substr(pos, comma - pos));
        if (!isInteger(entry.values.back()))
            return std::nullopt;
        pos = comma + 1;
    }
    for (std::size_t i = 0; i < list.textCount; ++i) {
        // The check also steps over the comma between two texts; pos++ runs only when pos is
        // inside the string.
        if (i > 0 && (pos >= args.size() || args[pos++] != ','))
            return std::nullopt;
        if (pos >= args.size() || args[pos] != '"')
            return std::nullopt;
        // The text runs to the next quote, so it may hold commas but no quote of its own.
        const std::size_t close = args.find('"', pos + 1);
        if (close == std::string::npos)
            return std::nullopt;
        entry.texts.push_back(args.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    }
    // Anything behind the last closing quote, such as a text too many, makes the whole entry
    // invalid.
    if (pos != args.size())
        return std::nullopt;
    return entry;
}

// A phone that leaves a 0 out writes the integer empty.
std::string entryLine(const List& list, int index, const Entry& entry, bool emptyNumbers)
{
    std::string line = "+" + list.family + "R: " + std::to_string(index);
    // Only a value written exactly as "0" is left out. The stored entry is untouched, so switching
    // emptyNumbers off brings the zeros back on the next read.
    for (const std::string& value : entry.values)
        line += "," + (emptyNumbers && value == "0" ? std::string() : value);
    for (const std::string& text : entry.texts)
        line += ",\"" + text + "\"";
    return line;
}

class Organizer : public CommandFamily {
public:
    // Each row gives the family word, the number of integers, the number of texts, the capacity
    // and the count tail. The tail brings its own leading comma: an empty "RCX" list answers
    // "+RCXR: 0,20,40,20,100".
    Organizer()
    {
        lists_.push_back({"SCX", 15, 1, 100, ",100", {}});
        lists_.push_back({"ANX", 12, 1, 50, ",100", {}});
        lists_.push_back({"RCX", 15, 3, 20, ",40,20,100", {}});
        lists_.push_back({"TOX", 26, 1, 50, ",100", {}});
    }

    // Tries the lists in turn; the family words differ, so a request fits one list at most.
    // Returns nothing when none of them fits.
    std::optional<Reply> answer(const Request& request, HandsetState& state) override
    {
        for (List& list : lists_) {
            const std::string at = "AT+" + list.family;
            if (request.is(at + "R?"))
                return Reply{replies::line("+" + list.family + "R: " + std::to_string(list.entries.size()) + ","
                                           + std::to_string(list.capacity) + list.countTail),
                             {}};
            if (std::optional<std::string> args = request.argumentsAfter(at + "R="))
                return Reply{read(list, *args, state.data.emptyNumbers), {}};
            if (std::optional<std::string> args = request.argumentsAfter(at + "W="))
                return Reply{write(list, *args), {}};
            if (std::optional<std::string> args = request.argumentsAfter(at + "D="))
                return Reply{remove(list, *args), {}};
        }
        return std::nullopt;
    }

private:
    // An index outside the list and an empty slot within it get different errors: with capacity
    // 50, index 51 gives 21, while a free index 50 gives 22.
    static std::string read(const List& list, const std::string& args, bool emptyNumbers)
    {
        const int index = indexOf(args);
        if (index < 1 || index > list.capacity)
            return replies::cmeError(kInvalidIndex);
        const auto found = list.entries.find(index);
        if (found == list.entries.end())
            return replies::cmeError(kNotFound);
        return replies::line(entryLine(list, index, found->second, emptyNumbers));
    }

    static std::string write(List& list, const std::string& args)
    {
        std::optional<Entry> entry = parseEntry(list, args);
        if (!entry)
            return replies::error();
        // Checked after parsing, so a malformed entry gets the plain error even when the list is
        // full.
        if (static_cast<int>(list.entries.size()) >= list.capacity)
            return replies::cmsError(kListFull);
        // With 1, 2 and 4 taken the new entry gets 3. The search needs no upper bound: fewer
        // entries than the capacity means that a free index exists at or below it.
        int index = 1;
        while (list.entries.count(index))
            ++index;
        list.entries[index] = std::move(*entry);
        return replies::line("+" + list.family + "W: " + std::to_string(index));
    }

    static std::string remove(List& list, const std::string& args)
    {
        const int index = indexOf(args);
        if (index < 1 || index > list.capacity)
            return replies::cmeError(kInvalidIndex);
        // erase returns the number of entries removed, so 0 means that the slot was already empty.
        if (list.entries.erase(index) == 0)
            return replies::cmeError(kNotFound);
        return replies::ok();
    }

    std::vector<List> lists_;
};

} // namespace

std::unique_ptr<CommandFamily> makeOrganizerFamily()
{
    return std::make_unique<Organizer>();
}

} // namespace handset
