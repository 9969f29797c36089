// The signature check over damaged signed files: a file signed at start-up, with
// the input's bytes laid over it at the positions the input chooses and cut where
// it says, and the input itself as a file. Nothing may crash, and whatever passes
// hands back exactly the content that was signed.
#include "Platform/Trust/InstallerSignature.h"
#include "Platform/Trust/tests/TestPki.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kInstaller = "installer payload";

struct Fixture {
    Fixture()
        : root(test::MakeIdentity({"Fuzz Root", "Velmora", true})),
          signer(test::MakeIdentity({"Velmora Software"}, &root)),
          file(test::SignContent(kInstaller, signer))
    {
        options.publisher = test::SubjectOf(signer);
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/trust-fuzz-XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd >= 0)
            ::close(fd);
        test::WritePem(path, {&root});
        options.rootStore = path;
    }
    ~Fixture() { ::unlink(options.rootStore.c_str()); }
    test::Identity root, signer;
    std::vector<uint8_t> file;
    trust::TrustOptions options;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Fixture fixture;
    auto check = [](const trust::TrustResult& r) {
        if (r.ok() ? std::string(r.content.begin(), r.content.end()) != kInstaller : !r.content.empty())
            __builtin_trap();
    };
    check(trust::VerifyInstaller(data, size, fixture.options));

    std::vector<uint8_t> file = fixture.file;
    size_t i = 0;
    for (; i + 2 < size && i < 24; i += 3)
        file[((size_t(data[i]) << 8) | data[i + 1]) % file.size()] ^= data[i + 2] | 1;
    if (i < size && data[i] % 4 == 0)
        file.resize(((size_t(data[i]) << 2) + size) % file.size());
    check(trust::VerifyInstaller(file.data(), file.size(), fixture.options));
    return 0;
}
