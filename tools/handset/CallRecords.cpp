// The call lists and call-time counters of the "LOX" family. The phone makes
// the records itself: they live in the handset's state, which starts with a few
// in each list and which tests and the sample data fill; a deleted record
// closes its gap (the records behind it move up by one).
#include "tools/handset/CommandFamily.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cctype>
#include <string>
#include <vector>

namespace handset {
namespace {

constexpr int kInvalidIndex = 21;
constexpr int kNotFound = 22;
constexpr int kListCapacity = static_cast<int>(kCallListCapacity);
constexpr int kLists = 3;

// Exactly `count` whole decimal numbers separated by commas, or nothing.
std::optional<std::vector<int>> numbers(const std::string& args, std::size_t count)
{
    std::vector<int> out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = std::min(args.find(',', pos), args.size());
        const std::string field = args.substr(pos, end - pos);
        if (field.empty() || field.size() > 6)
            return std::nullopt;
        for (char c : field)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
        out.push_back(std::stoi(field));
        if (end == args.size())
            break;
        pos = end + 1;
    }
    if (out.size() != count)
        return std::nullopt;
    return out;
}

// The comma-separated numbers with each 0 left empty, as some phones write them.
std::string withoutZeros(const std::string& numbers)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = std::min(numbers.find(',', pos), numbers.size());
        const std::string field = numbers.substr(pos, end - pos);
        out += field == "0" || field == "00" ? std::string() : field;
        if (end == numbers.size())
            return out;
        out += ',';
        pos = end + 1;
    }
}

class CallRecords : public CommandFamily {
public:
    std::optional<Reply> answer(const Request& request, HandsetState& state) override
    {
        lists_ = &state.callLists;
        if (request.is("AT+LOXR?"))
            return Reply{replies::line(counts()), {}};
        if (request.is("AT+LOXT"))
            return Reply{replies::line("+LOXT: " + callTime_), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+LOXR="))
            return Reply{read(*args, state.data.emptyNumbers), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+LOXD="))
            return Reply{remove(*args), {}};
        if (std::optional<std::string> args = request.argumentsAfter("AT+LOXE="))
            return Reply{clear(*args), {}};
        return std::nullopt;
    }

private:
    std::string counts() const
    {
        std::string line = "+LOXR: ";
        for (int i = 0; i < kLists; ++i)
            line += (i ? "," : "") + std::to_string((*lists_)[i].size()) + "," + std::to_string(kListCapacity);
        return line;
    }

    std::vector<CallRecord>* listOf(int list)
    {
        return list >= 1 && list <= kLists ? &(*lists_)[list - 1] : nullptr;
    }

    // The record of "<list>,<index>": 0 with the list and the record's place,
    // or the error number.
    int locate(const std::string& args, std::vector<CallRecord>*& list, std::size_t& place)
    {
        const std::optional<std::vector<int>> n = numbers(args, 2);
        list = n ? listOf((*n)[0]) : nullptr;
        if (!list || (*n)[1] < 1 || (*n)[1] > kListCapacity)
            return kInvalidIndex;
        if ((*n)[1] > static_cast<int>(list->size()))
            return kNotFound;
        place = static_cast<std::size_t>((*n)[1] - 1);
        return 0;
    }

    std::string read(const std::string& args, bool emptyNumbers)
    {
        std::vector<CallRecord>* list = nullptr;
        std::size_t place = 0;
        if (const int error = locate(args, list, place))
            return replies::cmeError(error);
        const CallRecord& r = (*list)[place];
        if (emptyNumbers)
            return replies::line("+LOXR: " + withoutZeros(r.head) + ",\"" + r.number + "\"," + withoutZeros(r.tail));
        return replies::line("+LOXR: " + r.head + ",\"" + r.number + "\"," + r.tail);
    }

    std::string remove(const std::string& args)
    {
        std::vector<CallRecord>* list = nullptr;
        std::size_t place = 0;
        if (const int error = locate(args, list, place))
            return replies::cmeError(error);
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(place));
        return replies::ok();
    }

    std::string clear(const std::string& args)
    {
        const std::optional<std::vector<int>> n = numbers(args, 1);
        std::vector<CallRecord>* list = n ? listOf((*n)[0]) : nullptr;
        if (!list)
            return replies::cmeError(kInvalidIndex);
        list->clear();
        return replies::ok();
    }

    // The handset's lists, set at each request (the state is the handset's).
    CallLists* lists_ = nullptr;
    std::string callTime_ = "3725,86400,120,7";
};

} // namespace

std::unique_ptr<CommandFamily> makeCallRecordsFamily()
{
    return std::make_unique<CallRecords>();
}

} // namespace handset
