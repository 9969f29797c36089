// File-system and slot replies of any shape through the listing, folder,
// header, block and capacity parsers and the block framing: no crash, no read
// past the reply, and the framing and the block parser agree on where the data end.
#include "VLMGSMAPI/FileSystem.h"
#include "VLMGSMAPI/Slots.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const requests[] = {"AT+FSIF \r\n", "AT+FSFR=0,\"/a\"\r\n", "AT+IMXW?\r\n", "AT+MEXR=1\r\n"};
    const char* request = requests[size ? data[0] % 4 : 0];
    std::string reply(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    // Half the inputs become block replies, with a count near the data's length.
    if (size && (data[0] & 0x80))
        reply = "+FSFR: " + std::to_string(reply.size() % 64) + "," + std::to_string(data[0] & 7) + "," + reply;

    CCommParam param(request);
    param.AppendResponse(reply.data(), static_cast<DWORD>(reply.size()));
    GSM_FILESYSTEM_INFO info;
    CGSMFileSystem::ParseFileSystemInfo(param, info);
    GSM_FS_FILEHEADER header;
    CGSMFileSystem::ParseFileHeader(param, header);
    GSM_I2P_CAPACITY imageCapacity{};
    CGSMI2P::ParseCapacity(param, imageCapacity);
    GSM_I2P_READINFO imageInfo;
    CGSMI2P::ParseImageInfo(param, imageInfo);
    GSM_M2P_CAPACITY melodyCapacity{};
    CGSMM2P::ParseCapacity(param, melodyCapacity);
    GSM_M2P_READINFO melodyInfo;
    CGSMM2P::ParseMelodyInfo(param, melodyInfo);

    GSM_FS_CONTENTINFO entry;
    bool pageEnds = false;
    CGSMFileSystem::ParseContentLine(reply, entry, pageEnds);
    GSM_DIRINFO dir;
    CGSMFileSystem::ParseDirInfo(reply, dir, false);
    CGSMFileSystem::ParseDirInfo(reply, dir, true);

    // The block reply as it grows, byte by byte, in a copy of its exact size.
    for (size_t n = 0; n <= reply.size() && n <= CCommParam::kMaxResponseLen; ++n) {
        std::vector<char> bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n));
        DWORD offset = 0;
        const TCPFraming framing = CGSMFileSystem::BlockFraming(bytes.data(), static_cast<DWORD>(n), &offset, nullptr);
        if (framing == TCP_FRAMING_BEHIND || framing == TCP_FRAMING_COMPLETE) {
            if (offset > n)
                std::abort();
            GSM_FS_BLOCKINFO block{};
            const char* blockData = nullptr;
            const bool parsed = CGSMFileSystem::ParseBlock(bytes.data(), static_cast<DWORD>(n), block, blockData);
            if (parsed != (offset < n && bytes[offset] == '#'))
                std::abort();
            if (parsed && blockData + block.byteCount != bytes.data() + offset)
                std::abort();
        }
    }
    GSM_FS_BLOCKINFO block{};
    const char* blockData = nullptr;
    if (CGSMFileSystem::ParseBlock(reply.data(), static_cast<DWORD>(reply.size()), block, blockData)
        && blockData + block.byteCount >= reply.data() + reply.size())
        std::abort();
    return 0;
}
