/*
 * Feeds hand-built melodies to mmf::ReadScore and compares the events it returns, written out as
 * text, together with the score's length. The first test covers what is played in the handset and
 * mobile track formats, the second what is skipped or cut short, and the third input that yields
 * no score at all. The first two run tables of cases through expectScores; all three read through
 * Read. Times follow from the units in the sequence multiplied by the time base of the track, 4 ms
 * unless a case sets another.
 */
#include "Platform/MediaObj/ScoreReader.h"

#include "MelodyFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace melodyfiles;
using mediafiles::MmfChunk;

// The events one a line: time, kind, channel and what the kind carries.
std::string Written(const mmf::Score& score)
{
    // The int casts make the stream print numbers; a field of a byte type would otherwise come out
    // as a character.
    std::ostringstream out;
    for (const auto& e : score.events) {
        out << e.timeMs << ' ';
        switch (e.kind) {
        case mmf::ScoreEvent::NoteOn: out << "on " << int(e.channel) << ' ' << int(e.key) << ' ' << int(e.value); break;
        case mmf::ScoreEvent::NoteOff: out << "off " << int(e.channel) << ' ' << int(e.key); break;
        case mmf::ScoreEvent::Program: out << "program " << int(e.channel) << ' ' << int(e.key); break;
        case mmf::ScoreEvent::Control: out << "cc " << int(e.channel) << ' ' << int(e.key) << ' ' << int(e.value); break;
        case mmf::ScoreEvent::PitchBend: out << "bend " << int(e.channel) << ' ' << e.bend; break;
        case mmf::ScoreEvent::DrumChannel: out << "drums " << int(e.channel); break;
        }
        out << '\n';
    }
    return out.str();
}

std::optional<mmf::Score> Read(const std::string& file)
{
    // The size is passed along because the files contain zero bytes, so nothing may treat them as
    // C strings.
    return mmf::ReadScore(reinterpret_cast<const BYTE*>(file.data()), file.size());
}

// Two notes a rest apart: C4 for 200 ms, 400 ms from the start D4 for 200 ms, the end at 800.
const std::string kTwoNotes = Length(0) + Note(0, 1, 1, 50) + Length(100) + Note(0, 1, 3, 50) + EndOfSequence(100);
// A gate time of 50 units at 4 ms gives 200 ms, and a duration of 100 units gives 400 ms. Octave
// block 1 with note 1 is key 60; each block adds 12, so the expected keys are 47 + 12 * block +
// note. Handset notes carry no velocity of their own, and 100 is expected for them.
const std::string kTwoNotesEvents = "0 on 0 60 100\n200 off 0 60\n400 on 0 62 100\n600 off 0 62\n";

// The length is checked apart from the events because the two can differ: kTwoNotes has its last
// event at 600 ms but lasts until 800.
struct Case {
    const char* what;
    std::string file;
    std::string events;
    uint32_t lengthMs;
};

template <size_t N>
void expectScores(const Case (&cases)[N])
{
    // The trace names the failing case. ASSERT_TRUE leaves this function when there is no score,
    // so the cases after it in the table are not run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto score = Read(c.file);
        ASSERT_TRUE(score);
        EXPECT_EQ(Written(*score), c.events);
        EXPECT_EQ(score->lengthMs, c.lengthMs);
    }
}

