/*
 * Implements the in-memory output: one thread writes into a shared CSoundBuffer while another
 * reads it, holds the writer back or interrupts it, all under the buffer's lock. Open must succeed
 * before Write, which divides by the channel count.
 */
#include "Platform/MediaObj/SoundOutput.h"

ISoundOutput::~ISoundOutput() = default;

unsigned CSoundBuffer::Rate() const { return locked([this] { return m_rate; }); }
unsigned CSoundBuffer::Channels() const { return locked([this] { return m_channels; }); }
std::vector<int16_t> CSoundBuffer::Samples() const { return locked([this] { return m_samples; }); }
bool CSoundBuffer::Drained() const { return locked([this] { return m_drained; }); }
bool CSoundBuffer::Flushed() const { return locked([this] { return m_flushed; }); }

size_t CSoundBuffer::Frames() const
{
    std::lock_guard lock(m_lock);
    // The channel count is zero until the first Open.
    return m_channels ? m_samples.size() / m_channels : 0;
}

void CSoundBuffer::HoldAfter(size_t frames)
{
    std::lock_guard lock(m_lock);
    m_holdAfter = frames;
}

void CSoundBuffer::Release()
{
    {
        std::lock_guard lock(m_lock);
        m_holdAfter = SIZE_MAX;
    }
    m_changed.notify_all();
}

bool CBufferSoundOutput::Open(unsigned rate, unsigned channels, std::string& error)
{
    if (rate == 0 || channels == 0) {
        error = "no sample rate or channels";
        return false;
    }
    std::lock_guard lock(m_buffer->m_lock);
    m_buffer->m_rate = rate;
    m_buffer->m_channels = channels;
    m_buffer->m_samples.clear();
    // The hold is left as it was, so one set before playback starts applies to that playback.
    m_buffer->m_drained = m_buffer->m_flushed = m_buffer->m_interrupted = false;
    return true;
}

bool CBufferSoundOutput::Write(const int16_t* samples, size_t frames)
{
    CSoundBuffer& b = *m_buffer;
    std::unique_lock lock(b.m_lock);
    // The hold is tested before a block goes in, not within it: with a hold of 1000, writes of 882
    // frames stop at 1764.
    b.m_changed.wait(lock, [&] { return b.m_interrupted || b.m_samples.size() / b.m_channels < b.m_holdAfter; });
    if (b.m_interrupted)
        return false;
    b.m_samples.insert(b.m_samples.end(), samples, samples + frames * b.m_channels);
    return true;
}

void CBufferSoundOutput::Drain()
{
    std::lock_guard lock(m_buffer->m_lock);
    m_buffer->m_drained = true;
}

void CBufferSoundOutput::Flush()
{
    std::lock_guard lock(m_buffer->m_lock);
    m_buffer->m_flushed = true;
}

void CBufferSoundOutput::Interrupt()
{
    {
        // Setting the flag under the lock keeps a Write that is about to wait from missing the
        // wake-up.
        std::lock_guard lock(m_buffer->m_lock);
        m_buffer->m_interrupted = true;
    }
    m_buffer->m_changed.notify_all();
}
