// A 256 KiB upload and download through the whole stack (file-system commands,
// command base, transport, serial layer, pseudo-terminal) against the simulated
// handset pacing both directions at 115200 baud.
//
// The floor of a transfer is the wire time of its bytes alone. A request and its
// echo travel at the same time, so only one of them counts; blocks and "##>" go
// unechoed.
// Reported: the seconds, KiB/s, the floor and their ratio (goal: 1.05 or less).
#include "VLMGSMAPI/FileSystem.h"
#include "bench/BenchHandset.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr size_t kFileSize = 256 * 1024;
// The file divides into exactly 512 of these blocks, with no short one at the end.
constexpr size_t kBlock = 512;
constexpr unsigned kBaud = 115200;
// A start bit, eight data bits and a stop bit. At 115200 baud that is 11520 bytes a second, so the
// file's 262144 bytes alone take about 22.8 seconds.
constexpr double kBitsPerByte = 10.0;
constexpr char kPhonePath[] = "/Other/big.bin";

std::string FileBytes()
{
    std::string bytes(kFileSize, '\0');
    // 31 is odd, so the values 7, 38, 69 and so on pass through all 256 bytes before they repeat.
    // The content thus includes CR, LF, quotes and "#", which the transfer must carry as plain
    // data.
    for (size_t i = 0; i < kFileSize; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) % 256);
    return bytes;
}

struct Floor {
    double bytes = 0;
    void Add(size_t n) { bytes += static_cast<double>(n); }
    double Seconds() const { return bytes * kBitsPerByte / kBaud; }
};

Floor UploadFloor(const std::string& bytes)
{
    Floor floor;
    // Rebuilt only for its length, so it has to match the request WriteFile sends, down to the
    // digits of the size and the checksum.
    const std::string header = "AT+FSFW=0,\"" + std::string(kPhonePath) + "\",0,\"\"," + std::to_string(bytes.size()) + ","
        + std::to_string(GSMCrc32(bytes.data(), bytes.size())) + "\r\n";
    floor.Add(header.size() + std::string("\r\n##>\r\n").size());
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        // The last block is answered with OK (6 bytes), the others with "##>" (5 bytes). Blocks
        // and answers come to 262144 + 511 * 5 + 6 = 264705 bytes.
        const bool last = at + kBlock >= bytes.size();
        floor.Add(std::min(kBlock, bytes.size() - at) + (last ? std::string("\r\nOK\r\n") : std::string("##>\r\n")).size());
    }
    return floor;
}

Floor DownloadFloor(const std::string& bytes, const std::string& headerReply)
{
    Floor floor;
    // The 3 stands for the closing quote and the CR LF of the request.
    floor.Add(std::string("AT+FSFR=0,\"").size() + std::string(kPhonePath).size() + 3 + headerReply.size());
    int number = 0;
    for (size_t at = 0; at < bytes.size(); at += kBlock, ++number) {
        const size_t n = std::min(kBlock, bytes.size() - at);
        const std::string prefix = "+FSFR: " + std::to_string(n) + "," + std::to_string(number) + ",";
        // Each block is asked for with "##>" and comes back as prefix, data and "#OK#". Block 0
        // costs 5 + 13 + 512 + 6 = 536 bytes; the prefix grows with the digits of the block
        // number.
        floor.Add(std::string("##>\r\n").size() + prefix.size() + n + std::string("#OK#\r\n").size());
    }
    // One more "##>" after the last block brings the final OK.
    floor.Add(std::string("##>\r\n").size() + std::string("\r\nOK\r\n").size());
    return floor;
}

// The handset on its own port with blocks of the benchmark's size.
class Phone : public bench::FileSystemHandset {
public:
    Phone()
        : FileSystemHandset(kBaud)
    {
        // SizePacket is static, so it holds for every CGSMFileSystem made afterwards. It must
        // equal kBlock, since the floors count their blocks by it.
        CGSMFileSystem::SizePacket = kBlock;
    }
};

void Report(benchmark::State& state, double seconds, const Floor& floor)
{
    state.counters["seconds"] = seconds;
    state.counters["KiB_per_s"] = static_cast<double>(kFileSize) / 1024.0 / seconds;
    state.counters["floor_s"] = floor.Seconds();
    state.counters["ratio"] = seconds / floor.Seconds();
}

void Upload(benchmark::State& state)
{
    Phone phone;
    if (!phone.open()) {
        state.SkipWithError("the handset's port did not open");
        return;
    }
    const std::string bytes = FileBytes();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The null last argument is passed in place of a progress receiver; the clock covers this
        // call alone, not the port's opening or the file's making.
        const GSM_ERROR code = CGSMFileSystem().WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), GSM_FILE_ALL, 0,
                                                          kPhonePath, "", nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (code != GSM_OK)
            state.SkipWithError("the upload failed");
    }
    Report(state, seconds, UploadFloor(bytes));
}

void Download(benchmark::State& state)
{
    Phone phone;
    if (!phone.open()) {
        state.SkipWithError("the handset's port did not open");
        return;
    }
    const std::string bytes = FileBytes();
    handset::PhoneFile file;
    {
        // The mutex guards the handset's file list and is released at the closing brace, before
        // the transfer starts. push_back copies the file, so its dates can still be read for the
        // header below.
        std::lock_guard lock(phone.files().mutex);
        file.path = kPhonePath;
        file.bytes = bytes;
        phone.files().files.push_back(file);
    }
    const std::string headerReply = "\r\n+FSFR: 0,\"big.bin\",0,\"\",0," + std::to_string(bytes.size()) + ",0,\"" + file.date1
        + "\",\"" + file.date2 + "\",\"" + file.date3 + "\"," + std::to_string(GSMCrc32(bytes.data(), bytes.size())) + "#OK#\r\n";
    const std::string target = (phone.dir().path() / "big.bin").string();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const GSM_ERROR code = CGSMFileSystem().ReadFile(0, kPhonePath, target, nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        // The comparison with the original bytes comes after the time was taken, so reading the
        // target back does not count.
        if (code != GSM_OK || test::TempDir::readFile(target) != bytes)
            state.SkipWithError("the download failed");
    }
    Report(state, seconds, DownloadFloor(bytes, headerReply));
}

// Manual time reports what SetIterationTime was given. The single iteration also makes the seconds
// passed to Report those of the whole run.
BENCHMARK(Upload)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Download)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