TEST(ScoreReaderTest, ScoreTracksBecomeTimedEvents)
{
    // The explicit lengths are needed because the literals contain zero bytes. Mobile durations
    // use the plain seven-bit form without the handset offset: 0x81 0x00 is 128 units, 512 ms at 4
    // ms a unit, where the handset form would mean 256. The end event falls at 552 ms, but the B4
    // started at 512 sounds for 200 ms, so the expected length is 712.
    const std::string mobileSequence = std::string("\x00\xC0\x05", 3)     // program 5 on channel 0
        + std::string("\x00\x90\x45\x40\x32", 5)                           // A4 at velocity 64 for 50 units
        + std::string("\x81\x00\xB0\x07\x50", 5)                           // after 128 units: volume 80
        + std::string("\x00\x80\x47\x32", 4)                               // B4 at the same velocity
        + std::string("\x00\xE0\x00\x50", 4)                               // pitch bend 0x2800
        + std::string("\x00\xF0\x03\x01\x02\x03", 6)                       // an exclusive message, skipped
        + std::string("\x00\xFF\x00", 3)                                   // no-op
        + std::string("\x0A\xFF\x2F\x00", 4);                              // the end, 10 units on
    // A score lasts until its end event or its last note-off, whichever is later: in the 1 ms case
    // the sequence ends at 200 ms, but a gate time of 300 carries the length to 500. Durations and
    // gate times scale separately, so 2 gate units at 50 ms make 100 ms while 1 duration unit at 4
    // ms makes 4. Channel 3 of the second handset track comes out as 4 + 3 = 7, and at 200 ms the
    // note-off is expected before the other track's note-on.
    const Case cases[] = {
        {"two notes and a rest", MelodyOf(HandyPhoneTrack(1, kTwoNotes)), kTwoNotesEvents, 800},
        {"two-byte duration and gate time at 1 ms", MelodyOf(HandyPhoneTrack(1, Length(200) + Note(1, 0, 12, 300) + EndOfSequence(0), kBase1ms, kBase1ms)),
            "200 on 1 59 100\n500 off 1 59\n", 500},
        {"gate times in their own time base", MelodyOf(HandyPhoneTrack(1, Length(0) + Note(0, 2, 1, 2) + EndOfSequence(1), kBase4ms, kBase50ms)),
            "0 on 0 72 100\n100 off 0 72\n", 100},
        {"program, volume and an octave up", MelodyOf(HandyPhoneTrack(1, Length(0) + Control(2, 0, 19) + Length(0) + Control(2, 7, 90)
            + Length(0) + Control(2, 2, 0x01) + Length(0) + Note(2, 1, 1, 10) + EndOfSequence(10))),
            "0 program 2 19\n0 cc 2 7 90\n0 on 2 72 100\n40 off 2 72\n", 40},
        {"an octave down", MelodyOf(HandyPhoneTrack(1, Length(0) + Control(0, 2, 0x81) + Length(0) + Note(0, 1, 1, 10) + EndOfSequence(0))),
            "0 on 0 48 100\n40 off 0 48\n", 40},
        {"short pitch bend and expression", MelodyOf(HandyPhoneTrack(1, Length(0) + std::string("\x00\x1C", 2) + Length(0) + std::string("\x00\x0A", 2)
            + Length(0) + Note(0, 1, 1, 1) + EndOfSequence(0))),
            "0 bend 0 12288\n0 cc 0 11 95\n0 on 0 60 100\n4 off 0 60\n", 4},
        {"a rhythm channel in the status", MelodyOf(HandyPhoneTrack(1, Length(0) + Note(1, 1, 1, 1) + EndOfSequence(0), kBase4ms, kBase4ms, std::string("\x03\x00", 2))),
            "0 drums 1\n0 on 1 60 100\n4 off 1 60\n", 4},
        {"a second handset track on the next four channels", MelodyOf(HandyPhoneTrack(1, kTwoNotes) + HandyPhoneTrack(2, Length(50) + Note(3, 1, 1, 25) + EndOfSequence(0))),
            "0 on 0 60 100\n200 off 0 60\n200 on 7 60 100\n300 off 7 60\n400 on 0 62 100\n600 off 0 62\n", 800},
        {"exclusive and no-op events are passed over", MelodyOf(HandyPhoneTrack(1, Length(0) + std::string("\xFF\xF0\x03\x43\x01\xF7", 6)
            + Length(0) + std::string("\xFF\x00", 2) + Length(0) + Note(0, 1, 1, 1) + EndOfSequence(0))),
            "0 on 0 60 100\n4 off 0 60\n", 4},
        {"a note of no gate time sounds nothing", MelodyOf(HandyPhoneTrack(1, Length(0) + Note(0, 1, 2, 0) + Length(0) + Note(0, 1, 1, 1) + EndOfSequence(0))),
            "0 on 0 60 100\n4 off 0 60\n", 4},
        {"the mobile format", MelodyOf(MobileTrack(0, mobileSequence)),
            "0 program 0 5\n0 on 0 69 64\n200 off 0 69\n512 cc 0 7 80\n512 on 0 71 64\n512 bend 0 10240\n712 off 0 71\n", 712},
    };
    expectScores(cases);
}

