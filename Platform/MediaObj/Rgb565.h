#pragma once
// The 16-bit pixels of the phone's image slots.
#include "Platform/MediaObj/MediaObjApi.h"
#include "Platform/Win/WinTypes.h"

#include <QImage>

#include <vector>

// The image as the phone's image slots take it: width × height pixels, rows from top to
// bottom with no padding, each pixel a 16-bit little-endian word (low byte first) of RGB565:
// red in bits 15-11, green in bits 10-5, blue in bits 4-0, each channel keeping its high bits.
// Pure red is 00 F8, green E0 07, blue 1F 00, white FF FF. Pixels that are not opaque are laid
// over white first (LaidOverWhite). Empty for a null image.
MEDIAOBJ_API std::vector<BYTE> ToRgb565(const QImage& image);

// The image with every pixel opaque, each translucent one laid over white: each channel
// becomes (c × a + 255 × (255 - a)) / 255, rounded. JPEG has no alpha and the phone's pixels
// none either, so both encodings start from this.
MEDIAOBJ_API QImage LaidOverWhite(const QImage& image);
