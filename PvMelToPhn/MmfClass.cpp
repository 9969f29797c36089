#include "PvMelToPhn/MmfClass.h"

int ClassifyMmfContents(uint8_t contentsType)
{
    const unsigned high = contentsType >> 4, low = contentsType & 0x0F;
    if (high == 0 || high == 1)
        return 1;
    if (high != 3 && high != 4)
        return 0;
    if (low <= 1)
        return 1;
    if (low <= 3)
        return 2;
    if (low <= 8)
        return 3;
    return 0;
}

GSM_M2P_FILE_T GetMMFPoly(const uint8_t* bytes, size_t length)
{
    if (!bytes || length <= kMmfContentsTypeOffset)
        return kMmfRefused;
    switch (ClassifyMmfContents(bytes[kMmfContentsTypeOffset])) {
    case 1: return static_cast<GSM_M2P_FILE_T>(2);
    case 2: return static_cast<GSM_M2P_FILE_T>(3);
    default: return kMmfRefused;
    }
}
