#pragma once
// What the file manager's tests share: the English language library made
// current, message boxes recorded (and answered) instead of shown, a sound
// backend whose playing the test decides, and sample files.
#include "Platform/MediaObj/SoundBackend.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"

class QWidget;

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fmtest {

// PvRes current for the test's span; message boxes recorded with their texts.
class Environment {
public:
    Environment();
    ~Environment();

    std::vector<std::string> Boxes() const;
    void ClearBoxes();

private:
    std::shared_ptr<const CResourceLibrary> m_previous;
    MessageBoxHandler m_previousBoxes;
    mutable std::mutex m_lock;
    std::vector<std::string> m_boxes;
};

// Runs `answer` on the next modal window that opens over `below` (a window
// that is itself modal and stays open meanwhile).
void WhenModalOpensOver(QWidget* below, std::function<void(QWidget*)> answer);

// The English text of an id.
std::string Text(unsigned id);

// A sound backend that plays until the test says the sound has ended.
struct FakePlayer {
    bool playing = false;
    int plays = 0;
    int stops = 0;
};
class FakeSoundBackend final : public ISoundBackend {
public:
    explicit FakeSoundBackend(std::shared_ptr<FakePlayer> player) : m_player(std::move(player)) {}
    bool Play(MO_MEDIA_FORMAT, const std::vector<BYTE>&) override
    {
        ++m_player->plays;
        m_player->playing = true;
        return true;
    }
    void Stop() override
    {
        ++m_player->stops;
        m_player->playing = false;
    }
    bool IsPlaying() override { return m_player->playing; }

private:
    std::shared_ptr<FakePlayer> m_player;
};
// Sets the factory for the span of the object.
class FakeSound {
public:
    FakeSound();
    ~FakeSound();
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
};

// Sample files: an image of the size in the format ("BMP", "PNG", "JPG", "GIF"
// is written as PNG bytes under that name), a short WAV sound, an MMF melody
// header with the contents byte given.
void WriteImage(const std::filesystem::path& file, int width, int height, const char* format = "PNG");
void WriteWav(const std::filesystem::path& file);
std::string MmfBytes(unsigned char contentsType);

} // namespace fmtest
