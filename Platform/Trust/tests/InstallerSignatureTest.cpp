// The signature check of a downloaded installer, against keys and certificates
// made for each run: a root the test names as its trust store, the publisher's
// code-signing certificate under it, and every kind of file that must be refused.
#include "Platform/Trust/InstallerSignature.h"
#include "Platform/Trust/tests/TestPki.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <openssl/cms.h>
#include <string>
#include <unistd.h>
#include <vector>

using test::CertSpec;
using test::Identity;
using test::kDay;
using trust::Reason;

namespace {

// The literal is split after \x7f because E is a hex digit and would be read into the escape. In
// all 7 + 5000 + 17 = 5024 bytes; the first is not 0x30, so the bare installer fails at the outer
// header.
const std::string kInstaller = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(5000, '\0') + "installer payload";

// GoogleTest builds a new fixture for each test, so keys, folder and options are fresh and a test
// may change options without affecting another.
class InstallerSignature : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WritePem(dir.path() / "roots.pem", {&root});
        options.publisher = test::SubjectOf(publisher);
        options.rootStore = (dir.path() / "roots.pem").string();
    }

    // The chain holds only certificates beyond the signer's own, which CMS_sign puts into the file
    // itself.
    std::vector<uint8_t> Signed(const Identity& signer, std::vector<const Identity*> chain = {})
    {
        return test::SignContent(kInstaller, signer, chain);
    }

    test::TempDir dir;
    // Must stay above publisher, which it signs during member initialisation. Its ten years
    // outlast the publisher's default 365 days.
    Identity root = test::MakeIdentity({"Velmora Test Root", "Velmora", true, "", "", -kDay, 3650 * kDay});
    Identity publisher = test::MakeIdentity({"Velmora Software"}, &root);
    trust::TrustOptions options;
};

TEST_F(InstallerSignature, TheFileOfThePublisherGivesItsContent)
{
    EXPECT_EQ(options.publisher, "CN=Velmora Software,O=Velmora");
    const Identity intermediate = test::MakeIdentity({"Velmora Signing CA", "Velmora", true}, &root);
    const Identity viaIntermediate = test::MakeIdentity({"Velmora Software"}, &intermediate);
    // The second file has to carry the intermediate: the store holds only the root, and no chain
    // could be built without the link between them.
    for (const auto& file : {Signed(publisher), Signed(viaIntermediate, {&intermediate})}) {
        const trust::TrustResult r = trust::VerifyInstaller(file.data(), file.size(), options);
        ASSERT_TRUE(r.ok()) << r.text;
        EXPECT_EQ(std::string(r.content.begin(), r.content.end()), kInstaller);
        EXPECT_EQ(r.text, "signed by \"CN=Velmora Software,O=Velmora\"");
    }
}

TEST_F(InstallerSignature, EveryOtherFileIsRefusedWithItsReason)
{
    const Identity otherPublisher = test::MakeIdentity({"Someone Else", "Elsewhere"}, &root);
    // Same subject as the fixture's root but a different key, so a chain that matches by name
    // alone must still fail on the signature.
    const Identity strangerRoot = test::MakeIdentity({"Velmora Test Root", "Velmora", true});
    const Identity stranger = test::MakeIdentity({"Velmora Software"}, &strangerRoot);
    const Identity unknownRoot = test::MakeIdentity({"Unknown Root", "Elsewhere", true});
    const Identity underUnknownRoot = test::MakeIdentity({"Velmora Software"}, &unknownRoot);
    // This signer and the next ones bear the publisher's exact subject under the right root, so
    // only their usage or dates can cause the refusal.
    const Identity mailSigner = test::MakeIdentity({"Velmora Software", "Velmora", false, "emailProtection"}, &root);
    const Identity noPurpose = test::MakeIdentity({"Velmora Software", "Velmora", false, ""}, &root);
    const Identity encipherOnly =
        test::MakeIdentity({"Velmora Software", "Velmora", false, "codeSigning", "critical,keyEncipherment"}, &root);
    // A life of 365 days that ended 35 days ago.
    const Identity expired = test::MakeIdentity({"Velmora Software", "Velmora", false, "codeSigning", "", -400 * kDay, -35 * kDay}, &root);
    // MakeIdentity gives a CA no extended key usage, so its chain holds and the code-signing check
    // is what refuses it.
    const Identity caSigner = test::MakeIdentity({"Velmora Software", "Velmora", true}, &root);

    const std::vector<uint8_t> good = Signed(publisher);
    std::vector<uint8_t> flippedContent = good;
    // The content lies unencoded in the signed file, so its last 17 bytes, "installer payload",
    // can be found and changed without disturbing the DER structure around them.
    const auto at = std::search(flippedContent.begin(), flippedContent.end(), kInstaller.end() - 17, kInstaller.end());
    ASSERT_NE(at, flippedContent.end());
    *at ^= 0x01;
    std::vector<uint8_t> flippedSignature = good;
    // The signature value is the last field of the file, so its last byte belongs to the
    // signature.
    flippedSignature.back() ^= 0x01;
    // The header survives and still announces the full length, which is more than the remaining
    // half.
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    const std::vector<uint8_t> plain(kInstaller.begin(), kInstaller.end());
    const std::vector<uint8_t> detached = test::SignContent(kInstaller, publisher, {}, true);

    // Each row expects the first check that fails. The self-signed signer, for one, has the wrong
    // name too, but the chain is checked earlier and decides the reason.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        Reason reason;
    } cases[] = {
        {"signed by another publisher under the same root", Signed(otherPublisher), Reason::kWrongPublisher},
        {"a signer under a root of the same name but another key", Signed(stranger, {&strangerRoot}), Reason::kUntrusted},
        {"a signer under a root nobody trusts", Signed(underUnknownRoot, {&unknownRoot}), Reason::kUntrusted},
        {"a self-signed signer", Signed(unknownRoot), Reason::kUntrusted},
        {"a flipped byte in the installer", flippedContent, Reason::kBadSignature},
        {"a flipped byte in the signature", flippedSignature, Reason::kBadSignature},
        {"a certificate for mail, not for code", Signed(mailSigner), Reason::kNotCodeSigning},
        {"a certificate without any purpose", Signed(noPurpose), Reason::kNotCodeSigning},
        {"a key that may not sign", Signed(encipherOnly), Reason::kNotCodeSigning},
        {"an expired certificate", Signed(expired), Reason::kExpired},
        {"a certificate authority of the root as signer", Signed(caSigner), Reason::kNotCodeSigning},
        {"a truncated file", truncated, Reason::kTruncated},
        {"bytes after the signed data", trailing, Reason::kDamaged},
        {"a plain unsigned file", plain, Reason::kNotSigned},
        {"an empty file", {}, Reason::kNotSigned},
        {"a signature without the installer inside", detached, Reason::kNoContent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const trust::TrustResult r = trust::VerifyInstaller(c.file.data(), c.file.size(), options);
        EXPECT_EQ(r.reason, c.reason) << trust::ReasonName(r.reason) << ": " << r.text;
        // Holds for the wrong publisher as well, where the signature matched and the content had
        // already been read into memory.
        EXPECT_TRUE(r.content.empty());
        EXPECT_FALSE(r.text.empty());
    }
}

