// The desktop sound backend with a buffer in place of the audio device: melodies rendered by
// the synthesiser, WAV samples, the status as playback runs, Stop, and the failures a user
// meets (a damaged file, no audio device).
#include "Platform/MediaObj/MediaControl.h"
#include "Platform/MediaObj/SoundBackend.h"
#include "Platform/Win/MessageBox.h"

#include "MelodyFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace melodyfiles;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr unsigned kRate = 44100;
// 882 frames at this rate.
constexpr size_t kBlockFrames = kRate / 50; // the backend writes 20 ms at a time

// C5 for 300 ms, a rest, E5 from 1000 to 1300 ms, the end at 1500 ms.
const std::string kMelody = MelodyOf(HandyPhoneTrack(1, Length(0) + Note(0, 2, 1, 75) + Length(250) + Note(0, 2, 5, 75) + EndOfSequence(125)));
// 66150 frames, which is exactly 75 blocks.
constexpr size_t kMelodyFrames = 1500 * kRate / 1000;

// Waits for the playback thread; the limit only keeps a broken build from hanging.
bool waitFor(const std::function<bool()>& done)
{
    // The steady clock is not moved by changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The root mean square of both channels between two times, as a share of full scale.
double loudness(const std::vector<int16_t>& samples, unsigned fromMs, unsigned toMs)
{
    // Times become indexes into interleaved stereo, hence the factor 2: 300 ms is 13230 frames or
    // 26460 samples. The upper end is cut to what was rendered, so a sound that is too short is
    // not read past its end.
    const size_t from = size_t(fromMs) * kRate / 1000 * 2, to = std::min(samples.size(), size_t(toMs) * kRate / 1000 * 2);
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    // An empty range counts as silence instead of dividing by zero. A constant sample of 16384
    // gives 0.5.
    return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0;
}

std::vector<BYTE> bytesOf(const std::string& file) { return {file.begin(), file.end()}; }

// Runs backends against a buffer and collects message boxes in boxes_, so no test waits for a
// user. The outputs of one test share buffer_, and each Open clears its samples, so the buffer
// shows the latest playback.
class DesktopSoundTest : public mediafiles::MediaFileTest {
protected:
    void SetUp() override
    {
        previousBoxes_ = SetMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, UINT) {
            boxes_.push_back(caption + ": " + text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both handlers may hold a pointer to this fixture and outlive the test, so they are
        // replaced before it goes.
        SetSoundBackendFactory({});
        SetMessageBoxHandler(previousBoxes_);
    }

    SoundOutputFactory bufferOutputs()
    {
        return [this] {
            // Counts the outputs asked for, so a test can tell whether a Play got as far as the
            // device.
            ++outputs_;
            return std::make_unique<CBufferSoundOutput>(buffer_);
        };
    }
    std::unique_ptr<CDesktopSoundBackend> backend() { return std::make_unique<CDesktopSoundBackend>(bufferOutputs()); }
    void useBufferBackend()
    {
        SetSoundBackendFactory([this] { return backend(); });
    }

    // Shared with the outputs, so it can still be read once a backend and its output are gone.
    std::shared_ptr<CSoundBuffer> buffer_ = std::make_shared<CSoundBuffer>();
    int outputs_ = 0;
    std::vector<std::string> boxes_;
    MessageBoxHandler previousBoxes_;
};

TEST_F(DesktopSoundTest, AMelodyRendersWithSoundWhereItsNotesAre)
{
    auto sound = backend();
    ASSERT_TRUE(sound->Play(MO_FORMAT_MMF, bytesOf(kMelody))) << sound->LastError();
    // The buffer is only checked after playback has ended, when all frames are in and Drain has
    // been called.
    ASSERT_TRUE(waitFor([&] { return !sound->IsPlaying(); }));
    EXPECT_TRUE(buffer_->Drained());
    EXPECT_EQ(buffer_->Rate(), kRate);
    EXPECT_EQ(buffer_->Channels(), 2u);
    EXPECT_EQ(buffer_->Frames(), kMelodyFrames) << "the melody's length, to the sample";

    const auto samples = buffer_->Samples();
    const double first = loudness(samples, 0, 300), second = loudness(samples, 1000, 1300);
    EXPECT_GT(first, 0.01);
    EXPECT_GT(second, 0.01);
    // The window starts 600 ms after the first note ends, leaving its release time to fade. A
    // tenth of the amplitude is 20 dB lower.
    EXPECT_LT(loudness(samples, 900, 1000), first / 10) << "the rest before the second note is near silence";
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DesktopSoundTest, StatusIsPlayingUntilTheLastBlockHasPlayedThenEnded)
{
    useBufferBackend();
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(write("tune.mmf", kMelody)));
    // Everything but the last 20 ms goes out; the device then holds the last block back.
    buffer_->HoldAfter(kMelodyFrames - kBlockFrames);
    ASSERT_TRUE(media.Play());
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_PLAYING);
    // The hold is at 65268 frames, 74 whole blocks, so the count can meet it exactly and stays
    // there until Release.
    ASSERT_TRUE(waitFor([&] { return buffer_->Frames() == kMelodyFrames - kBlockFrames; }));
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_PLAYING);

    buffer_->Release();
    // Waits for any change from playing, not for the ended status itself, so a wrong final status
    // fails the next check at once instead of running into the time limit.
    ASSERT_TRUE(waitFor([&] { return media.GetMediaStatus() != MO_STATUS_PLAYING; }));
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_ENDED);
    EXPECT_EQ(buffer_->Frames(), kMelodyFrames);
    EXPECT_TRUE(buffer_->Drained());
    EXPECT_TRUE(media.Stop());
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
}

