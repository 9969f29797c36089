#pragma once
// What plays the sound of an open file. Each CMediaControl owns one backend, made by the
// process's backend factory when the control is built.
#include "Platform/MediaObj/MediaFormat.h"
#include "Platform/MediaObj/MediaObjApi.h"

#include <functional>
#include <memory>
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

// The backend of a system with no synthesiser for the melody's score tracks and no sound
// output: it plays nothing, and every Play fails, so callers take their play-failure paths.
class MEDIAOBJ_API CSilentSoundBackend final : public ISoundBackend {
public:
    bool Play(MO_MEDIA_FORMAT format, const std::vector<BYTE>& bytes) override;
    void Stop() override;
    bool IsPlaying() override;
};

using SoundBackendFactory = std::function<std::unique_ptr<ISoundBackend>()>;

// Replaces the factory that controls built from now on take their backend from; an empty
// factory restores the silent backend.
MEDIAOBJ_API void SetSoundBackendFactory(SoundBackendFactory factory);
MEDIAOBJ_API std::unique_ptr<ISoundBackend> CreateSoundBackend();
