#include "Platform/MediaObj/MediaControl.h"

#include "Platform/MediaObj/Mmf.h"
#include "Platform/MediaObj/Rgb565.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

namespace {

constexpr int kJpegQuality = 90;

// At most limit bytes from the file's start; nothing when it does not open or a read fails.
std::optional<std::vector<BYTE>> readFile(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<BYTE> bytes;
    char block[64 * 1024];
    while (bytes.size() < limit) {
        in.read(block, std::streamsize(std::min(sizeof block, limit - bytes.size())));
        bytes.insert(bytes.end(), block, block + in.gcount());
        if (!in)
            break;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

const char* qtFormatName(MO_MEDIA_FORMAT format)
{
    switch (format) {
    case MO_FORMAT_BMP: return "bmp";
    case MO_FORMAT_JPEG: return "jpeg";
    case MO_FORMAT_GIF: return "gif";
    case MO_FORMAT_PNG: return "png";
    default: return nullptr;
    }
}

struct Decoded {
    QImage image;
    MO_MEDIA_TYPE type = MO_TYPE_NONE;
};

// The first frame, decoded as the format the bytes showed; a GIF of more than one frame is an
// image of the other kind.
std::optional<Decoded> decodeImage(const std::vector<BYTE>& bytes, MO_MEDIA_FORMAT format)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, qtFormatName(format));
    reader.setDecideFormatFromContent(false);
    const bool animated = format == MO_FORMAT_GIF && reader.imageCount() > 1;
    Decoded decoded;
    decoded.image = reader.read();
    if (decoded.image.isNull())
        return std::nullopt;
    decoded.type = animated ? MO_TYPE_OTHER_IMAGE : MO_TYPE_STILL_IMAGE;
    return decoded;
}

} // namespace

CMediaControl::CMediaControl() : m_backend(CreateSoundBackend()) {}

CMediaControl::CMediaControl(std::unique_ptr<ISoundBackend> backend)
    : m_backend(backend ? std::move(backend) : CreateSoundBackend())
{
}

CMediaControl::~CMediaControl() { ReleaseMedia(); }

BOOL CMediaControl::OpenMediaFile(const std::string& path)
{
    // A file of no known format is not read beyond its header.
    const MO_MEDIA_FORMAT format = GetFileFormat(path);
    if (format == MO_FORMAT_UNKNOWN)
        return FALSE;
    const auto bytes = readFile(path, SIZE_MAX);
    if (!bytes || SniffMediaFormat(bytes->data(), bytes->size()) != format
        || !ValidateMediaHeader(format, bytes->data(), bytes->size()))
        return FALSE;

    QImage image;
    MO_MEDIA_TYPE type = MO_TYPE_NONE;
    if (qtFormatName(format)) {
        auto decoded = decodeImage(*bytes, format);
        if (!decoded)
            return FALSE;
        image = std::move(decoded->image);
        type = decoded->type;
    } else if (format == MO_FORMAT_MMF) {
        if (!mmf::ReadContents(bytes->data(), bytes->size()))
            return FALSE;
        type = MO_TYPE_MELODY;
    } else {
        type = MO_TYPE_OTHER_SOUND;
    }

    ReleaseMedia();
    m_path = path;
    m_type = type;
    m_format = format;
    m_image = std::move(image);
    if (isSound())
        m_sound = std::move(*bytes);
    return TRUE;
}

BOOL CMediaControl::CloseMediaFile()
{
    const bool wasOpen = IsOpen();
    ReleaseMedia();
    return wasOpen ? TRUE : FALSE;
}

void CMediaControl::ReleaseMedia()
{
    if (m_played)
        m_backend->Stop();
    m_played = false;
    m_path.clear();
    m_type = MO_TYPE_NONE;
    m_format = MO_FORMAT_UNKNOWN;
    m_image = QImage();
    m_sound.clear();
}

MO_MEDIA_FORMAT CMediaControl::GetFileFormat(const std::string& path)
{
    const auto header = readFile(path, kMediaHeaderSize);
    return header ? SniffMediaFormat(header->data(), header->size()) : MO_FORMAT_UNKNOWN;
}

BOOL CMediaControl::FileValidation(MO_MEDIA_FORMAT format, const BYTE* header, size_t length)
{
    return ValidateMediaHeader(format, header, length) ? TRUE : FALSE;
}

QSize CMediaControl::GetImageSize() const { return m_image.size(); }

BOOL CMediaControl::DrawImage(QPainter& dc, const QRect& destination, const QRect* source) const
{
    if (m_image.isNull())
        return FALSE;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(QRectF(destination), m_image, QRectF(source ? *source : m_image.rect()));
    dc.restore();
    return TRUE;
}

BOOL CMediaControl::Resize(int width, int height, int mode)
{
    if (m_image.isNull() || width <= 0 || height <= 0)
        return FALSE;
    const auto transform = mode == MO_RESAMPLE_SMOOTH ? Qt::SmoothTransformation : Qt::FastTransformation;
    QImage resized = m_image.scaled(width, height, Qt::IgnoreAspectRatio, transform);
    if (resized.isNull())
        return FALSE;
    m_image = std::move(resized);
    return TRUE;
}

DWORD CMediaControl::DumpEncodedImageBuffer(std::vector<BYTE>& buffer, MO_MEDIA_FORMAT format) const
{
    buffer.clear();
    if (m_image.isNull() || format != MO_FORMAT_JPEG)
        return 0;
    QByteArray encoded;
    QBuffer device(&encoded);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(LaidOverWhite(m_image)))
        return 0;
    buffer.assign(encoded.begin(), encoded.end());
    return DWORD(buffer.size());
}

BOOL CMediaControl::GetRGBTo16Bit(std::vector<BYTE>& buffer, int& width, int& height) const
{
    buffer.clear();
    if (m_image.isNull())
        return FALSE;
    buffer = ToRgb565(m_image);
    width = m_image.width();
    height = m_image.height();
    return TRUE;
}

BOOL CMediaControl::Play()
{
    if (!isSound())
        return FALSE;
    m_played = m_backend->Play(m_format, m_sound);
    return m_played ? TRUE : FALSE;
}

BOOL CMediaControl::Stop()
{
    if (!isSound())
        return FALSE;
    m_backend->Stop();
    m_played = false;
    return TRUE;
}

MO_MEDIA_STATUS CMediaControl::GetMediaStatus()
{
    if (!isSound())
        return MO_STATUS_NONE;
    if (!m_played)
        return MO_STATUS_STOPPED;
    return m_backend->IsPlaying() ? MO_STATUS_PLAYING : MO_STATUS_ENDED;
}
