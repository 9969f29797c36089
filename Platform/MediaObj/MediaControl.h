#pragma once
// One open image or sound file: what it is, its image drawn, resampled and encoded for the
// phone, its sound played. Each user embeds one control; one thread uses it at a time.
#include "Platform/MediaObj/MediaFormat.h"
#include "Platform/MediaObj/MediaObjApi.h"
#include "Platform/MediaObj/SoundBackend.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;

enum MO_MEDIA_STATUS : int {
    MO_STATUS_NONE = 0, // no sound open
    MO_STATUS_STOPPED = 1,
    MO_STATUS_PLAYING = 2,
    MO_STATUS_ENDED = 4, // the sound played to its end; callers then call Stop
};

// Resampling mode of Resize: smooth (bilinear); any other mode takes the nearest pixel.
constexpr int MO_RESAMPLE_SMOOTH = 2;

class MEDIAOBJ_API CMediaControl {
public:
    CMediaControl();
    explicit CMediaControl(std::unique_ptr<ISoundBackend> backend);
    ~CMediaControl();
    CMediaControl(const CMediaControl&) = delete;
    CMediaControl& operator=(const CMediaControl&) = delete;

    // Opens an image (BMP, JPEG, GIF, PNG), an MMF melody or a WAV sound, by its bytes. A
    // second open replaces the first; an open that fails leaves the file open before as it was.
    BOOL OpenMediaFile(const std::string& path);
    // Stops the sound and closes the file; FALSE when none was open.
    BOOL CloseMediaFile();
    // Lets go of the file so that it can be moved, deleted or replaced on disk. The file's
    // descriptor is never kept past the open, so this closes what was taken from it.
    void ReleaseMedia();

    MO_MEDIA_TYPE GetMediaType() const { return m_type; }
    bool IsOpen() const { return m_type != MO_TYPE_NONE; }
    const std::string& GetFilePath() const { return m_path; }

    // The format of the file's bytes; MO_FORMAT_UNKNOWN when it cannot be read.
    static MO_MEDIA_FORMAT GetFileFormat(const std::string& path);
    // See ValidateMediaHeader: the first kMediaHeaderSize bytes of a file, or fewer when the
    // file is shorter; no byte past length is read.
    static BOOL FileValidation(MO_MEDIA_FORMAT format, const BYTE* header, size_t length);

    // Width and height of the open image in pixels; 0 × 0 without one.
    QSize GetImageSize() const;
    // Draws the open image (or its source part) scaled into the destination rectangle.
    BOOL DrawImage(QPainter& dc, const QRect& destination, const QRect* source = nullptr) const;
    // Resamples the open image in place to exactly width × height.
    BOOL Resize(int width, int height, int mode = MO_RESAMPLE_SMOOTH);
    // The open image encoded in the format (only JPEG) into buffer; its length, 0 on failure.
    DWORD DumpEncodedImageBuffer(std::vector<BYTE>& buffer, MO_MEDIA_FORMAT format = MO_FORMAT_JPEG) const;
    // The open image as the phone's 16-bit pixels (ToRgb565) with its width and height;
    // buffer holds width × height × 2 bytes.
    BOOL GetRGBTo16Bit(std::vector<BYTE>& buffer, int& width, int& height) const;

    BOOL Play();
    BOOL Stop();
    MO_MEDIA_STATUS GetMediaStatus();

    // The window that presents the media (a window handle); 0 detaches it.
    void SetDestWnd(uintptr_t window) { m_destWnd = window; }
    uintptr_t GetDestWnd() const { return m_destWnd; }

private:
    bool isSound() const { return m_type == MO_TYPE_MELODY || m_type == MO_TYPE_OTHER_SOUND; }

    std::string m_path;
    MO_MEDIA_TYPE m_type = MO_TYPE_NONE;
    MO_MEDIA_FORMAT m_format = MO_FORMAT_UNKNOWN;
    QImage m_image;
    std::vector<BYTE> m_sound;
    std::unique_ptr<ISoundBackend> m_backend;
    bool m_played = false; // a Play succeeded and no Stop came since
    uintptr_t m_destWnd = 0;
};
