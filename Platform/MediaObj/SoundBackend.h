#pragma once
// What plays the sound of an open file. Each CMediaControl owns one backend, made by the
// process's backend factory when the control is built: the desktop backend unless a factory
// was set.
#include "Platform/MediaObj/MediaFormat.h"
#include "Platform/MediaObj/MediaObjApi.h"
#include "Platform/MediaObj/SoundOutput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MEDIAOBJ_API ISoundBackend {
public:
    virtual ~ISoundBackend();
    // Starts the sound from its beginning, replacing one that plays; false when this backend
    // cannot play it, and nothing plays then.
    virtual bool Play(MO_MEDIA_FORMAT format, const std::vector<BYTE>& bytes) = 0;
    virtual void Stop() = 0;
    // True from a successful Play until the sound has ended or was stopped.
    virtual bool IsPlaying() = 0;
};

// A backend that plays nothing: every Play fails, so callers take their play-failure paths.
class MEDIAOBJ_API CSilentSoundBackend final : public ISoundBackend {
public:
    bool Play(MO_MEDIA_FORMAT format, const std::vector<BYTE>& bytes) override;
    void Stop() override;
    bool IsPlaying() override;
};

using SoundOutputFactory = std::function<std::unique_ptr<ISoundOutput>()>;

// Plays WAV sounds and the score tracks of MMF melodies (rendered by a General MIDI
// synthesiser) through an output made for each Play: the desktop's audio unless another
// factory is given. The sound plays on a thread of the backend's own; IsPlaying turns false
// once the output has played the last frame. When no audio device can be opened, or the
// melody synthesiser has no sound font, Play fails and the user is told why in a message box.
class MEDIAOBJ_API CDesktopSoundBackend final : public ISoundBackend {
public:
    explicit CDesktopSoundBackend(SoundOutputFactory outputs = CreateDesktopSoundOutput);
    ~CDesktopSoundBackend() override;
    CDesktopSoundBackend(const CDesktopSoundBackend&) = delete;
    CDesktopSoundBackend& operator=(const CDesktopSoundBackend&) = delete;

    bool Play(MO_MEDIA_FORMAT format, const std::vector<BYTE>& bytes) override;
    void Stop() override;
    bool IsPlaying() override;
    // Why the last Play failed; empty after one that succeeded.
    const std::string& LastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

using SoundBackendFactory = std::function<std::unique_ptr<ISoundBackend>()>;

// Replaces the factory that controls built from now on take their backend from; an empty
// factory restores the desktop backend.
MEDIAOBJ_API void SetSoundBackendFactory(SoundBackendFactory factory);
MEDIAOBJ_API std::unique_ptr<ISoundBackend> CreateSoundBackend();
