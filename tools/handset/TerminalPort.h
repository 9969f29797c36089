#pragma once
// The program's side of the link, as plainly as a serial port is opened with
// termios: raw mode, non-blocking, reads with a time-out. The console session
// and the phone-side tests talk to the handset through it.
#include "tools/handset/HandsetApi.h"
#include "tools/handset/UniqueFd.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace handset {

class HANDSET_API TerminalPort {
public:
    TerminalPort() = default;

    // Opens the device raw; false with error() set when it cannot.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // The errno of the last failure (EIO after a hang-up, ENOENT for a gone device).
    int error() const { return error_; }
    // The far side has gone: the poll reported a hang-up or a read failed.
    bool hungUp() const { return hungUp_; }

    // Writes all bytes within the time; false on failure.
    bool write(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // What one read gives once bytes have come within the time; empty on a
    // time-out or a failure.
    std::string readOnce(std::chrono::milliseconds limit);
    // Every read, one piece each, until the bytes received contain `end` or the
    // time is up (an empty `end` reads until the time is up).
    std::vector<std::string> readPiecesUntil(std::string_view end, std::chrono::milliseconds limit);
    // All bytes received until they contain `end` or the time is up.
    std::string readUntil(std::string_view end, std::chrono::milliseconds limit);

private:
    UniqueFd fd_;
    int error_ = 0;
    bool hungUp_ = false;
};

// The bytes for a person to read: CR, LF and other control bytes spelled out
// ("ATZ\r\r\nOK\r\n" shows as ATZ\r\r\nOK\r\n).
HANDSET_API std::string printable(std::string_view bytes);

} // namespace handset
