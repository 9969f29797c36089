#pragma once
// The class of an MMF melody that the phone's melody slots take, from the
// contents-type byte of the file (byte 17, counting from 0).
#include "PvMelToPhn/PvMelToPhnApi.h"

#include "PvFM/FmTransferRules.h"   // ClassifyMmfContents, the file manager's rule
#include "VLMGSMAPI/Slots.h"

#include <cstddef>
#include <cstdint>

// The place of the contents-type byte, and the least length that holds it.
constexpr size_t kMmfContentsTypeOffset = 17;

// The melody class sent to the phone: 2 for class 1, 3 for class 2, and
// kMmfRefused for any other, and for bytes too short to hold the contents
// type (refused before any byte past them is read). The same for every model.
constexpr GSM_M2P_FILE_T kMmfRefused = static_cast<GSM_M2P_FILE_T>(4);
PVMELTOPHN_API GSM_M2P_FILE_T GetMMFPoly(const uint8_t* bytes, size_t length);
