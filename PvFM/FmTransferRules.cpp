/*
 * Sorts a melody file into a class by one byte of its contents and looks up in a fixed table which
 * models refuse class 3.
 */
#include "PvFM/FmTransferRules.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr off_t kContentsTypeOffset = 17;

// Model identifiers 1 to 21, 28 to 30, 35 and 36.
struct ModelRange {
    uint32_t first, last;
};
constexpr ModelRange kClass3Refused[] = {{1, 21}, {28, 30}, {35, 36}};

} // namespace

int ClassifyMmfContents(uint8_t contentsType)
{
    // The high half picks the group and the low half the class: 0x32 gives 2, 0x34 gives 3 and
    // 0x39 gives 0.
    const int high = contentsType >> 4;
    const int low = contentsType & 0x0F;
    if (high == 0 || high == 1)
        return 1;
    if (high == 3 || high == 4) {
        if (low <= 1)
            return 1;
        if (low <= 3)
            return 2;
        if (low <= 8)
            return 3;
        return 0;
    }
    return 0;
}

bool IsMmfContentsClass3(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO; the pread
    // then fails there and the answer is false.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    uint8_t byte = 0;
    const ssize_t got = ::pread(fd, &byte, 1, kContentsTypeOffset);
    ::close(fd);
    return got == 1 && ClassifyMmfContents(byte) == 3;
}

bool ModelRefusesMmfClass3(uint32_t modelId)
{
    for (const ModelRange& range : kClass3Refused)
        if (modelId >= range.first && modelId <= range.last)
            return true;
    return false;
}
