// Standalone driver for the fuzz targets when libFuzzer is not linked: a fixed,
// seeded series of random inputs (and the files named on the command line), so
// that ctest exercises every target the same way on every run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) { return 0; }

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    long runs = 20000;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::strtol(argv[i] + 7, nullptr, 10);
        else
            files.emplace_back(argv[i]);
    }
    for (const auto& name : files) {
        std::ifstream in(name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::mt19937 rng(20261219);
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; ++r) {
        const size_t len = rng() % (r % 16 == 0 ? 4096 : 256);
        buf.resize(len);
        // Mostly printable bytes with CR, LF and the reply punctuation, so that
        // parsers see plausible lines as well as noise.
        static const char alphabet[] = "0123456789ABCDEFOKRT+:,\"#>\r\n ";
        for (auto& b : buf)
            b = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]);
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("fuzz driver: %ld random inputs and %zu files, no crash\n", runs, files.size());
    return 0;
}
