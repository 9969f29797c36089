#include "Platform/MediaObj/MediaControl.h"

#include "Platform/MediaObj/Mmf.h"
#include "Platform/MediaObj/Rgb565.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kJpegQuality = 90;
// A decoded image may take this much memory at most (a 8000 x 4000 photo at 32 bits
// fits); the decoder refuses larger ones before it allocates.
constexpr int kImageAllocationLimitMiB = 128;
// Sounds are held in memory while open; phone melodies and ring tones are far smaller.
constexpr qint64 kMaxSoundBytes = 32 * 1024 * 1024;

// The file opened for reading when it is a regular file. A FIFO or a device is no
// media file: opening it for reading could block, reading it might never end.
std::unique_ptr<QFile> openRegularFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    auto file = std::make_unique<QFile>();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

// The first kMediaHeaderSize bytes, or fewer when the file is shorter.
std::optional<std::vector<BYTE>> readHeader(QFile& file)
{
    std::vector<BYTE> header(kMediaHeaderSize);
    const qint64 n = file.read(reinterpret_cast<char*>(header.data()), qint64(header.size()));
    if (n < 0)
        return std::nullopt;
    header.resize(size_t(n));
    return header;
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

// Whether a GIF holds a second image, found by walking its blocks from the start
// without decoding them: the walk ends at the second image, the trailer or the
// first byte that is no block, so bytes behind the image are never read.
bool gifHasSecondImage(QFile& file)
{
    constexpr int kScreenDescriptorEnd = 13;
    constexpr char kExtension = 0x21, kImage = 0x2C;
    constexpr BYTE kColourTableFlag = 0x80;
    const auto colourTableBytes = [](BYTE flags) { return (flags & kColourTableFlag) ? 3 * (2 << (flags & 7)) : 0; };
    char byte = 0;
    const auto next = [&](BYTE& out) {
        if (!file.getChar(&byte))
            return false;
        out = BYTE(byte);
        return true;
    };
    // Data sub-blocks: a length byte and that many bytes, until a length of 0.
    const auto skipSubBlocks = [&] {
        for (BYTE length = 0; next(length);) {
            if (length == 0)
                return true;
            if (!file.seek(file.pos() + length))
                return false;
        }
        return false;
    };
    QByteArray screen = file.seek(0) ? file.read(kScreenDescriptorEnd) : QByteArray();
    if (screen.size() != kScreenDescriptorEnd
        || !file.seek(kScreenDescriptorEnd + colourTableBytes(BYTE(screen[10]))))
        return false;
    int images = 0;
    for (BYTE introducer = 0; next(introducer);) {
        if (introducer == BYTE(kExtension)) {
            BYTE label = 0;
            if (!next(label) || !skipSubBlocks())
                return false;
        } else if (introducer == BYTE(kImage)) {
            if (++images == 2)
                return true;
            const QByteArray descriptor = file.read(9);   // position, size, flags
            BYTE codeSize = 0;
            if (descriptor.size() != 9 || !file.seek(file.pos() + colourTableBytes(BYTE(descriptor[8])))
                || !next(codeSize) || !skipSubBlocks())
                return false;
        } else {
            return false;   // the trailer or no block at all
        }
    }
    return false;
}

// The first frame, decoded from the file as the format the bytes showed, through a
// reader that takes what it needs as it goes and refuses an image too large to hold;
// a GIF of more than one frame is an image of the other kind.
std::optional<Decoded> decodeImage(QFile& file, MO_MEDIA_FORMAT format)
{
    if (!file.seek(0))
        return std::nullopt;
    QImageReader reader(&file, qtFormatName(format));
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kImageAllocationLimitMiB);
    Decoded decoded;
    decoded.image = reader.read();
    if (decoded.image.isNull())
        return std::nullopt;
    const bool animated = format == MO_FORMAT_GIF && gifHasSecondImage(file);
    decoded.type = animated ? MO_TYPE_OTHER_IMAGE : MO_TYPE_STILL_IMAGE;
    return decoded;
}

// A sound's bytes, whole; nothing when it is too large to hold or a read fails.
std::optional<std::vector<BYTE>> readSound(QFile& file)
{
    const qint64 size = file.size();
    if (size > kMaxSoundBytes || !file.seek(0))
        return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (file.read(reinterpret_cast<char*>(bytes.data()), size) != size)
        return std::nullopt;
    return bytes;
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
    // Format and header come from the first bytes; a file of no known format, or
    // with a header that is not sound, is read no further.
    const auto file = openRegularFile(path);
    const auto header = file ? readHeader(*file) : std::nullopt;
    if (!header)
        return FALSE;
    const MO_MEDIA_FORMAT format = SniffMediaFormat(header->data(), header->size());
    if (format == MO_FORMAT_UNKNOWN || !ValidateMediaHeader(format, header->data(), header->size()))
        return FALSE;

    QImage image;
    std::vector<BYTE> sound;
    MO_MEDIA_TYPE type = MO_TYPE_NONE;
    if (qtFormatName(format)) {
        auto decoded = decodeImage(*file, format);
        if (!decoded)
            return FALSE;
        image = std::move(decoded->image);
        type = decoded->type;
    } else {
        auto bytes = readSound(*file);
        if (!bytes)
            return FALSE;
        if (format == MO_FORMAT_MMF && !mmf::ReadContents(bytes->data(), bytes->size()))
            return FALSE;
        sound = std::move(*bytes);
        type = format == MO_FORMAT_MMF ? MO_TYPE_MELODY : MO_TYPE_OTHER_SOUND;
    }

    ReleaseMedia();
    m_path = path;
    m_type = type;
    m_format = format;
    m_image = std::move(image);
    m_sound = std::move(sound);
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
    const auto file = openRegularFile(path);
    const auto header = file ? readHeader(*file) : std::nullopt;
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