TEST_F(InstallerSignature, TheCheckTimeDecidesValidity)
{
    const std::vector<uint8_t> file = Signed(publisher);
    const time_t now = time(nullptr);
    // The publisher is valid from day -1 to day 365 and the root from day -1 to day 3650. Day 180
    // lies inside both, day 400 is past the publisher only, and days -30 and 4000 are outside
    // both.
    const struct {
        const char* what;
        time_t at;
        Reason reason;
    } cases[] = {
        {"in half a year", now + 180 * kDay, Reason::kVerified},
        {"after the signer's certificate ran out", now + 400 * kDay, Reason::kExpired},
        {"before it was issued", now - 30 * kDay, Reason::kExpired},
        {"after the root ran out", now + 4000 * kDay, Reason::kExpired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.checkTime = c.at;
        EXPECT_EQ(trust::VerifyInstaller(file.data(), file.size(), options).reason, c.reason);
    }
}

TEST_F(InstallerSignature, TheCallersSettingsAreChecked)
{
    const std::vector<uint8_t> file = Signed(publisher);
    // Takes the options by value; each case below copies the working ones and changes a single
    // setting, so the reason can come from that alone.
    auto check = [&](trust::TrustOptions o) { return trust::VerifyInstaller(file.data(), file.size(), o).reason; };

    trust::TrustOptions system = options;
    system.rootStore.clear();
    EXPECT_EQ(check(system), Reason::kUntrusted) << "the system's roots do not know the test root";
    trust::TrustOptions noPublisher = options;
    noPublisher.publisher.clear();
    EXPECT_EQ(check(noPublisher), Reason::kNoPublisher);
    trust::TrustOptions missingStore = options;
    missingStore.rootStore = (dir.path() / "missing.pem").string();
    EXPECT_EQ(check(missingStore), Reason::kNoTrustStore);
    // A folder of roots under their hashed names, as the system's own folder is.
    std::filesystem::create_directory(dir.path() / "roots");
    char hashed[16];
    // OpenSSL looks for a folder's certificates under the subject hash in eight hex digits, a dot
    // and a counter starting at 0. That makes 10 characters and a terminator, within the 16 of the
    // buffer.
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(root.cert.get()));
    test::WritePem((dir.path() / "roots" / hashed).string(), {&root});
    trust::TrustOptions folder = options;
    folder.rootStore = (dir.path() / "roots").string();
    EXPECT_EQ(check(folder), Reason::kVerified);
    trust::TrustOptions small = options;
    // One byte below the file's size; the limit itself is still allowed, so maxBytes equal to the
    // size would pass.
    small.maxBytes = file.size() - 1;
    EXPECT_EQ(check(small), Reason::kTooLarge);
    trust::TrustOptions nearlyTheName = options;
    // A trailing space is enough, as the subject is compared as an exact string.
    nearlyTheName.publisher = "CN=Velmora Software,O=Velmora ";
    EXPECT_EQ(check(nearlyTheName), Reason::kWrongPublisher);
}

TEST_F(InstallerSignature, OnlyVerifiedContentReachesTheDescriptor)
{
    const std::string target = (dir.path() / "installer").string();
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> bad = Signed(publisher);
    // The third byte from the end lies in the signature value, so the file still decodes and fails
    // only at the signature check.
    bad[bad.size() - 3] ^= 0x40;
    EXPECT_FALSE(trust::VerifyInstallerTo(bad.data(), bad.size(), options, fd).ok());
    EXPECT_EQ(test::TempDir::readFile(target), "");

    const std::vector<uint8_t> good = Signed(publisher);
    // Uses the descriptor of the refused attempt. Had that one written anything, the file would
    // now hold more than the installer.
    const trust::TrustResult r = trust::VerifyInstallerTo(good.data(), good.size(), options, fd);
    ::close(fd);
    ASSERT_TRUE(r.ok()) << r.text;
    EXPECT_TRUE(r.content.empty());
    EXPECT_EQ(test::TempDir::readFile(target), kInstaller);

    // Every check passes first, so the failure comes from write itself, which rejects descriptor
    // -1.
    EXPECT_EQ(trust::VerifyInstallerTo(good.data(), good.size(), options, -1).reason, Reason::kWriteFailed);
}

} // namespace
