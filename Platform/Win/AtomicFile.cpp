/*
 * Writes new content beside the target and puts it in place with one rename. The calls go Create,
 * then Write as often as needed, then Commit; m_fd and m_path carry the temporary file between
 * them, and Discard or the destructor clears both. A failed Write is remembered in m_failed, so a
 * later Commit refuses. Commit syncs, closes, renames and then syncs the folder, in that order, so
 * the target's name moves to the new content only after that content was flushed.
 */
#include "Platform/Win/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kNameAttempts = 100;
constexpr const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters that no other writer is likely to pick; O_EXCL settles a clash.
std::string uniqueLetters()
{
    static std::atomic<unsigned> counter{0};
    unsigned char random[6] = {};
    // GRND_NONBLOCK makes the call fail instead of waiting for the system's random pool. The
    // fallback mixes the process id with a counter, so repeated calls start from different values.
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        const unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + counter.fetch_add(1) * 40503u;
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    std::string letters;
    // sizeof counts the closing zero, so the divisor is 62; a byte of 255 gives 255 % 62 = 7, the
    // letter H.
    for (unsigned char byte : random)
        letters += kLetters[byte % (sizeof kLetters - 1)];
    return letters;
}

// The folder's entry is flushed too, so the rename itself survives a crash.
void syncFolder(const std::filesystem::path& folder)
{
    // A target without a folder part is in the current directory, hence "."; a failure here is
    // ignored, because the rename has already happened.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(std::string target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Create()
{
    Discard();
    m_failed = false;
    const std::filesystem::path target(m_target);
    if (target.filename().empty()) {
        errno = EISDIR;
        return false;
    }
    // For "dir/book.txt" the name becomes "dir/.book.txt." plus six letters and ".tmp".
    const std::string prefix = (target.parent_path() / ("." + target.filename().string() + ".")).string();
    // Opened as any new file of the user's is (0666 less the umask) and never
    // over a name that exists; mkstemp's 0600 would need a guess at the umask.
    for (int attempt = 0; attempt < kNameAttempts && m_fd < 0; ++attempt) {
        std::string path = prefix + uniqueLetters() + ".tmp";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_path = std::move(path);
        else if (errno != EEXIST)
            return false;
    }
    if (m_fd < 0)
        return false;
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
    return true;
}

bool AtomicFile::Write(const void* data, size_t length)
{
    if (m_fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on with the rest; a length of zero
    // succeeds without a call.
    while (length > 0) {
        const ssize_t n = ::write(m_fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (m_fd < 0)
        return false;
    const bool synced = !m_failed && ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Cleared whatever close returned, so Discard below does not close the same descriptor number
    // again.
    m_fd = -1;
    if (!synced || !closed || std::rename(m_path.c_str(), m_target.c_str()) != 0) {
        // Discard calls unlink, which may change errno, so the cause is saved for the caller.
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    // The temporary name is gone after the rename; with the path empty, the destructor has nothing
    // to unlink.
    m_path.clear();
    syncFolder(std::filesystem::path(m_target).parent_path());
    return true;
}

void AtomicFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}

bool WriteFileAtomically(const std::string& target, const std::string& content)
{
    AtomicFile file(target);
    // The chain stops at the first failure, and the destructor of file then removes what was
    // written.
    return file.Create() && file.Write(content.data(), content.size()) && file.Commit();
}
