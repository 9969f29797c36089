#pragma once
// Internal to the media library: what the desktop sound backend plays, rendered block by
// block on its playback thread as 16-bit samples with the channels interleaved.
#include "Platform/MediaObj/ScoreReader.h"
#include "Platform/Win/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSoundSource {
public:
    virtual ~CSoundSource() = default;
    virtual unsigned Rate() const = 0;
    virtual unsigned Channels() const = 0;
    virtual size_t Frames() const = 0; // the whole sound's length
    // The next frames, at most count of them; fewer only at the end.
    virtual size_t Render(int16_t* samples, size_t count) = 0;
};

// A WAV file's samples; nothing when the file cannot be decoded, with the reason in error.
std::unique_ptr<CSoundSource> OpenWavSource(const std::vector<BYTE>& bytes, std::string& error);

// The General MIDI synthesiser that plays melodies, with its sound font loaded once.
class CMelodySynth {
public:
    CMelodySynth();
    ~CMelodySynth();
    CMelodySynth(const CMelodySynth&) = delete;
    CMelodySynth& operator=(const CMelodySynth&) = delete;

    // Loads the sound font when it is not loaded yet; false with the reason in error.
    bool Load(std::string& error);
    // The score as sound. The synthesiser is the source's while it plays; a synthesiser plays
    // one score at a time.
    std::unique_ptr<CSoundSource> Play(mmf::Score score);

private:
    struct Fluid;
    std::unique_ptr<Fluid> m_fluid;
};
