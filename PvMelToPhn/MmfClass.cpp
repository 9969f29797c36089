/*
 * Checks that a melody's bytes reach the contents-type byte, then turns that byte into the class
 * to send.
 */
#include "PvMelToPhn/MmfClass.h"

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
