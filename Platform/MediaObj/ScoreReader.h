#pragma once
// The score tracks of an MMF melody as timed note and control events for a General MIDI
// synthesiser. Tracks, sub-chunks and events this reader cannot play are skipped; nothing is
// read past the length its chunk gives.
#include "Platform/MediaObj/MediaObjApi.h"
#include "Platform/Win/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mmf {

struct ScoreEvent {
    enum Kind : uint8_t {
        NoteOn,     // key, velocity
        NoteOff,    // key
        Program,    // program
        Control,    // controller, value
        PitchBend,  // bend: 0 to 16383, 8192 is the centre
        DrumChannel // the channel plays the rhythm voices
    };
    uint32_t timeMs = 0;
    Kind kind = NoteOn;
    uint8_t channel = 0; // 0 to 15
    uint8_t key = 0;     // the key, program or controller
    uint8_t value = 0;   // the velocity or the controller's value
    uint16_t bend = 0;

    bool operator==(const ScoreEvent&) const = default;
};

struct Score {
    std::vector<ScoreEvent> events; // in time order; at one time in the order of the file
    uint32_t lengthMs = 0;          // to the end of the sequence or of its last note
};

// The longest melody played; a score that runs longer is cut there.
constexpr uint32_t kMaxScoreMs = 10 * 60 * 1000;

// The events of every score track of the file that this reader can play, merged. Nothing
// when the file is no MMF container or holds no note it can play.
MEDIAOBJ_API std::optional<Score> ReadScore(const BYTE* file, size_t length);

} // namespace mmf
