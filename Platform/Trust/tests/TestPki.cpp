/*
 * Makes P-256 keys, certificates and CMS signed files with OpenSSL for tests. An identity pairs a
 * key with its certificate and can issue further ones, so an issuer must be made before those it
 * signs. Identities then go into signed files or into a PEM file that serves as root store. The
 * serial counter is the only state kept between calls.
 */
#include "Platform/Trust/tests/TestPki.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace test {
namespace {

// The value uses OpenSSL's configuration syntax, as in "critical,CA:TRUE". A failed ASSERT leaves
// only this function, so the caller carries on without the extension.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    ASSERT_NE(ext, nullptr) << value;
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

Identity MakeIdentity(const CertSpec& spec, const Identity* issuer)
{
    // Raised before use, so the first certificate gets serial 2 and no two in a run share one.
    static long serial = 1;
    Identity id;
    id.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    id.cert.reset(X509_new());
    X509* cert = id.cert.get();
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), spec.validFrom);
    X509_gmtime_adj(X509_getm_notAfter(cert), spec.validUntil);
    X509_NAME* name = X509_get_subject_name(cert);
    // O goes in before CN because RFC 2253 prints the parts in reverse, giving "CN=...,O=...".
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(spec.organization.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0);
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    X509_set_pubkey(cert, id.key.get());
    AddExtension(cert, issuerCert, NID_basic_constraints, spec.ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    const std::string keyUsage = !spec.keyUsage.empty() ? spec.keyUsage : spec.ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature";
    AddExtension(cert, issuerCert, NID_key_usage, keyUsage);
    if (!spec.ca && !spec.extendedKeyUsage.empty())
        AddExtension(cert, issuerCert, NID_ext_key_usage, spec.extendedKeyUsage);
    // Hashes the public key, which must therefore be set by now.
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // Comes last, since the signature covers all fields set above.
    X509_sign(cert, issuer ? issuer->key.get() : id.key.get(), EVP_sha256());
    return id;
}

std::string SubjectOf(const Identity& id)
{
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, X509_get_subject_name(id.cert.get()), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

std::vector<uint8_t> SignContent(const std::string& content, const Identity& signer, const std::vector<const Identity*>& chain,
                                 bool detached)
{
    STACK_OF(X509)* certs = sk_X509_new_null();
    // The push takes no reference, so the stack alone is freed below and the identities keep their
    // certificates.
    for (const Identity* c : chain)
        sk_X509_push(certs, c->cert.get());
    BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    CMS_ContentInfo* cms = CMS_sign(signer.cert.get(), signer.key.get(), certs, in, CMS_BINARY | (detached ? CMS_DETACHED : 0));
    EXPECT_NE(cms, nullptr);
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer, hence OPENSSL_free. A negative length gives an
    // empty vector.
    const int length = i2d_CMS_ContentInfo(cms, &der);
    std::vector<uint8_t> out(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    sk_X509_free(certs);
    return out;
}

void WritePem(const std::string& path, const std::vector<const Identity*>& certs)
{
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const Identity* c : certs)
        PEM_write_X509(f, c->cert.get());
    std::fclose(f);
}

} // namespace test
