#pragma once
// The rules a transfer applies to MMF melodies, shared with the melody sender.
#include "PvFM/PvFMApi.h"

#include <cstdint>
#include <string>

// The class 0 to 3 of an MMF contents-type byte.
PVFM_API int ClassifyMmfContents(uint8_t contentsType);
// True when byte 17 of the file is of class 3; false when the file is shorter
// or cannot be read.
PVFM_API bool IsMmfContentsClass3(const std::string& path);
// The models (by their identifier) that cannot play a class-3 melody.
PVFM_API bool ModelRefusesMmfClass3(uint32_t modelId);