TEST_F(DesktopSoundTest, StopEndsThePlaybackMidwayAndPlayStartsAgainFromTheBeginning)
{
    useBufferBackend();
    // 22050 frames are 25 whole blocks, so the count stops exactly at the hold and the equality
    // check after Stop is valid.
    constexpr size_t kHalfSecond = kRate / 2;
    {
        CMediaControl media;
        ASSERT_TRUE(media.OpenMediaFile(write("tune.mmf", kMelody)));
        buffer_->HoldAfter(kHalfSecond);
        ASSERT_TRUE(media.Play());
        ASSERT_TRUE(waitFor([&] { return buffer_->Frames() >= kHalfSecond; }));
        EXPECT_TRUE(media.Stop());
        EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
        EXPECT_TRUE(buffer_->Flushed());
        EXPECT_FALSE(buffer_->Drained());
        EXPECT_EQ(buffer_->Frames(), kHalfSecond);

        // The hold survives both Stop and the next Open; without this the second playback would
        // stall at the same frame.
        buffer_->Release();
        ASSERT_TRUE(media.Play());
        ASSERT_TRUE(waitFor([&] { return media.GetMediaStatus() == MO_STATUS_ENDED; }));
        // Open emptied the buffer, so this counts the second playback alone. Had it carried on
        // from the first, the total would differ.
        EXPECT_EQ(buffer_->Frames(), kMelodyFrames) << "the second play ran from the start to the end";

        // Holds the third playback midway, so the control is destroyed at the end of this block
        // while its sound is still playing.
        buffer_->HoldAfter(kHalfSecond);
        ASSERT_TRUE(media.Play());
        ASSERT_TRUE(waitFor([&] { return buffer_->Frames() >= kHalfSecond; }));
    }
    EXPECT_TRUE(buffer_->Flushed()) << "a control that goes while its sound plays stops it";
    // One output for each of the three plays.
    EXPECT_EQ(outputs_, 3);
}

TEST_F(DesktopSoundTest, AWavPlaysItsSamplesAsStored)
{
    std::vector<int> ramp16, ramp8;
    for (int i = 0; i < 400; ++i) {
        // The values climb to 59850 and wrap when taken as int16_t: 32700 stays as it is, 32850
        // becomes -32686. Both signs are covered this way.
        ramp16.push_back((i * 150) & 0xFFFF);
        ramp8.push_back(i % 256);
    }
    std::vector<int16_t> as16(ramp16.begin(), ramp16.end()), from8;
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and
    // 255 becomes 32512.
    for (int v : ramp8)
        from8.push_back(int16_t((v - 128) * 256));
    const struct {
        const char* what;
        unsigned rate, channels, bits;
        std::vector<int> stored;
        std::vector<int16_t> played;
    } cases[] = {
        {"16-bit mono", 8000, 1, 16, ramp16, as16},
        {"8-bit stereo", 11025, 2, 8, ramp8, from8},
    };
    // One backend plays every case, so the second also shows that a new rate and channel count
    // reach the output.
    auto sound = backend();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sound->Play(MO_FORMAT_WAV, bytesOf(Wav(c.rate, c.channels, c.bits, c.stored)))) << sound->LastError();
        ASSERT_TRUE(waitFor([&] { return !sound->IsPlaying(); }));
        EXPECT_EQ(buffer_->Rate(), c.rate);
        EXPECT_EQ(buffer_->Channels(), c.channels);
        EXPECT_EQ(buffer_->Samples(), c.played);
    }
}

