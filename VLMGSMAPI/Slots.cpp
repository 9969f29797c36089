// Image and melody slots: capacity, slot information, deletion, and the slot
// write with its prompted blocks.
#include "VLMGSMAPI/Slots.h"

#include <cstring>
#include <functional>
#include <mutex>

namespace {

constexpr DWORD kHeaderTimeoutMs = 4000;
constexpr DWORD kCancelTimeoutMs = 500;
constexpr char kCancel[] = "!!CANCEL!!\r\n";

struct Base : _CGSMBase {
    using _CGSMBase::Communicate;
    using _CGSMBase::FormatRequest;
    using _CGSMBase::GetToken;
    using _CGSMBase::TrimLeft;
    using _CGSMBase::RunCommand;
    using _CGSMBase::TryCommand;
    using _CGSMBase::AnsiToUtf8;
    using _CGSMBase::QuotedField;
    using _CGSMBase::PromptPattern;
};

// The two slot kinds differ only in the maker's family prefix ("IMX" images,
// "MEX" melodies) and the header of a write.
struct SlotFamily {
    const char* capacityReply;   // "IMXW: ("
    const char* infoReply;       // "IMXR: "
    const char* infoRequest;     // "AT+IMXR=%d\r\n"
    const char* deleteRequest;   // "AT+IMXD=%d\r\n"
    const char* capacityRequest; // "AT+IMXW?\r\n"
};

constexpr SlotFamily kImages {"IMXW: (", "IMXR: ", "AT+IMXR=%d\r\n", "AT+IMXD=%d\r\n", "AT+IMXW?\r\n"};
constexpr SlotFamily kMelodies {"MEXW: (", "MEXR: ", "AT+MEXR=%d\r\n", "AT+MEXD=%d\r\n", "AT+MEXW?\r\n"};

// Numbers separated by commas, the last one ended by CR LF.
template <typename T, size_t N>
const char* Numbers(const char* p, T* (&out)[N])
{
    for (size_t i = 0; i < N; ++i)
        p = Base::GetToken(p, i + 1 < N ? "," : "\r\n", out[i]);
    return p;
}

// The slot range "(first-last)," and the numbers behind it.
template <size_t N>
bool Capacity(const CCommParam& param, const SlotFamily& family, DWORD& first, DWORD& last, DWORD* (&fields)[N])
{
    const char* p = Base::TrimLeft(param.response, family.capacityReply);
    p = Base::GetToken(p, "-", &first);
    p = Base::GetToken(p, "),", &last);
    return Numbers(p, fields) != nullptr;
}

// The slot's number and name behind the info prefix; the position behind the name.
template <typename Index>
const char* InfoHead(const CCommParam& param, const SlotFamily& family, Index& index, std::string& name)
{
    const char* p = Base::TrimLeft(param.response, family.infoReply);
    p = Base::GetToken(p, ",\"", &index);
    return Base::GetToken(p, "\",", name, true);
}

void ReadInfo(const SlotFamily& family, int slot, const std::function<bool(const CCommParam&)>& parse)
{
    GSM_COMMAND command{Base::FormatRequest(family.infoRequest, slot), _CGSMBase::kCommandTimeoutMs, false, parse, {}};
    Base::RunCommand(command);
}

void DeleteSlot(const SlotFamily& family, int slot)
{
    Base::RunCommand(GSM_COMMAND{Base::FormatRequest(family.deleteRequest, slot), _CGSMBase::kCommandTimeoutMs, false, {}, {}});
}

// The phone's answer to a block that is neither the prompt nor its final OK: its
// own error when it gave one, E_ABORT otherwise. A plain "ERROR" (1) would read
// as success to a caller that tests for failure.
GSM_ERROR RefusedBlock(GSM_ERROR code)
{
    return GSMFailed(code) ? code : GSM_E_ABORT;
}

// The write both slot kinds share: the header under the retry rule until the
// phone prompts, then the data in blocks.
GSM_ERROR WriteSlot(const std::string& header, int slot, const std::string& name, DWORD size, unsigned blockSize,
                    const void* data, size_t length, const GSM_IM2P_CALLBACK& callback)
{
    if (!data && length > 0)
        return GSM_E_POINTER;
    // A block size of 0 would never move on; data of another length than the
    // record's size would be read past or cut.
    if (blockSize == 0 || length != size)
        return GSM_E_INVALIDARG;
    GSM_IM2P_STARTINFO start{slot, name, size};
    if (callback && !callback(GSM_IM2P_START, &start))
        return GSM_E_ABORT;

    std::lock_guard<std::recursive_mutex> session(_CGSMBase::PhoneLock());
    GSM_COMMAND command{header, kHeaderTimeoutMs, true, {}, {}};
    command.prompt = true;
    // Only a time-out is tried again: any answer but the prompt ends the write.
    command.parse = [](const CCommParam&) { return true; };
    const GSM_ERROR code = Base::TryCommand(command);
    if (code != GSM_PROMPTED) {
        // An "OK" in place of the prompt took nothing: the write failed.
        throw _gsm_error(code == GSM_OK ? GSM_E_UNEXPECTED : code, nullptr);
    }

    const auto* bytes = static_cast<const char*>(data);
    size_t offset = 0;
    DWORD blockNumber = 0;
    for (;;) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(blockSize, length - offset));
        CCommParam block(bytes + offset, count, Base::PromptPattern());
        const GSM_ERROR answer = Base::Communicate(block, CGSMI2P::kBlockTimeoutMs);
        if (answer == GSM_E_LINK_LOST || answer == GSM_E_TIMEOUT)
            throw _gsm_error(answer, nullptr);
        if (answer == GSM_PROMPTED) {
            offset += count;
            GSM_FS_BLOCKINFO info{blockNumber, count};
            if (callback && !callback(GSM_IM2P_BLOCK, &info)) {
                CCommParam cancel(kCancel);
                COMM_Communicate(cancel, kCancelTimeoutMs);
                return GSM_E_ABORT;
            }
            ++blockNumber;
            continue;
        }
        if (answer == GSM_OK) {
            // The last block, taken with the phone's OK, is reported like the others.
            GSM_FS_BLOCKINFO info{blockNumber, count};
            if (callback) {
                callback(GSM_IM2P_BLOCK, &info);
                callback(GSM_IM2P_DONE, nullptr);
            }
            return GSM_OK;
        }
        // The phone refused the data (its memory is full, the image does not
        // fit): the caller tells the user why.
        return RefusedBlock(answer);
    }
}

} // namespace

