/*
 * Flattens images onto white and packs them into 16-bit pixels. ToRgb565 sends its image through
 * LaidOverWhite first, so its loop reads opaque 32-bit rows whatever format came in. A null image
 * stays null there, has no rows and gives an empty vector.
 */
#include "Platform/MediaObj/Rgb565.h"

namespace {

// Adding 127 rounds to the nearest value: channel 10 at alpha 200 is 16025 / 255 = 62.8 and gives
// 63.
int overWhite(int channel, int alpha) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; }

} // namespace

QImage LaidOverWhite(const QImage& image)
{
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Not the premultiplied format, because overWhite applies the alpha itself.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage opaque(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int a = qAlpha(in[x]);
            out[x] = qRgb(overWhite(qRed(in[x]), a), overWhite(qGreen(in[x]), a), overWhite(qBlue(in[x]), a));
        }
    }
    return opaque;
}

std::vector<BYTE> ToRgb565(const QImage& image)
{
    const QImage opaque = LaidOverWhite(image);
    std::vector<BYTE> pixels;
    pixels.reserve(size_t(opaque.width()) * size_t(opaque.height()) * 2);
    for (int y = 0; y < opaque.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            // Red 200, green 100, blue 50 become 25, 25 and 6, the word 0xCB26, stored as 26 CB.
            const uint16_t word = uint16_t(((qRed(row[x]) >> 3) << 11) | ((qGreen(row[x]) >> 2) << 5) | (qBlue(row[x]) >> 3));
            pixels.push_back(BYTE(word & 0xFF));
            pixels.push_back(BYTE(word >> 8));
        }
    }
    return pixels;
}