// What the reader cannot play is left out; what comes before it, and the other tracks, play.
TEST(ScoreReaderTest, PartsThatCannotBePlayedAreSkipped)
{
    const std::string oneNote = Length(0) + Note(0, 1, 1, 25) + EndOfSequence(0); // 0 to 100 ms
    // 0x13 starts a note (channel 0, block 1, note 3) and 0x80 announces a two-byte gate time
    // whose second byte is absent. The note is dropped, and the length stays at the 200 ms of the
    // note before.
    const std::string cutInAGateTime = Length(0) + Note(0, 1, 1, 50) + Length(10) + std::string("\x13\x80", 2);
    // Without the length of FF 7E the reader cannot find where the next event begins, so the valid
    // note after it must not appear.
    const std::string unknownEvent = Length(0) + Note(0, 1, 1, 50) + Length(10) + std::string("\xFF\x7E", 2) + Length(0) + Note(0, 1, 3, 50);
    // 0x10 stands where a status byte belongs but lacks the top bit that marks one. The note
    // before it lasts 0x19 = 25 units, 100 ms.
    const std::string unknownMobileEvent = std::string("\x00\x90\x3C\x40\x19", 5) + std::string("\x00\x10\x3C", 3);
    // A sequence sub-chunk whose length runs past its track.
    std::string pastItsTrack = HandyPhoneTrack(1, oneNote);
    // The byte just before the sequence is the low byte of the "Mtsq" length. The sequence is 7
    // bytes long, so the field now claims 15 and reaches 8 bytes past the track's end, while the
    // track's own length stays right.
    pastItsTrack[pastItsTrack.size() - oneNote.size() - 1] += 8;
    // Where the first track is skipped, the second one's note is expected on channel 0, not 4: a
    // skipped track takes up no channels. The short track has its four header bytes but just one
    // of the two channel-status bytes. In the last case substr drops the four-byte end of sequence
    // so that more events can follow; 16000 units of 50 ms then put the second note 800 seconds
    // in, past kMaxScoreMs, so the note is left out and the length is the limit itself.
    const Case cases[] = {
        {"a sequence cut in a gate time ends with the note before", MelodyOf(HandyPhoneTrack(1, cutInAGateTime)),
            "0 on 0 60 100\n200 off 0 60\n", 200},
        {"an event of unknown length ends the reading", MelodyOf(HandyPhoneTrack(1, unknownEvent)), "0 on 0 60 100\n200 off 0 60\n", 200},
        {"a status byte the mobile format lacks ends the reading", MelodyOf(MobileTrack(0, unknownMobileEvent)), "0 on 0 60 64\n100 off 0 60\n", 100},
        {"a compressed track is skipped", MelodyOf(MobileTrack(0, std::string("\x00\x90\x40\x40\x10", 5), kBase4ms, std::string(16, '\0'), 0x01)
            + HandyPhoneTrack(1, oneNote)), "0 on 0 60 100\n100 off 0 60\n", 100},
        {"an undefined time base skips its track", MelodyOf(HandyPhoneTrack(1, oneNote, 0x07) + HandyPhoneTrack(2, oneNote)),
            "0 on 0 60 100\n100 off 0 60\n", 100},
        {"a track too short for its channel status is skipped", MelodyOf(MmfChunk(std::string("MTR\x01", 4), std::string("\x00\x00\x02\x02\x00", 5))
            + HandyPhoneTrack(2, oneNote)), "0 on 0 60 100\n100 off 0 60\n", 100},
        {"a format this reader does not know is skipped", MelodyOf(MobileTrack(0, oneNote, kBase4ms, std::string(16, '\0'), 0x05)
            + HandyPhoneTrack(1, oneNote)), "0 on 0 60 100\n100 off 0 60\n", 100},
        {"a sub-chunk that runs past its track is skipped", MelodyOf(pastItsTrack + HandyPhoneTrack(2, oneNote)),
            "0 on 0 60 100\n100 off 0 60\n", 100},
        {"audio tracks and other chunks are passed over", MelodyOf(MmfChunk("OPDA", "") + MmfChunk(std::string("ATR\x00", 4), "abcd")
            + HandyPhoneTrack(1, oneNote)), "0 on 0 60 100\n100 off 0 60\n", 100},
        {"a melody longer than the longest played is cut there",
            MelodyOf(HandyPhoneTrack(1, oneNote.substr(0, oneNote.size() - 4) + Length(16000) + Note(0, 1, 1, 10) + EndOfSequence(0), kBase50ms)),
            "0 on 0 60 100\n100 off 0 60\n", mmf::kMaxScoreMs},
    };
    expectScores(cases);
}

TEST(ScoreReaderTest, AMelodyWithNothingToPlayHasNoScore)
{
    // A score needs at least one sounding note. A program change followed by a rest of 400 ms is
    // not enough, nor is a note with gate time 0, though both are accepted beside a real note. The
    // file cut to 40 bytes still has chunk lengths that reach past its end, and it yields nothing
    // rather than a partial score.
    const std::pair<const char*, std::string> cases[] = {
        {"no MMF", "RIFF1234WAVEfmt "},
        {"no score track", MelodyOf(MmfChunk(std::string("ATR\x00", 4), "abcd"))},
        {"a track without sequence data", MelodyOf(MmfChunk(std::string("MTR\x01", 4), std::string("\x00\x00\x02\x02\x00\x00", 6)))},
        {"a sequence of no notes", MelodyOf(HandyPhoneTrack(1, Length(0) + Control(0, 0, 5) + EndOfSequence(100)))},
        {"only notes of no gate time", MelodyOf(HandyPhoneTrack(1, Length(0) + Note(0, 1, 1, 0) + EndOfSequence(0)))},
        {"a chunk that runs past the file", MelodyOf(HandyPhoneTrack(1, kTwoNotes)).substr(0, 40)},
        {"the header of the chunk walk alone", mediafiles::Melody(0x32)},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(Read(file));
    }
}

} // namespace
