// The reply reader over arbitrary bytes: the framing, the fields and the name
// check never read past what arrived, and what they give stays in its bounds.
#include "PvLiveUpdate/UpdateProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const std::size_t needed = ReplyBytesNeeded(received);
    if (needed != 0 && (needed < kCommonPartSize || needed > kPacketSize))
        std::abort();
    const UpdateReply reply = ParseReply(received);
    if (reply.serverVersion.size() > 10 || reply.fileName.size() > kInstallerNameMax)
        std::abort();
    if (reply.size && (*reply.size < 0 || *reply.size > kMaxInstallerSize))
        std::abort();
    if (reply.headerLength < kCommonPartSize || reply.headerLength > kPacketSize)
        std::abort();
    IsPlainInstallerName(reply.fileName);
    ResultMessageId(reply.result);
    return 0;
}
