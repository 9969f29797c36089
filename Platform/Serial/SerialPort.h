#pragma once
// A COM port on termios: raw mode, the line settings and flow control of the
// device control block, modem lines, line errors and queue state, reads that
// gather bytes until a short silence, and writes that can be abandoned.
#include "Platform/Serial/CommTypes.h"
#include "Platform/Serial/SerialApi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace serial {

// The device control block items the transport sets.
struct LineSettings {
    DWORD baudRate = 115200;
    BYTE parity = NOPARITY;
    BYTE byteSize = 8;
    BYTE stopBits = ONESTOPBIT;
    CFlowControl flow;
    char eventChar = 0;

    bool operator==(const LineSettings&) const = default;
};

// The error word and the COMSTAT values, as clearing the port's error state gives them.
struct ErrorState {
    DWORD errors = 0;
    DWORD flags = 0;
    DWORD inQueue = 0;
    DWORD outQueue = 0;
};

// What woke a wait on the port (bits).
enum Activity : unsigned {
    kReadable = 1,      // bytes are waiting
    kLinesChanged = 2,  // a simulated line source reported a change or a line error
    kWoken = 4,         // the wake descriptor was signalled
    kGone = 8,          // the device hung up or failed
};

enum class IoResult { Done, Abandoned, Failed };

class SERIAL_API SerialPort {
public:
    // Opens the device for reading and writing, exclusively. Null, with errno's
    // value in *error, when it cannot be opened.
    static std::unique_ptr<SerialPort> Open(const std::string& path, int* error = nullptr);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    const std::string& path() const { return path_; }

    // Writes the settings to the device; false when the driver refuses them (the
    // old settings then stay). Any speed works: the fixed table where it has the
    // speed, an arbitrary rate otherwise.
    bool Apply(const LineSettings& settings);
    // The output speed the device is set to now; 0 when it cannot be read.
    DWORD Speed() const;

    bool SetDtr(bool on);
    // Discards both queues.
    void Purge();

    // The modem status bits (MS_CTS_ON ...). A device without modem lines reports
    // CTS and DSR on, unless a simulated line source stands in for them.
    uint32_t ModemStatus();
    // True when the modem status comes from the device's own lines, which must be
    // polled for changes; false for a simulated source (which wakes Wait) and for
    // devices without lines (which never change).
    bool PollsModemLines() const { return realLines_; }

    // Clears and returns the error state. Line errors come from the driver's
    // counters, or from a simulated source.
    ErrorState ClearError();
    // Whether a line error has happened since the error state was last cleared.
    bool LineErrorPending();

    // Waits up to timeoutMs (-1: no limit) for bytes, a line change, the wake
    // descriptor or a failure; returns the Activity bits (0 on time-out).
    unsigned Wait(int timeoutMs, int wakeFd);

    // Reads what has arrived, then goes on gathering until silenceMs without a
    // byte or capacity bytes. Returns the count (0 when nothing was there), or -1
    // when the device is gone or the read failed.
    long GatherRead(char* buffer, std::size_t capacity, int silenceMs);

    // Writes all bytes. Between pieces it waits for room, for the wake descriptor
    // or until abandon() says the write is no longer wanted.
    IoResult WriteAll(const char* bytes, std::size_t length, int wakeFd, const std::function<bool()>& abandon);

    int fd() const { return fd_; }

private:
    SerialPort(int fd, std::string path);
    struct Simulated;
    int fd_;
    std::string path_;
    bool realLines_ = false;
    bool hasCounters_ = false;
    // Written by the caller's settings, read by the reader's error report.
    std::atomic<bool> ctsFlow_{false};
    uint32_t counters_[3] = {0, 0, 0}; // frame, overrun, parity as last read
    std::shared_ptr<Simulated> simulated_;
};

// Arbitrary-rate speed setting (termios2), kept apart because its kernel header
// clashes with <termios.h>.
bool SetCustomSpeed(int fd, DWORD baudRate);
DWORD ReadSpeed(int fd);

} // namespace serial
