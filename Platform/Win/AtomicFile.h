#pragma once
// Replacing a user's file in one step.
//
// The new content goes to a temporary file with a unique name in the target's
// own folder (so the rename is one step on one file system), is flushed to disk
// and then renamed over the target. Until Commit succeeds the target stays as it
// was, and a temporary file that is not committed is removed, so a failure (a
// full disk, a cancelled transfer, a crash before the rename) leaves the old file
// and nothing beside it.
//
// A new file gets the permissions any new file of the user's gets (0666 less the
// umask); a replaced file keeps its own.
#include "Platform/Win/WinApi.h"

#include <cstddef>
#include <string>

class WIN_API AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();   // discards what was not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Opens the temporary file; false (errno set) when it cannot be made, e.g.
    // when the target's folder does not exist.
    bool Create();
    // Appends; false when not everything was written.
    bool Write(const void* data, size_t length);
    // The temporary file, open for reading and writing (a caller may read back
    // what it wrote); -1 before Create and after Commit or Discard.
    int Descriptor() const { return m_fd; }
    // Flushes the temporary file and renames it over the target. On failure
    // the temporary file is removed and the target is left as it was.
    bool Commit();
    // Removes the temporary file; the target is left as it was.
    void Discard();

    const std::string& Target() const { return m_target; }

private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    bool m_failed = false;
};

// The whole content written through an AtomicFile.
WIN_API bool WriteFileAtomically(const std::string& target, const std::string& content);
