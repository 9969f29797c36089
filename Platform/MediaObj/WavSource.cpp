// WAV files decoded by libsndfile from the bytes in memory: every PCM width, floating point,
// the A-law and mu-law and the ADPCM kinds it knows.
#include "Platform/MediaObj/SoundSource.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kMaxChannels = 8;

// The file's bytes as libsndfile's virtual file.
struct Memory {
    // A copy of its own, because libsndfile goes on reading from it at each Render.
    std::vector<BYTE> bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) { return sf_count_t(static_cast<Memory*>(user)->bytes.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto& m = *static_cast<Memory*>(user);
    const sf_count_t size = sf_count_t(m.bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m.at + offset : size + offset;
    // Keeps the position between 0 and the size, which memoryRead relies on. In a 100-byte file,
    // -8 from the end gives 92, and 20 from the end gives 100.
    m.at = std::clamp<sf_count_t>(to, 0, size);
    return m.at;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
    auto& m = *static_cast<Memory*>(user);
    // With 4 bytes left, a request for 10 gets 4; at the end it gets 0.
    const sf_count_t take = std::clamp<sf_count_t>(sf_count_t(m.bytes.size()) - m.at, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(out, m.bytes.data() + m.at, size_t(take));
    m.at += take;
    return take;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return static_cast<Memory*>(user)->at; }

class CWavSource final : public CSoundSource {
public:
    explicit CWavSource(std::vector<BYTE> bytes) : m_memory{std::move(bytes)} {}
    ~CWavSource() override
    {
        if (m_file)
            sf_close(m_file);
    }

    bool Open(std::string& error)
    {
        SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
        // libsndfile keeps the address of m_memory while the file is open, so this object must not
        // be moved or copied after Open.
        m_file = sf_open_virtual(&io, SFM_READ, &m_info, &m_memory);
        if (!m_file) {
            // There is no handle after a failed open; a null one asks for the error of that last
            // attempt.
            error = sf_strerror(nullptr);
            return false;
        }
        // libsndfile opens many other containers, so the type is checked as well. The limits also
        // keep the unsigned casts below from seeing zero or negative values. A refused file stays
        // open until the destructor closes it.
        if ((m_info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV || m_info.channels < 1
            || unsigned(m_info.channels) > kMaxChannels || m_info.samplerate <= 0 || m_info.frames <= 0) {
            error = "the WAV file holds no sound that can be played";
            return false;
        }
        return true;
    }

    unsigned Rate() const override { return unsigned(m_info.samplerate); }
    unsigned Channels() const override { return unsigned(m_info.channels); }
    size_t Frames() const override { return size_t(m_info.frames); }
    size_t Render(int16_t* samples, size_t count) override
    {
        // Counts frames, not single samples, and converts to 16 bits whatever the stored width.
        const sf_count_t read = sf_readf_short(m_file, samples, sf_count_t(count));
        return read > 0 ? size_t(read) : 0;
    }

private:
    Memory m_memory;
    SF_INFO m_info{};
    SNDFILE* m_file = nullptr;
};

} // namespace

std::unique_ptr<CSoundSource> OpenWavSource(const std::vector<BYTE>& bytes, std::string& error)
{
    auto source = std::make_unique<CWavSource>(bytes);
    if (!source->Open(error))
        return nullptr;
    return source;
}
