// The file manager's transfer engine (the progress dialog and its worker, run
// modally as the user runs it) taking 20 files of 32 KiB down from the phone
// and up to it, through the whole phone library and a pseudo-terminal, against
// the simulated handset pacing both directions at 115200 baud.
//
// The floor of a run is the wire time of the phone-side bytes: every request
// the handset received, as logged (an echo travels with its request, so it
// counts once; blocks and "##>" go unechoed), and every reply it sent. File
// replies are counted byte for byte as the handset builds them; any other
// request (a delete, a listing) is given the shortest reply, "OK", so the floor
// errs low and the ratio high.
// Reported: the seconds, the floor and their ratio (goal: 1.05 or less), and the
// longest gap between two turns of the GUI thread's event loop during the run,
// seen by a 0 ms timer (goal: under 50 ms).
#include "PvFM/FMFTProgDlg.h"
#include "PvFM/tests/FmTestSupport.h"

#include "VLMGSMAPI/FileSystem.h"
#include "bench/BenchHandset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20;
constexpr size_t kFileSize = 32 * 1024;
constexpr unsigned kBaud = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr char kPhoneFolder[] = "/Other";
constexpr char kNextBlock[] = "##>\r\n";
constexpr char kContinue[] = "#OK#\r\n";
constexpr char kOk[] = "\r\nOK\r\n";

std::string Name(int i) { return "file" + std::to_string(i) + ".bin"; }

std::string FileBytes(int seed)
{
    std::string bytes(kFileSize, '\0');
    for (size_t i = 0; i < kFileSize; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7 + size_t(seed) * 13) % 256);
    return bytes;
}

size_t Length(const char* text) { return std::char_traits<char>::length(text); }

// The handset on its own port, with a PC folder beside it.
class Phone : public bench::FileSystemHandset {
public:
    Phone()
        : FileSystemHandset(kBaud)
    {
        fs::create_directories(pc());
    }
    fs::path pc() const { return dir().path() / "pc"; }
};

// The longest wait between two turns of the GUI thread's event loop while it runs.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double LongestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The phone-side bytes of the run: the logged requests, and the replies the
// handset sends to them.
double FloorSeconds(const std::vector<std::string>& requests, const handset::FileSystemState& files, bool upload)
{
    double bytes = 0;
    for (const std::string& request : requests) {
        bytes += double(request.size());
        if (request.rfind("AT+FSFW=", 0) == 0) {
            // "##>" before each block; the last block is answered "OK".
            const size_t blocks = (kFileSize + size_t(files.blockSize) - 1) / size_t(files.blockSize);
            bytes += double(2 + Length(kNextBlock) * blocks + Length(kOk) - Length(kNextBlock));
        } else if (request.rfind("AT+FSFR=", 0) == 0) {
            // The header reply, as the handset writes it for the file asked for.
            const size_t open = request.find('"');
            const std::string path = request.substr(open + 1, request.find('"', open + 1) - open - 1);
            if (const handset::PhoneFile* file = files.file(path)) {
                const std::string name = path.substr(path.rfind('/') + 1);
                const std::string crc = std::to_string(GSMCrc32(file->bytes.data(), file->bytes.size()));
                const std::string header = "\r\n+FSFR: 0,\"" + name + "\"," + std::to_string(file->fileType) + ",\"\",0,"
                    + std::to_string(file->bytes.size()) + ",0,\"" + file->date1 + "\",\"" + file->date2 + "\",\""
                    + file->date3 + "\"," + crc + kContinue;
                bytes += double(header.size());
            }
        } else if (request == kNextBlock) {
            // A download block (or the "OK" after the last one).
        } else if (!upload || request.rfind("AT", 0) == 0) {
            bytes += double(Length(kOk));
        }
    }
    if (!upload) {
        const size_t blocks = (kFileSize + size_t(files.downloadBlockSize) - 1) / size_t(files.downloadBlockSize);
        for (size_t n = 0; n < blocks; ++n) {
            const size_t size = std::min(size_t(files.downloadBlockSize), kFileSize - n * size_t(files.downloadBlockSize));
            bytes += double(kFiles)
                * double(Length("+FSFR: ") + std::to_string(size).size() + 1 + std::to_string(n).size() + 1 + size
                         + Length(kContinue));
        }
        bytes += double(kFiles) * double(Length(kOk));
    }
    return bytes * kBitsPerByte / kBaud;
}

