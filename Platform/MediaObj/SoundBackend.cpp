/*
 * Keeps one process-wide factory under a mutex and falls back to the desktop backend when the
 * factory is empty or returns null.
 */
#include "Platform/MediaObj/SoundBackend.h"

#include <mutex>

namespace {

std::mutex s_factoryLock;
SoundBackendFactory s_factory;

} // namespace

ISoundBackend::~ISoundBackend() = default;

bool CSilentSoundBackend::Play(MO_MEDIA_FORMAT, const std::vector<BYTE>&) { return false; }
void CSilentSoundBackend::Stop() {}
bool CSilentSoundBackend::IsPlaying() { return false; }

void SetSoundBackendFactory(SoundBackendFactory factory)
{
    std::lock_guard lock(s_factoryLock);
    s_factory = std::move(factory);
}

std::unique_ptr<ISoundBackend> CreateSoundBackend()
{
    // The factory runs under this lock, so it must not call either function here.
    std::lock_guard lock(s_factoryLock);
    if (s_factory)
        if (auto backend = s_factory())
            return backend;
    return std::make_unique<CDesktopSoundBackend>();
}