TEST_F(DesktopSoundTest, ADamagedSoundIsRefusedBeforeAnythingPlays)
{
    const std::string wav = Wav(8000, 1, 16, std::vector<int>(100, 1000));
    // Strings holding zero bytes are built with an explicit length, as a plain literal would end
    // at the first zero. Nine channels is one above the limit in the WAV source. The image case
    // carries a valid WAV, so only its format can be the reason for refusal.
    const struct {
        const char* what;
        MO_MEDIA_FORMAT format;
        std::string bytes;
    } cases[] = {
        {"a melody whose track header is cut", MO_FORMAT_MMF, MelodyOf(mediafiles::MmfChunk(std::string("MTR\x01", 4), std::string("\x00\x00\x02", 3)))},
        {"a melody cut inside its track", MO_FORMAT_MMF, kMelody.substr(0, kMelody.size() - 8)},
        {"a melody of an audio track only", MO_FORMAT_MMF, MelodyOf(mediafiles::MmfChunk(std::string("ATR\x00", 4), "abcd"))},
        {"a WAV cut in its format", MO_FORMAT_WAV, wav.substr(0, 30)},
        {"a WAV of no samples", MO_FORMAT_WAV, Wav(8000, 1, 16, {})},
        {"a WAV of nine channels", MO_FORMAT_WAV, Wav(8000, 9, 16, std::vector<int>(90, 0))},
        {"an image", MO_FORMAT_PNG, wav},
    };
    auto sound = backend();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(sound->Play(c.format, bytesOf(c.bytes)));
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_FALSE(sound->LastError().empty());
    }
    // The count covers all the cases together, so it also shows that the sound is checked before
    // an output is asked for.
    EXPECT_EQ(outputs_, 0) << "no device is opened for a sound that cannot be played";
    EXPECT_TRUE(boxes_.empty());
}

// An output like the desktop's on a machine whose sound server cannot be reached.
class CNoDevice final : public ISoundOutput {
public:
    bool Open(unsigned, unsigned, std::string& error) override
    {
        error = "Connection refused";
        return false;
    }
    bool Write(const int16_t*, size_t) override { return false; }
    void Drain() override {}
    void Flush() override {}
};

TEST_F(DesktopSoundTest, WithoutAnAudioDeviceTheUserIsToldPlainly)
{
    SetSoundBackendFactory({});
    // Only the type is tested. The backend is a temporary that is gone after this statement, so
    // the pointer must not be kept.
    EXPECT_TRUE(dynamic_cast<CDesktopSoundBackend*>(CreateSoundBackend().get())) << "controls play through the desktop's audio";

    // The outer factory makes real desktop backends; the inner one gives them the output that
    // fails to open.
    SetSoundBackendFactory([] { return std::make_unique<CDesktopSoundBackend>([] { return std::make_unique<CNoDevice>(); }); });
    CMediaControl media;
    // The first element names the pair type, and the second, in bare braces, is converted to it.
    for (const auto& [name, bytes] : {std::pair{"tune.mmf", kMelody}, {"sound.wav", Wav(8000, 1, 16, std::vector<int>(100, 1000))}}) {
        SCOPED_TRACE(name);
        // Each pass must count only its own box.
        boxes_.clear();
        ASSERT_TRUE(media.OpenMediaFile(write(name, bytes)));
        EXPECT_FALSE(media.Play());
        EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
        ASSERT_EQ(boxes_.size(), 1u);
        // Compares the beginning only, leaving any text that follows unchecked.
        EXPECT_THAT(boxes_[0], StartsWith("Velmora Quillon: The sound cannot be played: no audio device is available."));
    }

    // Used without a control, the backend gives its reason through LastError, with the device's
    // own words at the end.
    CDesktopSoundBackend sound([] { return std::make_unique<CNoDevice>(); });
    EXPECT_FALSE(sound.Play(MO_FORMAT_MMF, bytesOf(kMelody)));
    EXPECT_EQ(sound.LastError(), "no audio device: Connection refused");
}

} // namespace
