/*
 * Plays a WAV or melody on a worker thread: Play turns the bytes into a sound source, opens an
 * output at the source's rate and channel count, and starts a loop that renders and writes block
 * by block. Source and output have no lock; they are replaced or destroyed only while no worker
 * runs, which Stop ensures by joining it. Only the two atomic flags are shared with a running
 * worker.
 */
#include "Platform/MediaObj/SoundBackend.h"

#include "Platform/MediaObj/ScoreReader.h"
#include "Platform/MediaObj/SoundSource.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"
#include "Resources/TextIds.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The English texts, for a process without its language library.
namespace english {
// Each entry of the included lists becomes a char array named after its text; the id is dropped
// here.
#define QUILLON_TEXT(name, id, text) constexpr char name[] = text;
#include "Resources/PvRes/Texts_MediaObj.inc"
#include "Resources/PvRes/Texts_Palvio.inc"
#undef QUILLON_TEXT
} // namespace english

// A block of this many milliseconds is rendered and written at a time, so that Stop takes
// effect within one block.
constexpr unsigned kBlockMs = 20;

std::string text(uint32_t id, const char* fallback)
{
    std::string loaded;
    return LoadResourceText(id, loaded) ? loaded : fallback;
}

// Tells the user why nothing plays; the detail (the sound server's own words) goes to the
// backend's error only.
void tellUser(uint32_t id, const char* fallback)
{
    MessageBox(NULL_HWND, text(id, fallback), text(textid::IDS_APP_TITLE, english::IDS_APP_TITLE), MB_OK | MB_ICONWARNING);
}

} // namespace

struct CDesktopSoundBackend::Impl {
    SoundOutputFactory outputs;
    CMelodySynth synth;
    std::string error;

    std::thread thread;
    std::unique_ptr<CSoundSource> source;
    std::unique_ptr<ISoundOutput> output;
    std::atomic<bool> stop{false};
    std::atomic<bool> playing{false};

    void run()
    {
        // At 44100 Hz a block is 44100 * 20 / 1000 = 882 frames; the minimum of 1 keeps rates
        // below 50 Hz from giving an empty block.
        const size_t block = std::max<size_t>(1, size_t(source->Rate()) * kBlockMs / 1000);
        std::vector<int16_t> samples(block * source->Channels());
        size_t left = source->Frames();
        bool whole = true;
        while (left > 0 && !stop) {
            const size_t frames = source->Render(samples.data(), std::min(block, left));
            if (frames == 0)
                break;
            if (!output->Write(samples.data(), frames)) {
                whole = false;
                break;
            }
            left -= frames;
        }
        // Reached after a stop, a failed write or the end of the source; playing stays true until
        // Flush or Drain has returned.
        if (stop || !whole)
            output->Flush();
        else
            output->Drain();
        playing = false;
    }
};

CDesktopSoundBackend::CDesktopSoundBackend(SoundOutputFactory outputs) : m(std::make_unique<Impl>())
{
    m->outputs = outputs ? std::move(outputs) : SoundOutputFactory(CreateDesktopSoundOutput);
}

CDesktopSoundBackend::~CDesktopSoundBackend() { Stop(); }

bool CDesktopSoundBackend::Play(MO_MEDIA_FORMAT format, const std::vector<BYTE>& bytes)
{
    // Also joins a worker that finished by itself: assigning to a still joinable std::thread would
    // terminate the process.
    Stop();
    m->error.clear();
    std::unique_ptr<CSoundSource> source;
    if (format == MO_FORMAT_WAV) {
        source = OpenWavSource(bytes, m->error);
    } else if (format == MO_FORMAT_MMF) {
        auto score = mmf::ReadScore(bytes.data(), bytes.size());
        if (!score) {
            m->error = "the melody has no score track that can be played";
        } else if (!m->synth.Load(m->error)) {
            m->error = "no sound font: " + m->error;
            tellUser(textid::IDS_SOUND_NO_SOUND_FONT, english::IDS_SOUND_NO_SOUND_FONT);
        } else {
            source = m->synth.Play(std::move(*score));
        }
    } else {
        m->error = "the format is not a sound";
    }
    if (!source)
        return false;

    auto output = m->outputs();
    std::string reason;
    // When the factory yields no output, reason stays empty and the error ends after the colon.
    if (!output || !output->Open(source->Rate(), source->Channels(), reason)) {
        m->error = "no audio device: " + reason;
        tellUser(textid::IDS_SOUND_NO_DEVICE, english::IDS_SOUND_NO_DEVICE);
        return false;
    }
    m->source = std::move(source);
    m->output = std::move(output);
    // Both flags are set before the thread starts; set afterwards, playing could overwrite the
    // false of a very short sound.
    m->stop = false;
    m->playing = true;
    m->thread = std::thread([impl = m.get()] { impl->run(); });
    return true;
}

void CDesktopSoundBackend::Stop()
{
    if (m->thread.joinable()) {
        // Set before Interrupt, so that the loop finds it once Write returns.
        m->stop = true;
        m->output->Interrupt();
        m->thread.join();
    }
    m->output.reset();
    m->source.reset();
    m->playing = false;
}

bool CDesktopSoundBackend::IsPlaying() { return m->playing; }

const std::string& CDesktopSoundBackend::LastError() const { return m->error; }
