// Image and melody slots: capacity, slot information, deletion, and the slot
// write with its prompted blocks.
#include "VLMGSMAPI/Slots.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr DWORD kHeaderTimeoutMs = 4000;
constexpr DWORD kCancelTimeoutMs = 500;
constexpr char kCancel[] = "!!CANCEL!!\r\n";
constexpr char kPrompt[] = "> ";

// The phone's prompt for the header's data and for every block but the last.
CTCPattern g_patPrompt(kPrompt, true);

bool Prompted(const CCommParam& param)
{
    const char* at = param.GetTCPPosition();
    return at && param.responseLen >= 2 && at == param.response + param.responseLen - 2
        && std::memcmp(at, kPrompt, 2) == 0;
}

struct Base : _CGSMBase {
    using _CGSMBase::Communicate;
    using _CGSMBase::FormatRequest;
    using _CGSMBase::GetToken;
    using _CGSMBase::TrimLeft;
    using _CGSMBase::RunCommand;
    using _CGSMBase::AnsiToUtf8;
    using _CGSMBase::QuotedField;
};

// Numbers separated by commas, the last one ended by CR LF.
template <size_t N>
const char* Numbers(const char* p, DWORD* (&out)[N])
{
    for (size_t i = 0; i < N; ++i)
        p = Base::GetToken(p, i + 1 < N ? "," : "\r\n", out[i]);
    return p;
}

// The slot range "(first-last),".
const char* Range(const CCommParam& param, const char* prefix, DWORD& first, DWORD& last)
{
    const char* p = Base::TrimLeft(param.response, prefix);
    p = Base::GetToken(p, "-", &first);
    return Base::GetToken(p, "),", &last);
}

void Sleep(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    bool prompted = false;
    GSM_ERROR code = GSM_E_TIMEOUT;
    for (int attempt = 0; attempt < _CGSMBase::kRetryCount && !prompted; ++attempt) {
        if (!_CGSMBase::IsOpened() || !_CGSMBase::IsOnline())
            throw _gsm_error(GSM_E_LINK_LOST, nullptr);
        CCommParam param(header.data(), static_cast<DWORD>(header.size()), g_patPrompt);
        code = Base::Communicate(param, kHeaderTimeoutMs);
        prompted = code != GSM_E_TIMEOUT && Prompted(param);
        if (prompted)
            break;
        if (code != GSM_E_TIMEOUT)
            break;
        Sleep(VLMGSM_GetTiming().retryPauseMs);
        const GSM_ERROR resync = _CGSMBase::Atz();
        if (resync < 0)
            throw _gsm_error(resync, nullptr);
    }
    if (!prompted) {
        // The phone took the header and has nothing more to ask.
        if (code == GSM_OK) {
            if (callback)
                callback(GSM_IM2P_DONE, nullptr);
            return GSM_OK;
        }
        throw _gsm_error(code, nullptr);
    }

    const auto* bytes = static_cast<const char*>(data);
    size_t offset = 0;
    DWORD blockNumber = 0;
    for (;;) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(blockSize, length - offset));
        CCommParam block(bytes + offset, count, g_patPrompt);
        code = Base::Communicate(block, CGSMI2P::kBlockTimeoutMs);
        if (code == GSM_E_LINK_LOST || code == GSM_E_TIMEOUT)
            throw _gsm_error(code, nullptr);
        if (Prompted(block)) {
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
        if (code == GSM_OK) {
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
        return code;
    }
}

} // namespace

// ---- images -----------------------------------------------------------------------

bool CGSMI2P::ParseCapacity(const CCommParam& param, GSM_I2P_CAPACITY& c)
{
    const char* p = Range(param, "IMXW: (", c.firstSlot, c.lastSlot);
    DWORD* fields[] = {&c.usedSlots, &c.number4, &c.number5, &c.number6, &c.blockSize,
                       &c.number8, &c.number9, &c.number10, &c.number11};
    return Numbers(p, fields) != nullptr;
}

bool CGSMI2P::ParseImageInfo(const CCommParam& param, GSM_I2P_READINFO& info)
{
    const char* p = TrimLeft(param.response, "IMXR: ");
    p = GetToken(p, ",\"", &info.index);
    p = GetToken(p, "\",", info.name, true);
    int* fields[] = {&info.number3, &info.number4, &info.number5, &info.number6, &info.number7, &info.number8, &info.number9};
    for (size_t i = 0; i < std::size(fields); ++i)
        p = GetToken(p, i + 1 < std::size(fields) ? "," : "\r\n", fields[i]);
    return p != nullptr;
}

void CGSMI2P::GetCapacity(GSM_I2P_CAPACITY& capacity)
{
    GSM_COMMAND command{"AT+IMXW?\r\n", kCommandTimeoutMs, false, {}, {}};
    command.parse = [&capacity](const CCommParam& param) { return ParseCapacity(param, capacity); };
    RunCommand(command);
}

void CGSMI2P::ReadImageInfo(int slot, GSM_I2P_READINFO* info)
{
    if (!info)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    GSM_COMMAND command{FormatRequest("AT+IMXR=%d\r\n", slot), kCommandTimeoutMs, false, {}, {}};
    command.parse = [info](const CCommParam& param) { return ParseImageInfo(param, *info); };
    RunCommand(command);
}

void CGSMI2P::DeleteImage(int slot)
{
    RunCommand(GSM_COMMAND{FormatRequest("AT+IMXD=%d\r\n", slot), kCommandTimeoutMs, false, {}, {}});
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
    const char* p = Range(param, "MEXW: (", c.firstSlot, c.lastSlot);
    DWORD* fields[] = {&c.usedSlots, &c.maxSize, &c.number5, &c.number6, &c.blockSize, &c.number8};
    return Numbers(p, fields) != nullptr;
}

bool CGSMM2P::ParseMelodyInfo(const CCommParam& param, GSM_M2P_READINFO& info)
{
    const char* p = TrimLeft(param.response, "MEXR: ");
    p = GetToken(p, ",\"", &info.slot);
    p = GetToken(p, "\",", info.name, true);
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
    GSM_COMMAND command{"AT+MEXW?\r\n", kCommandTimeoutMs, false, {}, {}};
    command.parse = [&capacity](const CCommParam& param) { return ParseCapacity(param, capacity); };
    RunCommand(command);
}

void CGSMM2P::ReadMelodyInfo(int slot, GSM_M2P_READINFO* info)
{
    if (!info)
        throw _gsm_error(GSM_E_POINTER, nullptr);
    GSM_COMMAND command{FormatRequest("AT+MEXR=%d\r\n", slot), kCommandTimeoutMs, false, {}, {}};
    command.parse = [info](const CCommParam& param) { return ParseMelodyInfo(param, *info); };
    RunCommand(command);
}

void CGSMM2P::DeleteMelody(int slot)
{
    RunCommand(GSM_COMMAND{FormatRequest("AT+MEXD=%d\r\n", slot), kCommandTimeoutMs, false, {}, {}});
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