void Report(benchmark::State& state, double seconds, double floor, double stallMs)
{
    state.counters["seconds"] = seconds;
    state.counters["KiB_per_s"] = double(kFiles * kFileSize) / 1024.0 / seconds;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = seconds / floor;
    state.counters["gui_stall_ms"] = stallMs;
}

// Runs the transfer as the file manager does; the seconds it took, the longest stall.
int RunTimed(const FmTransferRun& run, double& seconds, double& stallMs, int& completed)
{
    StallWatch watch;
    const auto start = std::chrono::steady_clock::now();
    const int result = RunFileTransfer(run, nullptr, &completed);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stallMs = watch.LongestMs();
    return result;
}

std::string PhonePath(int i) { return std::string(kPhoneFolder) + "/" + Name(i); }

// Down puts the files on the phone first, up on the PC; each run starts with
// the target side empty of them and ends with every file compared.
void Transfer(benchmark::State& state, FM_FILE_TRANSFER_MODE mode)
{
    fmtest::Environment env;
    Phone phone;
    if (!phone.open()) {
        state.SkipWithError("the handset's port did not open");
        return;
    }
    const bool upload = mode == FM_PC_TO_PHONE;
    FmTransferRun run;
    run.mode = mode;
    run.pcFolder = phone.pc().string();
    run.phoneFolder.path = kPhoneFolder;
    run.phoneFolder.fileTypes = {GSM_FILE_ALL};
    run.phoneFolder.maxNameLength = 32;
    for (int i = 0; i < kFiles; ++i) {
        if (upload) {
            test::TempDir::writeFile(phone.pc() / Name(i), FileBytes(i));
            run.files.push_back({(phone.pc() / Name(i)).string(), uint32_t(kFileSize)});
        } else {
            handset::PhoneFile file;
            file.path = PhonePath(i);
            file.bytes = FileBytes(i);
            std::lock_guard lock(phone.files().mutex);
            phone.files().files.push_back(file);
            run.files.push_back({Name(i), uint32_t(kFileSize)});
        }
    }
    const auto clearTarget = [&] {
        std::lock_guard lock(phone.files().mutex);
        for (int i = 0; i < kFiles; ++i)
            if (upload)
                std::erase_if(phone.files().files, [&](const handset::PhoneFile& f) { return f.path == PhonePath(i); });
            else
                fs::remove(phone.pc() / Name(i));
    };
    const auto arrived = [&](int i) {
        if (!upload)
            return test::TempDir::readFile(phone.pc() / Name(i)) == FileBytes(i);
        std::lock_guard lock(phone.files().mutex);
        const handset::PhoneFile* file = phone.files().file(PhonePath(i));
        return file && file->bytes == FileBytes(i);
    };
    double seconds = 0, stallMs = 0;
    for (auto _ : state) {
        clearTarget();
        phone.handset().clearRequests();
        int completed = 0;
        const int result = RunTimed(run, seconds, stallMs, completed);
        state.SetIterationTime(seconds);
        bool same = true;
        for (int i = 0; i < kFiles; ++i)
            same = same && arrived(i);
        if (result != FM_RUN_DONE || completed != kFiles || !same || !env.Boxes().empty())
            state.SkipWithError("the transfer failed");
    }
    std::lock_guard lock(phone.files().mutex);
    Report(state, seconds, FloorSeconds(phone.handset().requests(), phone.files(), upload), stallMs);
}

BENCHMARK_CAPTURE(Transfer, Download, FM_PHONE_TO_PC)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transfer, Upload, FM_PC_TO_PHONE)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The dialogs need a widget application; the offscreen platform unless one is chosen.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
