// Image and melody slots ("IMX" and "MEX"): capacity, slot information,
// deletion, and the slot write: a header with size and CRC-32 answered by the
// prompt "> ", then blocks, each answered by the next prompt and the last by OK.
// Answers what VLMGSMAPI/Slots.cpp asks.
#include "tools/handset/Slots.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace handset {
namespace {

constexpr int kEmptySlot = 22;
constexpr int kNotAllowed = 3;
constexpr char kPrompt[] = "\r\n> ";
constexpr char kCancel[] = "!!CANCEL!!\r\n";

std::vector<std::string> fields(const std::string& args)
{
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (char c : args) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted) {
            out.push_back(field);
            field.clear();
        } else
            field += c;
    }
    out.push_back(field);
    return out;
}

// The two slot families differ only in their prefix, the layout of the write
// header and the numbers of their capacity and information answers.
struct Family {
    const char* prefix;          // "+IMX" or "+MEX"
    SlotKind SlotsState::*kind;
    std::size_t headerFields;    // of the write header, crc included
    std::size_t sizeField;       // where the size stands in it
    // The capacity numbers behind the slot range and the used count.
    std::string (*capacityTail)(const SlotKind& kind);
    // The information numbers behind the name.
    std::string (*infoTail)(const PhoneSlot& slot);
};

std::string numbersOf(const PhoneSlot& p, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += "," + std::to_string(i < p.numbers.size() ? p.numbers[i] : 0);
    return out;
}

// Images: numbers 4 to 11, the block size seventh; seven numbers of information.
// Melodies: the largest size, two numbers, the block size and one more; the size
// and the type. The header: slot, name, type, size, width, height, x, y, bits, two
// more, crc; or slot, name, size, type, crc.
const Family kFamilies[] = {
    {"+IMX", &SlotsState::images, 12, 3,
     [](const SlotKind& k) { return "4,5,6," + std::to_string(k.blockSize) + ",8,9,10,11"; },
     [](const PhoneSlot& p) { return numbersOf(p, 7); }},
    {"+MEX", &SlotsState::melodies, 5, 2,
     [](const SlotKind& k) { return std::to_string(k.maxSize) + ",5,6," + std::to_string(k.blockSize) + ",8"; },
     [](const PhoneSlot& p) { return "," + std::to_string(p.bytes.size()) + numbersOf(p, 1); }},
};

class Slots : public CommandFamily {
public:
    explicit Slots(std::shared_ptr<SlotsState> state) : s_(std::move(state)) {}

    std::optional<Reply> answer(const Request& request, HandsetState&) override
    {
        std::lock_guard lock(s_->mutex);
        for (const Family& family : kFamilies) {
            const std::string at = std::string("AT") + family.prefix;
            SlotKind& kind = (*s_).*family.kind;
            if (request.is(at + "W?"))
                return Reply{replies::line(capacity(family, kind)), {}};
            if (auto args = request.argumentsAfter(at + "R="))
                return read(family, kind, std::atoi(args->c_str()));
            if (auto args = request.argumentsAfter(at + "D=")) {
                kind.slots.erase(std::atoi(args->c_str()));
                return Reply{replies::ok(), {}};
            }
            if (auto args = request.argumentsAfter(at + "W="))
                return write(family, kind, fields(*args));
        }
        return std::nullopt;
    }

private:
    static std::string capacity(const Family& family, const SlotKind& k)
    {
        return std::string(family.prefix) + "W: (" + std::to_string(k.firstSlot) + "-" + std::to_string(k.lastSlot)
            + ")," + std::to_string(k.slots.size()) + "," + family.capacityTail(k);
    }

    static Reply read(const Family& family, const SlotKind& k, int slot)
    {
        auto it = k.slots.find(slot);
        if (it == k.slots.end())
            return Reply{replies::cmeError(kEmptySlot), {}};
        const PhoneSlot& p = it->second;
        return Reply{replies::line(std::string(family.prefix) + "R: " + std::to_string(slot) + ",\"" + p.name + "\""
                                   + family.infoTail(p)), {}};
    }

    Reply write(const Family& family, SlotKind& kind, const std::vector<std::string>& f)
    {
        if (f.size() != family.headerFields)
            return Reply{replies::error(), {}};
        const int slot = std::atoi(f[0].c_str());
        const long long size = std::atoll(f[family.sizeField].c_str());
        if (slot < kind.firstSlot || slot > kind.lastSlot || size < 0 || size > kind.maxSize)
            return Reply{replies::cmeError(kNotAllowed), {}};
        write_ = Write{&kind, slot, PhoneSlot{f[1], {}, {}}, static_cast<std::size_t>(size),
                       static_cast<uint32_t>(std::strtoul(f.back().c_str(), nullptr, 10)), 0};
        for (std::size_t i = 2; i + 1 < f.size(); ++i)
            if (i != family.sizeField)
                write_.slot.numbers.push_back(std::atoi(f[i].c_str()));
        if (s_->headerAnsweredOk)
            return Reply{replies::ok(), {}};
        return Reply{kPrompt, blockBody()};
    }

    // A block is taken by its size; a "!!CANCEL!!" that comes in its place ends
    // the write, and a block whose data begin with those bytes is data.
    Body blockBody()
    {
        const std::size_t left = write_.size - write_.slot.bytes.size();
        const std::size_t block = std::min(left, static_cast<std::size_t>(std::max(1, write_.kind->blockSize)));
        Body body;
        body.count = std::max<std::size_t>(1, block);
        body.then = [this](const std::string& bytes, HandsetState&) { return take(bytes); };
        body.controlLines = {kCancel};
        body.control = [this](const std::string&, HandsetState&) {
            std::lock_guard lock(s_->mutex);
            ++s_->cancels;
            return Reply{};
        };
        return body;
    }

    Reply take(const std::string& block)
    {
        std::lock_guard lock(s_->mutex);
        const int number = write_.blocks++;
        s_->blocks.push_back(block.size());
        write_.slot.bytes += block;
        if (number == s_->errorAtBlock)
            return Reply{s_->blockError == 0 ? replies::error() : replies::cmeError(s_->blockError), {}};
        if (write_.slot.bytes.size() < write_.size)
            return Reply{kPrompt, blockBody()};
        const auto& bytes = write_.slot.bytes;
        if (static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())))
            != write_.crc)
            return Reply{replies::cmeError(kNotAllowed), {}};
        write_.kind->slots[write_.number] = std::move(write_.slot);
        return Reply{replies::ok(), {}};
    }

    struct Write {
        SlotKind* kind = nullptr;
        int number = 0;
        PhoneSlot slot;
        std::size_t size = 0;
        uint32_t crc = 0;
        int blocks = 0;
    };

    std::shared_ptr<SlotsState> s_;
    Write write_;
};

} // namespace

std::shared_ptr<SlotsState> SlotsState::sample()
{
    auto state = std::make_shared<SlotsState>();
    state->images.slots[1] = PhoneSlot{"Sunrise", {1, 128, 128, 0, 0, 16, 1}, std::string(300, 'i')};
    state->images.slots[4] = PhoneSlot{"Logo", {1, 64, 32, 0, 0, 16, 1}, std::string(100, 'l')};
    state->melodies.slots[2] = PhoneSlot{"Chime", {3}, std::string(900, 'm')};
    return state;
}

std::unique_ptr<CommandFamily> makeSlotsFamily(std::shared_ptr<SlotsState> state)
{
    return std::make_unique<Slots>(std::move(state));
}

} // namespace handset
