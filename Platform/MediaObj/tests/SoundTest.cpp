/*
 * Tests how CMediaControl drives a sound backend and which status it reports while a file is
 * opened, played, stopped, replaced or closed. A control owns its backend, passed to the
 * constructor or made by the factory set through SetSoundBackendFactory. The fake backend
 * therefore records its calls in a FakePlayer owned by the fixture, where a test can read them
 * even after the control is gone.
 */
#include "Platform/MediaObj/MediaControl.h"

#include "MediaFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mediafiles;

// A backend that plays what it is told until the test ends the sound.
struct FakePlayer {
    // A test clears this flag itself to act out a sound that reaches its end.
    bool playing = false;
    int plays = 0, stops = 0;
    MO_MEDIA_FORMAT format = MO_FORMAT_UNKNOWN;
    size_t bytes = 0;
};

// Holds only a reference, so the player must outlive the control that owns this backend.
class FakeBackend final : public ISoundBackend {
public:
    explicit FakeBackend(FakePlayer& player) : player_(player) {}
    bool Play(MO_MEDIA_FORMAT format, const std::vector<BYTE>& bytes) override
    {
        ++player_.plays;
        player_.format = format;
        player_.bytes = bytes.size();
        player_.playing = true;
        return true;
    }
    void Stop() override
    {
        ++player_.stops;
        player_.playing = false;
    }
    bool IsPlaying() override { return player_.playing; }

private:
    FakePlayer& player_;
};

class SoundTest : public MediaFileTest {
protected:
    // The factory is shared by the whole process, and one test sets a factory that captures its
    // fixture. Left in place, it would refer to a destroyed object in later tests.
    void TearDown() override { SetSoundBackendFactory({}); }

    FakePlayer player_;
};

TEST_F(SoundTest, ASoundTheBackendCannotPlayFailsAndStaysStopped)
{
    // The first element spells out std::pair so that the list's type can be deduced; the second
    // converts to it.
    for (const auto& [name, bytes] : {std::pair{"a.mmf", Melody(0x32)}, {"a.wav", Wav()}}) {
        SCOPED_TRACE(name);
        CMediaControl media(std::make_unique<CSilentSoundBackend>());
        ASSERT_TRUE(media.OpenMediaFile(write(name, bytes)));
        EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
        EXPECT_FALSE(media.Play());
        EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
        EXPECT_TRUE(media.Stop());
        EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
    }
}

TEST_F(SoundTest, PlayingRunsUntilTheSoundEndsAndStopRewinds)
{
    const std::string melody = Melody(0x32);
    CMediaControl media(std::make_unique<FakeBackend>(player_));
    ASSERT_TRUE(media.OpenMediaFile(write("a.mmf", melody)));
    ASSERT_TRUE(media.Play());
    EXPECT_EQ(player_.format, MO_FORMAT_MMF);
    EXPECT_EQ(player_.bytes, melody.size());
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_PLAYING);

    player_.playing = false; // the melody reaches its end
    // Nothing notifies the control of the end; the status changes because the backend no longer
    // reports that it is playing.
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_ENDED);
    EXPECT_TRUE(media.Stop());
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);

    ASSERT_TRUE(media.Play());
    EXPECT_EQ(player_.plays, 2);
    EXPECT_TRUE(media.Stop());
    EXPECT_FALSE(player_.playing);
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_STOPPED);
}

TEST_F(SoundTest, ImagesAndAnEmptyControlHaveNoSound)
{
    CMediaControl media(std::make_unique<FakeBackend>(player_));
    EXPECT_FALSE(media.Play());
    EXPECT_FALSE(media.Stop());
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_NONE);
    ASSERT_TRUE(media.OpenMediaFile(write("a.gif", Gif(1, 1, {{kGifRed}}))));
    EXPECT_FALSE(media.Play());
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_NONE);
    // The control refuses before it reaches the backend, which would have accepted the call.
    EXPECT_EQ(player_.plays, 0);
}

TEST_F(SoundTest, ClosingOrReplacingThePlayingFileStopsItsSound)
{
    const auto melody = write("a.mmf", Melody(0x32));
    CMediaControl media(std::make_unique<FakeBackend>(player_));
    ASSERT_TRUE(media.OpenMediaFile(melody));
    ASSERT_TRUE(media.Play());
    // Opening another file is enough to silence the melody, even an image that has no sound.
    ASSERT_TRUE(media.OpenMediaFile(write("a.png", Encoded(Filled(2, 2, Qt::red), "png"))));
    EXPECT_FALSE(player_.playing);

    ASSERT_TRUE(media.OpenMediaFile(melody));
    ASSERT_TRUE(media.Play());
    EXPECT_TRUE(media.CloseMediaFile());
    EXPECT_FALSE(player_.playing);
    EXPECT_EQ(media.GetMediaStatus(), MO_STATUS_NONE);
}

TEST_F(SoundTest, ControlsBuiltAfterAFactoryIsSetUseItsBackend)
{
    const auto melody = write("a.mmf", Melody(0x32));
    SetSoundBackendFactory([this] { return std::make_unique<FakeBackend>(player_); });
    {
        // The inner scope destroys this control while it plays, so the check after it sees what
        // destruction does.
        CMediaControl media;
        ASSERT_TRUE(media.OpenMediaFile(melody));
        EXPECT_TRUE(media.Play());
    }
    EXPECT_FALSE(player_.playing) << "a control stops its sound when it goes";

    SetSoundBackendFactory([] { return std::make_unique<CSilentSoundBackend>(); });
    CMediaControl media;
    ASSERT_TRUE(media.OpenMediaFile(melody));
    EXPECT_FALSE(media.Play());
    // The count stays at 1 because the second Play went to the silent backend, not to the fake.
    EXPECT_EQ(player_.plays, 1) << "a control built after the factory changed takes the new one";
}

} // namespace
