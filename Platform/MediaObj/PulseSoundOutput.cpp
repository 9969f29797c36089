// The desktop's audio through the PulseAudio simple API, which PulseAudio and PipeWire's
// PulseAudio service both serve.
#include "Platform/MediaObj/SoundOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

constexpr char kApplicationName[] = "Velmora Quillon";
constexpr char kStreamName[] = "Sound preview";
// The server's buffer holds this much, so that Stop is heard at once and a waiting Write
// returns soon.
constexpr pa_usec_t kBufferUsec = 100 * 1000;

// Write, Drain and Flush use the stream unchecked, so they need an Open that succeeded.
class CPulseSoundOutput final : public ISoundOutput {
public:
    ~CPulseSoundOutput() override
    {
        if (m_stream)
            pa_simple_free(m_stream);
    }

    bool Open(unsigned rate, unsigned channels, std::string& error) override
    {
        const pa_sample_spec spec{PA_SAMPLE_S16NE, rate, uint8_t(channels)};
        // Checked before the spec is used to work out the buffer size below.
        if (!pa_sample_spec_valid(&spec)) {
            error = "the sound's format cannot be played";
            return false;
        }
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        // For 44100 Hz stereo this is 17640 bytes: 4 bytes a frame, 4410 frames in 100 ms. The
        // fields set to -1 leave the choice to the server.
        attributes.tlength = uint32_t(pa_usec_to_bytes(kBufferUsec, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        int code = 0;
        // The null server and device names select the user's defaults.
        m_stream = pa_simple_new(nullptr, kApplicationName, PA_STREAM_PLAYBACK, nullptr, kStreamName, &spec, nullptr,
            &attributes, &code);
        if (!m_stream) {
            error = pa_strerror(code);
            return false;
        }
        // Write counts in frames but PulseAudio in bytes; a 16-bit stereo frame has 4.
        m_frameBytes = pa_frame_size(&spec);
        return true;
    }

    bool Write(const int16_t* samples, size_t frames) override
    {
        int code = 0;
        // Blocks while the server's buffer is full, which paces the caller to the speed of
        // playback.
        return pa_simple_write(m_stream, samples, frames * m_frameBytes, &code) == 0;
    }

    void Drain() override
    {
        // Waits until everything written has been heard; a failure is not reported.
        int code = 0;
        pa_simple_drain(m_stream, &code);
    }

    void Flush() override
    {
        // Discards what is queued but not yet heard, where Drain would play it out.
        int code = 0;
        pa_simple_flush(m_stream, &code);
    }

private:
    pa_simple* m_stream = nullptr;
    size_t m_frameBytes = 0;
};

} // namespace

std::unique_ptr<ISoundOutput> CreateDesktopSoundOutput() { return std::make_unique<CPulseSoundOutput>(); }
