#pragma once
// The media formats and types the media library tells apart, and the two checks that need no
// open file: which format a file's bytes are, and whether its header is sound.
#include "Platform/MediaObj/MediaObjApi.h"
#include "Platform/Win/WinTypes.h"

#include <cstddef>

// The format a file's own bytes show; its name plays no part. Formats 1 to 4 are the images
// the callers convert, 8 the MMF melody; every other value is a format nothing converts.
enum MO_MEDIA_FORMAT : int {
    MO_FORMAT_UNKNOWN = 0,
    MO_FORMAT_BMP = 1,
    MO_FORMAT_JPEG = 2,
    MO_FORMAT_GIF = 3,
    MO_FORMAT_PNG = 4,
    MO_FORMAT_MMF = 8,
    MO_FORMAT_WAV = 9,
};

// What an open file is: a still image, an image of another kind (an animated GIF), the MMF
// melody, or another sound.
enum MO_MEDIA_TYPE : int {
    MO_TYPE_NONE = 0,
    MO_TYPE_STILL_IMAGE = 1,
    MO_TYPE_MELODY = 2,
    MO_TYPE_OTHER_IMAGE = 3,
    MO_TYPE_OTHER_SOUND = 4,
};

// The bytes of a file's beginning that the format checks look at.
constexpr size_t kMediaHeaderSize = 20;

// The format whose signature the bytes begin with; MO_FORMAT_UNKNOWN for any other bytes.
MEDIAOBJ_API MO_MEDIA_FORMAT SniffMediaFormat(const BYTE* bytes, size_t length);

// True when the first kMediaHeaderSize bytes are a sound header of the format. A header of a
// known format shorter than that is no valid header. A format without header rules (one
// that nothing converts) has nothing that could fail, so it is valid as it stands.
// Reads no byte at or beyond length.
MEDIAOBJ_API bool ValidateMediaHeader(MO_MEDIA_FORMAT format, const BYTE* header, size_t length);
