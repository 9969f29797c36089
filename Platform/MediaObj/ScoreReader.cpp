#include "Platform/MediaObj/ScoreReader.h"

#include "Platform/MediaObj/Mmf.h"

#include <algorithm>
#include <array>

namespace mmf {
namespace {

// Milliseconds of one time-base unit, by its code; 0 for a code that is not defined.
uint32_t timeBaseMs(BYTE code)
{
    switch (code) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: return 4;
    case 0x03: return 5;
    case 0x10: return 10;
    case 0x11: return 20;
    case 0x12: return 40;
    case 0x13: return 50;
    default: return 0;
    }
}

constexpr uint8_t kDefaultVelocity = 100;
constexpr uint16_t kBendCentre = 8192;
constexpr uint8_t kRhythmChannelType = 3; // the low two bits of a channel's status
constexpr size_t kChannelsPerHandyPhoneTrack = 4;
constexpr size_t kMidiChannels = 16;
// The handset format numbers its notes C to B (1 to 12) in four octave blocks; block 0
// begins at this General MIDI key.
constexpr int kHandyPhoneLowestKey = 48;
constexpr int kMaxOctaveShift = 4;

constexpr uint8_t kModulation = 1, kVolume = 7, kPan = 10, kExpression = 11;
// Bank selects name the phone's own voice banks, which a General MIDI font does not hold; the
// program number alone picks the voice.
constexpr uint8_t kBankSelect = 0, kBankSelectLow = 32;

// The bytes of one sub-chunk; a read that would pass its end fails and reads nothing.
class Bytes {
public:
    Bytes(const BYTE* data, size_t size) : data_(data), left_(size) {}
    bool byte(uint8_t& value)
    {
        if (left_ == 0)
            return false;
        value = *data_++;
        --left_;
        return true;
    }
    bool skip(size_t count)
    {
        if (count > left_)
            return false;
        data_ += count;
        left_ -= count;
        return true;
    }

private:
    const BYTE* data_;
    size_t left_;
};

// The handset format's durations and gate times: one byte below 0x80, or two bytes whose
// first has its top bit set, counting on from 128.
bool handyPhoneLength(Bytes& in, uint32_t& value)
{
    uint8_t first = 0, second = 0;
    if (!in.byte(first))
        return false;
    if (!(first & 0x80)) {
        value = first;
        return true;
    }
    if (!in.byte(second))
        return false;
    value = ((uint32_t(first & 0x7F) << 7) | (second & 0x7F)) + 128;
    return true;
}

// The mobile format's lengths: seven bits a byte, most significant first, at most four bytes.
bool mobileLength(Bytes& in, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = 0;
        if (!in.byte(b))
            return false;
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Turns one track's events into the score: times in milliseconds, notes as on and off.
class TrackWriter {
public:
    TrackWriter(Score& score, uint32_t durationMs, uint32_t gateMs)
        : score_(score), durationMs_(durationMs), gateMs_(gateMs)
    {
    }

    // Moves the clock on; false once the melody has run past the longest one played.
    bool wait(uint32_t units)
    {
        now_ += uint64_t(units) * durationMs_;
        return now_ <= kMaxScoreMs;
    }
    void note(uint8_t channel, int key, uint8_t velocity, uint32_t gate)
    {
        if (gate == 0 || key < 0 || key > 127)
            return; // a note of no length, or outside the keyboard, sounds nothing
        const uint64_t off = std::min<uint64_t>(now_ + uint64_t(gate) * gateMs_, kMaxScoreMs);
        add({.kind = ScoreEvent::NoteOn, .channel = channel, .key = uint8_t(key), .value = velocity});
        score_.events.push_back({.timeMs = uint32_t(off), .kind = ScoreEvent::NoteOff, .channel = channel, .key = uint8_t(key)});
        end_ = std::max(end_, off);
    }
    void program(uint8_t channel, uint8_t program) { add({.kind = ScoreEvent::Program, .channel = channel, .key = uint8_t(program & 0x7F)}); }
    void control(uint8_t channel, uint8_t controller, uint8_t value)
    {
        if (controller == kBankSelect || controller == kBankSelectLow)
            return;
        add({.kind = ScoreEvent::Control, .channel = channel, .key = uint8_t(controller & 0x7F), .value = uint8_t(value & 0x7F)});
    }
    void bend(uint8_t channel, uint16_t bend) { add({.kind = ScoreEvent::PitchBend, .channel = channel, .bend = std::min<uint16_t>(bend, 16383)}); }
    void drums(uint8_t channel) { add({.kind = ScoreEvent::DrumChannel, .channel = channel}); }

    // The track ends where its sequence ended or its last note stopped sounding.
    void finish() { score_.lengthMs = uint32_t(std::max({uint64_t(score_.lengthMs), end_, std::min<uint64_t>(now_, kMaxScoreMs)})); }

private:
    void add(ScoreEvent event)
    {
        event.timeMs = uint32_t(now_);
        score_.events.push_back(event);
    }

    Score& score_;
    uint32_t durationMs_, gateMs_;
    uint64_t now_ = 0, end_ = 0;
};

// The handset format: a note is one byte (channel, octave block, note 1 to 12) and its gate
// time; 0x00 leads a control event of two or three bytes; 0xFF leads an exclusive message or
// a no-op; 00 00 00 ends the sequence. An event whose length is not known ends the reading.
void readHandyPhone(Bytes in, TrackWriter& out, const std::array<uint8_t, kChannelsPerHandyPhoneTrack>& channels)
{
    std::array<int, kChannelsPerHandyPhoneTrack> octaveShift{};
    for (;;) {
        uint32_t duration = 0;
        uint8_t first = 0;
        if (!handyPhoneLength(in, duration) || !out.wait(duration) || !in.byte(first))
            return;
        if (first == 0xFF) {
            uint8_t kind = 0, size = 0;
            if (!in.byte(kind))
                return;
            if (kind == 0xF0 && in.byte(size) && in.skip(size))
                continue; // voice data for the phone's own synthesiser
            if (kind != 0x00)
                return;
            continue;
        }
        if (first != 0x00) {
            uint32_t gate = 0;
            if (!handyPhoneLength(in, gate))
                return;
            const unsigned channel = first >> 6, block = (first >> 4) & 3, note = first & 0x0F;
            if (note >= 1 && note <= 12)
                out.note(channels[channel], kHandyPhoneLowestKey + 12 * (int(block) + octaveShift[channel]) + int(note) - 1,
                    kDefaultVelocity, gate);
            continue;
        }
        uint8_t second = 0;
        if (!in.byte(second))
            return;
        if (second == 0x00) {
            uint8_t third = 0;
            if (!in.byte(third) || third == 0x00)
                return; // the end of the sequence
            continue;
        }
        const unsigned channel = second >> 6, kind = (second >> 4) & 3, data = second & 0x0F;
        const uint8_t midi = channels[channel];
        switch (kind) {
        case 0: // expression in fifteen steps
            out.control(midi, kExpression, uint8_t(data <= 1 ? 0 : std::min(127u, data * 8 + 15)));
            break;
        case 1: // pitch bend in sixteen steps, 8 the centre
            out.bend(midi, uint16_t(data * 1024));
            break;
        case 2: // modulation in fifteen steps
            out.control(midi, kModulation, uint8_t(std::min(127u, data <= 1 ? 0 : (data - 1) * 10)));
            break;
        default: {
            uint8_t raw = 0;
            if (!in.byte(raw))
                return;
            const uint8_t value = raw & 0x7F;
            switch (data) {
            case 0x0: out.program(midi, value); break;
            case 0x2: // up 1 to 4 octaves, or with the top bit down 1 to 4
                octaveShift[channel] = std::min(int(raw & 0x0F), kMaxOctaveShift) * ((raw & 0x80) ? -1 : 1);
                break;
            case 0x3: out.control(midi, kModulation, value); break;
            case 0x4: out.bend(midi, uint16_t(value << 7)); break;
            case 0x7: out.control(midi, kVolume, value); break;
            case 0xA: out.control(midi, kPan, value); break;
            case 0xB: out.control(midi, kExpression, value); break;
            default: break; // a bank select or an event this reader does not use
            }
        }
        }
    }
}

// The mobile format, close to MIDI: 8n note (key, gate time), 9n note (key, velocity, gate
// time), Bn control, Cn program, En pitch bend, An and Dn reserved, F0 exclusive with its
// length, FF 00 no-op, FF 2F 00 the end of the sequence. No running status.
void readMobile(Bytes in, TrackWriter& out)
{
    std::array<uint8_t, kMidiChannels> velocity;
    velocity.fill(kDefaultVelocity);
    for (;;) {
        uint32_t duration = 0;
        uint8_t status = 0, a = 0, b = 0;
        if (!mobileLength(in, duration) || !out.wait(duration) || !in.byte(status))
            return;
        const uint8_t channel = status & 0x0F;
        switch (status >> 4) {
        case 0x8:
        case 0x9: {
            uint32_t gate = 0;
            if (!in.byte(a) || (status >= 0x90 && !in.byte(b)) || !mobileLength(in, gate))
                return;
            if (status >= 0x90)
                velocity[channel] = b & 0x7F;
            out.note(channel, a & 0x7F, velocity[channel], gate);
            break;
        }
        case 0xA:
            if (!in.skip(2))
                return;
            break;
        case 0xB:
            if (!in.byte(a) || !in.byte(b))
                return;
            out.control(channel, a, b);
            break;
        case 0xC:
            if (!in.byte(a))
                return;
            out.program(channel, a);
            break;
        case 0xD:
            if (!in.skip(1))
                return;
            break;
        case 0xE:
            if (!in.byte(a) || !in.byte(b))
                return;
            out.bend(channel, uint16_t(((b & 0x7F) << 7) | (a & 0x7F)));
            break;
        default:
            if (status == 0xF0) {
                uint32_t size = 0;
                if (!mobileLength(in, size) || !in.skip(size))
                    return;
            } else if (status == 0xFF) {
                if (!in.byte(a) || a != 0x00)
                    return; // FF 2F 00 ends the sequence; anything else cannot be read on
            } else {
                return;
            }
        }
    }
}

} // namespace

std::optional<Score> ReadScore(const BYTE* file, size_t length)
{
    const auto contents = ReadContents(file, length);
    if (!contents)
        return std::nullopt;
    Score score;
    size_t handyPhoneTracks = 0;
    for (const Chunk& chunk : contents->chunks) {
        const auto track = IsScoreTrack(chunk) ? ReadScoreTrack(file, length, chunk) : std::nullopt;
        // A compressed sequence, a time base not defined or a track without sequence data
        // cannot be played: the track is skipped. The setup data holds voice parameters for
        // the phone's own synthesiser, which a General MIDI font has no use for.
        if (!track || !track->sequence || track->formatType == kScoreFormatMobileCompressed)
            continue;
        const uint32_t durationMs = timeBaseMs(track->durationBase), gateMs = timeBaseMs(track->gateTimeBase);
        if (durationMs == 0 || gateMs == 0)
            continue;
        TrackWriter out(score, durationMs, gateMs);
        const Bytes sequence(file + track->sequence->offset, track->sequence->size);
        if (track->formatType == kScoreFormatHandyPhone) {
            // Four channels a track, laid side by side on the synthesiser's sixteen, each
            // with the rhythm voices when its status says so.
            if (handyPhoneTracks * kChannelsPerHandyPhoneTrack >= kMidiChannels)
                continue;
            const uint16_t status = uint16_t((track->channelStatus[0] << 8) | track->channelStatus[1]);
            std::array<uint8_t, kChannelsPerHandyPhoneTrack> channels{};
            for (size_t c = 0; c < channels.size(); ++c) {
                channels[c] = uint8_t(handyPhoneTracks * kChannelsPerHandyPhoneTrack + c);
                if (((status >> (12 - 4 * c)) & 0x3) == kRhythmChannelType)
                    out.drums(channels[c]);
            }
            ++handyPhoneTracks;
            readHandyPhone(sequence, out, channels);
        } else {
            for (size_t c = 0; c < kMidiChannels; ++c)
                if ((track->channelStatus[c] & 0x3) == kRhythmChannelType)
                    out.drums(uint8_t(c));
            readMobile(sequence, out);
        }
        out.finish();
    }
    if (std::none_of(score.events.begin(), score.events.end(), [](const ScoreEvent& e) { return e.kind == ScoreEvent::NoteOn; }))
        return std::nullopt;
    std::stable_sort(score.events.begin(), score.events.end(),
        [](const ScoreEvent& a, const ScoreEvent& b) { return a.timeMs < b.timeMs; });
    return score;
}

} // namespace mmf
