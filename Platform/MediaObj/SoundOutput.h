#pragma once
// Where the desktop sound backend sends what it plays: 16-bit samples, channels interleaved.
// The desktop's audio (the PulseAudio protocol, which PipeWire speaks too) on a real machine;
// a buffer in memory on a machine without an audio device and in the tests.
#include "Platform/MediaObj/MediaObjApi.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MEDIAOBJ_API ISoundOutput {
public:
    virtual ~ISoundOutput();
    // Opens the device for the sample rate and channel count; false with the reason, in the
    // device's own words, in error.
    virtual bool Open(unsigned rate, unsigned channels, std::string& error) = 0;
    // Plays whole frames, waiting while the device's buffer is full; false when the device
    // failed or Interrupt was called.
    virtual bool Write(const int16_t* samples, size_t frames) = 0;
    // Waits until every frame written has been heard.
    virtual void Drain() = 0;
    // Drops what has not been heard yet.
    virtual void Flush() = 0;
    // Called from another thread: a Write that waits returns soon. Writes are short, so a
    // device that cannot cut one short may let it finish.
    virtual void Interrupt() {}
};

// The desktop's audio output. Opening fails when no sound server or device can be reached.
MEDIAOBJ_API std::unique_ptr<ISoundOutput> CreateDesktopSoundOutput();

// What a buffer output was given: the format it was opened with and every frame written.
// A hold lets a test keep the sound playing: once that many frames have been written, Write
// waits until the hold is lifted or the output is interrupted.
class MEDIAOBJ_API CSoundBuffer {
public:
    unsigned Rate() const;
    unsigned Channels() const;
    std::vector<int16_t> Samples() const;
    size_t Frames() const;
    bool Drained() const; // the last playback ran to its end
    bool Flushed() const; // the last playback was stopped before its end

    void HoldAfter(size_t frames);
    void Release();

private:
    friend class CBufferSoundOutput;

    template <typename Read>
    auto locked(Read read) const
    {
        std::lock_guard lock(m_lock);
        return read();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_rate = 0, m_channels = 0;
    std::vector<int16_t> m_samples;
    bool m_drained = false, m_flushed = false, m_interrupted = false;
    size_t m_holdAfter = SIZE_MAX;
};

// An output that plays into a CSoundBuffer, each Open starting it afresh.
class MEDIAOBJ_API CBufferSoundOutput final : public ISoundOutput {
public:
    explicit CBufferSoundOutput(std::shared_ptr<CSoundBuffer> buffer) : m_buffer(std::move(buffer)) {}
    bool Open(unsigned rate, unsigned channels, std::string& error) override;
    bool Write(const int16_t* samples, size_t frames) override;
    void Drain() override;
    void Flush() override;
    void Interrupt() override;

private:
    std::shared_ptr<CSoundBuffer> m_buffer;
};
