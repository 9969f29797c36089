#pragma once
// Keys, certificates and signed files made at test time with OpenSSL: a root, an
// intermediate, signers of every kind the signature check must tell apart.
#include <cstdint>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>
#include <vector>

namespace test {

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

struct Identity {
    Key key;
    Cert cert;
};

constexpr long kDay = 24 * 60 * 60;

struct CertSpec {
    std::string commonName{};
    std::string organization = "Velmora";
    bool ca = false;
    std::string extendedKeyUsage = "codeSigning";   // empty: no extension
    std::string keyUsage{};                         // empty: the usual one for a CA or a signer
    long validFrom = -kDay;                         // seconds from now
    long validUntil = 365 * kDay;
};

// A new P-256 key and its certificate, signed by `issuer` (self-signed when null).
Identity MakeIdentity(const CertSpec& spec, const Identity* issuer = nullptr);

// The subject in the form the check compares: "CN=...,O=Velmora".
std::string SubjectOf(const Identity& id);

// `content` as CMS signed data in DER, signed by `signer` with `chain` inside.
std::vector<uint8_t> SignContent(const std::string& content, const Identity& signer,
                                 const std::vector<const Identity*>& chain = {}, bool detached = false);

// A PEM file of these certificates.
void WritePem(const std::string& path, const std::vector<const Identity*>& certs);

} // namespace test
