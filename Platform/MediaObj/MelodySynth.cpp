// Melodies rendered by FluidSynth with Debian's General MIDI sound font. The synthesiser
// renders into memory only; what plays the samples is the backend's output.
#include "Platform/MediaObj/SoundSource.h"

#include <fluidsynth.h>

#include <algorithm>
#include <mutex>

namespace {

constexpr char kSoundFontPath[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr unsigned kMelodyRate = 44100;
constexpr unsigned kMelodyChannels = 2;
constexpr int kMidiChannels = 16;
constexpr int kDrumBank = 128;
// Ringtones play few voices at once, so the synthesiser can be louder than its default.
constexpr double kGain = 0.8;

// FluidSynth's warnings and notes would go to standard error; its errors still do.
void quietenFluidSynth()
{
    // The log functions belong to the whole process and not to one synthesiser, so setting them
    // once covers each later Load.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

} // namespace

struct CMelodySynth::Fluid {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    // The synthesiser goes before the settings it was created from. Either pointer can still be
    // null when Load gave up halfway.
    ~Fluid()
    {
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

namespace {

// Plays one score on a synthesiser it borrows, so the CMelodySynth must outlive it. Render relies
// on the events being in time order, and two sources at once would disturb each other's channels.
class CMelodySource final : public CSoundSource {
public:
    CMelodySource(fluid_synth_t* synth, mmf::Score score) : m_synth(synth), m_score(std::move(score))
    {
        // The synthesiser is shared by successive melodies: the reset silences notes left
        // sounding, such as those whose note-off falls on the last frame, which Render never
        // reaches. The loop then makes every channel melodic, since FluidSynth by default keeps
        // channel 9 for drums.
        fluid_synth_system_reset(m_synth);
        for (int channel = 0; channel < kMidiChannels; ++channel) {
            fluid_synth_set_channel_type(m_synth, channel, CHANNEL_TYPE_MELODIC);
            fluid_synth_bank_select(m_synth, channel, 0);
            fluid_synth_program_change(m_synth, channel, 0);
        }
    }

    unsigned Rate() const override { return kMelodyRate; }
    unsigned Channels() const override { return kMelodyChannels; }
    size_t Frames() const override { return frameOf(m_score.lengthMs); }

    size_t Render(int16_t* samples, size_t count) override
    {
        // At the end of the melody this leaves 0, and the caller gets 0 frames.
        count = std::min(count, Frames() - m_position);
        size_t done = 0;
        while (done < count) {
            const auto& events = m_score.events;
            // Everything due by now is applied before the next samples are rendered, so
            // simultaneous events start on the same frame.
            while (m_next < events.size() && frameOf(events[m_next].timeMs) <= m_position)
                apply(events[m_next++]);
            size_t run = count - done;
            // The run stops at the next event. With 1024 frames asked for at position 0 and an
            // event at 10 ms (frame 441), it renders 441 frames, applies the event, then renders
            // 583. Events left over lie beyond m_position, so a run is at least one frame and the
            // loop ends.
            if (m_next < events.size())
                run = std::min(run, frameOf(events[m_next].timeMs) - m_position);
            int16_t* at = samples + done * kMelodyChannels;
            // Left and right go to the same buffer at offsets 0 and 1 with a step of 2, which
            // interleaves them.
            fluid_synth_write_s16(m_synth, int(run), at, 0, kMelodyChannels, at, 1, kMelodyChannels);
            done += run;
            m_position += run;
        }
        return count;
    }

private:
    // Rounds down to a whole frame. The product needs 64 bits: from 97392 ms on it no longer fits
    // in 32.
    static size_t frameOf(uint32_t ms) { return size_t(uint64_t(ms) * kMelodyRate / 1000); }

    // The key field carries the program number for Program and the controller number for Control.
    void apply(const mmf::ScoreEvent& e)
    {
        switch (e.kind) {
        case mmf::ScoreEvent::NoteOn: fluid_synth_noteon(m_synth, e.channel, e.key, e.value); break;
        case mmf::ScoreEvent::NoteOff: fluid_synth_noteoff(m_synth, e.channel, e.key); break;
        case mmf::ScoreEvent::Program: fluid_synth_program_change(m_synth, e.channel, e.key); break;
        case mmf::ScoreEvent::Control: fluid_synth_cc(m_synth, e.channel, e.key, e.value); break;
        case mmf::ScoreEvent::PitchBend: fluid_synth_pitch_bend(m_synth, e.channel, e.bend); break;
        case mmf::ScoreEvent::DrumChannel:
            fluid_synth_set_channel_type(m_synth, e.channel, CHANNEL_TYPE_DRUM);
            // A bank select only takes effect with the next program change, so that call must
            // follow.
            fluid_synth_bank_select(m_synth, e.channel, kDrumBank);
            fluid_synth_program_change(m_synth, e.channel, 0);
            break;
        }
    }

    fluid_synth_t* m_synth;
    mmf::Score m_score;
    size_t m_next = 0;
    size_t m_position = 0;
};

} // namespace

CMelodySynth::CMelodySynth() = default;
CMelodySynth::~CMelodySynth() = default;

bool CMelodySynth::Load(std::string& error)
{
    if (m_fluid)
        return true;
    quietenFluidSynth();
    // Held locally until the font is loaded: a failure frees it all and leaves m_fluid empty, so a
    // later Load tries again.
    auto fluid = std::make_unique<Fluid>();
    fluid->settings = new_fluid_settings();
    if (!fluid->settings) {
        error = "the synthesiser could not be started";
        return false;
    }
    // Settings come before new_fluid_synth, which reads them as it creates the synthesiser.
    fluid_settings_setnum(fluid->settings, "synth.sample-rate", kMelodyRate);
    fluid_settings_setnum(fluid->settings, "synth.gain", kGain);
    // Only the voices a melody uses are read from the font, not all of its 140 MB.
    fluid_settings_setint(fluid->settings, "synth.dynamic-sample-loading", 1);
    fluid->synth = new_fluid_synth(fluid->settings);
    if (!fluid->synth) {
        error = "the synthesiser could not be started";
        return false;
    }
    if (fluid_synth_sfload(fluid->synth, kSoundFontPath, 1) == FLUID_FAILED) {
        error = kSoundFontPath;
        return false;
    }
    m_fluid = std::move(fluid);
    return true;
}

// Needs a Load that succeeded, as m_fluid is dereferenced unchecked.
std::unique_ptr<CSoundSource> CMelodySynth::Play(mmf::Score score)
{
    return std::make_unique<CMelodySource>(m_fluid->synth, std::move(score));
}