// ---- images -----------------------------------------------------------------------

bool CGSMI2P::ParseCapacity(const CCommParam& param, GSM_I2P_CAPACITY& c)
{
    DWORD* fields[] = {&c.usedSlots, &c.number4, &c.number5, &c.number6, &c.blockSize,
                       &c.number8, &c.number9, &c.number10, &c.number11};
    return Capacity(param, kImages, c.firstSlot, c.lastSlot, fields);
}

bool CGSMI2P::ParseImageInfo(const CCommParam& param, GSM_I2P_READINFO& info)
{
    const char* p = InfoHead(param, kImages, info.index, info.name);
    int* fields[] = {&info.number3, &info.number4, &info.number5, &info.number6, &info.number7, &info.number8, &info.number9};
    return Numbers(p, fields) != nullptr;
}

void CGSMI2P::GetCapacity(GSM_I2P_CAPACITY& capacity)
{
    GSM_COMMAND command{kImages.capacityRequest, kCommandTimeoutMs, false, {}, {}};
    command.parse = [&capacity](const CCommParam& param) { return ParseCapacity(param, capacity); };
    RunCommand(command);
}

void CGSMI2P::ReadImageInfo(int slot, GSM_I2P_READINFO* info)
{
    if (!info)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    ReadInfo(kImages, slot, [info](const CCommParam& param) { return ParseImageInfo(param, *info); });
}

void CGSMI2P::DeleteImage(int slot)
{
    DeleteSlot(kImages, slot);
}

GSM_ERROR CGSMI2P::WriteImage(const GSM_I2P_WRITEINFO* info, unsigned blockSize, const void* data, size_t length,
                              const GSM_IM2P_CALLBACK& callback)
{
    if (!info || (!data && length > 0))
        return GSM_E_POINTER;
    const DWORD crc = GSMCrc32(data, std::min<size_t>(length, info->size));
    const std::string name = AnsiToUtf8(info->name);
    const std::string header = FormatRequest("AT+IMXW=%d,\"%s\",%d,%u,%d,%d,%d,%d,%d,%d,%d,%u\r\n", info->slot,
                                             QuotedField(name), info->type, info->size, info->width, info->height,
                                             info->xOffset, info->yOffset, info->bitsPerPixel, info->value1,
                                             info->value2, crc);
    return WriteSlot(header, info->slot, info->name, info->size, blockSize, data, length, callback);
}

// ---- melodies -----------------------------------------------------------------------

bool CGSMM2P::ParseCapacity(const CCommParam& param, GSM_M2P_CAPACITY& c)
{
    DWORD* fields[] = {&c.usedSlots, &c.maxSize, &c.number5, &c.number6, &c.blockSize, &c.number8};
    return Capacity(param, kMelodies, c.firstSlot, c.lastSlot, fields);
}

bool CGSMM2P::ParseMelodyInfo(const CCommParam& param, GSM_M2P_READINFO& info)
{
    const char* p = InfoHead(param, kMelodies, info.slot, info.name);
    p = GetToken(p, ",", &info.size);
    int type = 0;
    p = GetToken(p, "\r\n", &type);
    if (!p)
        return false;
    info.type = static_cast<GSM_M2P_FILE_T>(type);
    return true;
}

void CGSMM2P::GetCapacity(GSM_M2P_CAPACITY& capacity)
{
    GSM_COMMAND command{kMelodies.capacityRequest, kCommandTimeoutMs, false, {}, {}};
    command.parse = [&capacity](const CCommParam& param) { return ParseCapacity(param, capacity); };
    RunCommand(command);
}

void CGSMM2P::ReadMelodyInfo(int slot, GSM_M2P_READINFO* info)
{
    if (!info)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    ReadInfo(kMelodies, slot, [info](const CCommParam& param) { return ParseMelodyInfo(param, *info); });
}

void CGSMM2P::DeleteMelody(int slot)
{
    DeleteSlot(kMelodies, slot);
}

GSM_ERROR CGSMM2P::WriteMelody(const GSM_M2P_READINFO* info, unsigned blockSize, const void* data, size_t length,
                               const GSM_IM2P_CALLBACK& callback)
{
    if (!info || (!data && length > 0))
        return GSM_E_POINTER;
    const DWORD crc = GSMCrc32(data, std::min<size_t>(length, info->size));
    const std::string name = AnsiToUtf8(info->name);
    const std::string header = FormatRequest("AT+MEXW=%d,\"%s\",%u,%d,%u\r\n", info->slot, QuotedField(name), info->size,
                                             static_cast<int>(info->type), crc);
    return WriteSlot(header, info->slot, info->name, info->size, blockSize, data, length, callback);
}
