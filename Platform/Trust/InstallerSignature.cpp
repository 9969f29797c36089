/*
 * Checks a CMS signed-data file held in memory and releases its content only when every check has
 * passed. Both public entry points go through Verify, which stops at the first failure: caller's
 * options and size, outer DER header, decoding, signature over the content, the signer's chain,
 * its code-signing use, its subject name. The signature check collects the content in a memory
 * BIO, and the copy into the result comes last, so a new check belongs before that copy. The
 * helpers report through TrustResult as well, where kVerified means only that their own step
 * passed.
 */
#include "Platform/Trust/InstallerSignature.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trust {
namespace {

// The free function is part of the type, so the deleter holds no state, and handles with different
// free functions cannot be mixed up.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using StoreCtx = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;

// The two stack deleters differ in ownership. CMS_get1_certs hands out references that must be
// dropped with the stack, while the certificates listed by CMS_get0_signers still belong to the
// CMS structure. Swapping the deleters would leak the first or free the second twice.
void FreeCertificates(STACK_OF(X509) * certs) { sk_X509_pop_free(certs, X509_free); }
void FreeSignerList(STACK_OF(X509) * certs) { sk_X509_free(certs); }
using Certificates = std::unique_ptr<STACK_OF(X509), Deleter<FreeCertificates>>;
using SignerList = std::unique_ptr<STACK_OF(X509), Deleter<FreeSignerList>>;

// Names printed as RFC 2253 with UTF-8 left as it is, so a publisher's name
// compares as the caller wrote it.
constexpr unsigned long kNameFlags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;

// OpenSSL's own words for the last failure, and the queue emptied so the next
// check starts clean.
std::string OpenSslDetail()
{
    std::string detail;
    // ERR_get_error removes the oldest entry and returns 0 on an empty queue, which ends the loop;
    // with nothing queued the detail is empty.
    while (const unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        detail = buffer; // the last is the most specific
    }
    return detail;
}

// Content stays empty here, which is how a failure hands nothing back. Callers may put
// OpenSslDetail() into the text, because arguments are evaluated before the queue is cleared.
TrustResult Fail(Reason reason, std::string text)
{
    ERR_clear_error();
    TrustResult r;
    r.reason = reason;
    r.text = std::move(text);
    return r;
}

// Gives an empty string when printing fails. That cannot pass as the publisher, since Verify
// refuses an empty publisher before any name is compared.
std::string NameOf(const X509_NAME* name)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, kNameFlags) < 0)
        return {};
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, which has no terminator, so the name is copied
    // by length while the BIO still lives.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// The outer DER header: a SEQUENCE and the length it announces. Tells a file that
// is cut off (or has bytes after its end) from one that is no signed data at all,
// before the decoder sees it. Indefinite lengths are left to the decoder.
std::optional<Reason> CheckOuterLength(const uint8_t* p, size_t size)
{
    // The size is tested first, so an empty input is refused without reading a byte.
    if (size < 2 || p[0] != 0x30)
        return Reason::kNotSigned;
    size_t header = 2;
    size_t length = p[1];
    if (p[1] == 0x80)
        return std::nullopt;
    // Long form: the low seven bits count the length octets that follow. For 30 82 01 00, octets
    // is 2, length becomes (1 << 8) | 0 = 256 and header 4, so the file must be exactly 260 bytes.
    if (p[1] > 0x80) {
        const size_t octets = p[1] & 0x7F;
        // One octet fewer than size_t holds, so the shifts below cannot overflow.
        if (octets > sizeof(size_t) - 1)
            return Reason::kNotSigned;
        if (size < 2 + octets)
            return Reason::kTruncated;
        length = 0;
        for (size_t i = 0; i < octets; ++i)
            length = (length << 8) | p[2 + i];
        header += octets;
    }
    // The subtraction cannot wrap, as size is known to cover the header by now; adding header to
    // an announced length could.
    if (length > size - header)
        return Reason::kTruncated;
    if (length < size - header)
        return Reason::kDamaged;
    return std::nullopt;
}

TrustResult LoadRoots(const std::string& rootStore, Store& store)
{
    store.reset(X509_STORE_new());
    if (!store)
        return Fail(Reason::kNoTrustStore, "no memory for the root store");
    int loaded;
    struct stat st {};
    // A folder is only registered here and searched by name hash while the chain is built, so one
    // that lacks the right root passes this step and ends as kUntrusted. A path that does not
    // exist takes the file branch and fails there.
    if (rootStore.empty())
        loaded = X509_STORE_set_default_paths(store.get());
    else if (::stat(rootStore.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        loaded = X509_STORE_load_path(store.get(), rootStore.c_str());
    else
        loaded = X509_STORE_load_file(store.get(), rootStore.c_str());
    if (loaded != 1)
        return Fail(Reason::kNoTrustStore, "the root certificates cannot be loaded from \"" + rootStore + "\": " + OpenSslDetail());
    return TrustResult{Reason::kVerified, {}, {}};
}

// The signer's chain to a trusted root, valid at the check time. No purpose is
// asked of the chain here: the code-signing use is checked on the signer itself.
TrustResult CheckChain(X509* signer, STACK_OF(X509) * untrusted, const TrustOptions& options)
{
    Store store;
    if (TrustResult r = LoadRoots(options.rootStore, store); !r.ok())
        return r;
    // Declared after the store it points to, so it is destroyed first.
    StoreCtx ctx(X509_STORE_CTX_new());
    // The certificates from the file only help to build the chain; none of them becomes a root by
    // being there.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), signer, untrusted) != 1)
        return Fail(Reason::kUntrusted, "the chain cannot be checked: " + OpenSslDetail());
    if (options.checkTime)
        X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), *options.checkTime);
    if (X509_verify_cert(ctx.get()) == 1)
        return TrustResult{Reason::kVerified, {}, {}};
    const int error = X509_STORE_CTX_get_error(ctx.get());
    // Too early and too late share one reason; any other verification error counts as kUntrusted.
    const Reason reason = error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID ? Reason::kExpired
                                                                                                          : Reason::kUntrusted;
    std::string who;
    if (X509* at = X509_STORE_CTX_get_current_cert(ctx.get()))
        who = " (" + NameOf(X509_get_subject_name(at)) + ")";
    const char* what = reason == Reason::kExpired ? "a certificate of the signer's chain is not valid at the check time: "
                                                  : "the signer's certificate is not trusted: ";
    return Fail(reason, what + std::string(X509_verify_cert_error_string(error)) + who);
}

TrustResult CheckCodeSigning(X509* signer)
{
    const uint32_t flags = X509_get_extension_flags(signer);
    // Comes first, because the usage bits mean little when the extensions could not be parsed.
    if (flags & EXFLAG_INVALID)
        return Fail(Reason::kNotCodeSigning, "the signer's certificate has invalid extensions");
    // The flag has to be tested as well: without the extension OpenSSL returns all bits set, and
    // the code-signing bit would seem present.
    if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN))
        return Fail(Reason::kNotCodeSigning, "the signer's certificate is not for code signing");
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE))
        return Fail(Reason::kNotCodeSigning, "the signer's certificate does not allow signatures");
    return TrustResult{Reason::kVerified, {}, {}};
}

TrustResult Verify(const void* data, size_t size, const TrustOptions& options)
{
    // Errors left by the caller's earlier OpenSSL calls would otherwise show up in this check's
    // messages.
    ERR_clear_error();
    if (options.publisher.empty())
        return Fail(Reason::kNoPublisher, "no publisher is named, so no signer can be trusted");
    // The decoder takes a long, so the LONG_MAX bound keeps the cast below from turning negative.
    if (size > options.maxBytes || size > static_cast<size_t>(LONG_MAX))
        return Fail(Reason::kTooLarge, "the file is larger than " + std::to_string(options.maxBytes) + " bytes");
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (const auto outer = CheckOuterLength(bytes, size)) {
        switch (*outer) {
        case Reason::kTruncated:
            return Fail(*outer, "the signed file is cut off");
        case Reason::kDamaged:
            return Fail(*outer, "bytes follow the signed data");
        default:
            return Fail(Reason::kNotSigned, "the file is not signed");
        }
    }
    const unsigned char* in = bytes;
    Cms cms(d2i_CMS_ContentInfo(nullptr, &in, static_cast<long>(size)));
    if (!cms)
        return Fail(Reason::kDamaged, "the signed data cannot be decoded: " + OpenSslDetail());
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return Fail(Reason::kNotSigned, "the file holds no signed data");
    // A detached signature decodes well but has a null content pointer; caught here, it gets its
    // own reason instead of a failed CMS_verify.
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || !*content)
        return Fail(Reason::kNoContent, "the signed data hold no installer");
    // With a single signer, the certificate checked below is surely the one whose signature was
    // verified.
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1)
        return Fail(Reason::kNotSigned, "the signed data must have exactly one signer");

    // The signature over the content first; the signer's certificate is checked
    // below, where each failure has its own reason.
    Bio out(BIO_new(BIO_s_mem()));
    if (!out)
        return Fail(Reason::kBadSignature, "no memory for the content");
    // No certificates or store are passed: the signer's certificate must come from the file, and
    // CheckChain judges it later. CMS_BINARY keeps the content free of text conversion.
    if (CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        // Peeked, not taken, so that OpenSslDetail still finds the entry.
        const unsigned long e = ERR_peek_last_error();
        if (ERR_GET_LIB(e) == ERR_LIB_CMS && ERR_GET_REASON(e) == CMS_R_SIGNER_CERTIFICATE_NOT_FOUND)
            return Fail(Reason::kUntrusted, "the signer's certificate is not in the file");
        return Fail(Reason::kBadSignature, "the signature does not match the content: " + OpenSslDetail());
    }
    // Filled only after a successful CMS_verify, which ties the certificate to its signer.
    SignerList signers(CMS_get0_signers(cms.get()));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return Fail(Reason::kUntrusted, "the signer's certificate is not in the file");
    X509* signer = sk_X509_value(signers.get(), 0);
    Certificates embedded(CMS_get1_certs(cms.get()));

    // The chain comes before the name, since anyone can issue a certificate with the publisher's
    // subject.
    if (TrustResult r = CheckChain(signer, embedded.get(), options); !r.ok())
        return r;
    if (TrustResult r = CheckCodeSigning(signer); !r.ok())
        return r;
    const std::string subject = NameOf(X509_get_subject_name(signer));
    if (subject != options.publisher)
        return Fail(Reason::kWrongPublisher, "signed by \"" + subject + "\", not by the publisher \"" + options.publisher + "\"");

    char* verified = nullptr;
    const long length = BIO_get_mem_data(out.get(), &verified);
    TrustResult r{Reason::kVerified, "signed by \"" + subject + "\"", {}};
    if (length > 0)
        r.content.assign(reinterpret_cast<uint8_t*>(verified), reinterpret_cast<uint8_t*>(verified) + length);
    ERR_clear_error();
    return r;
}

} // namespace

TrustResult VerifyInstaller(const void* data, size_t size, const TrustOptions& options)
{
    return Verify(data, size, options);
}

TrustResult VerifyInstallerTo(const void* data, size_t size, const TrustOptions& options, int fd)
{
    TrustResult r = Verify(data, size, options);
    if (!r.ok())
        return r;
    // Moved out, so a success carries reason and text but no content.
    const std::vector<uint8_t> content = std::move(r.content);
    r.content.clear();
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return sets no errno and could repeat forever, so it ends the loop as EIO.
        if (n <= 0)
            return Fail(Reason::kWriteFailed, std::string("the installer cannot be written: ") + strerror(n < 0 ? errno : EIO));
        // write may take fewer bytes than asked; the next round goes on from there.
        done += static_cast<size_t>(n);
    }
    return r;
}

const char* ReasonName(Reason reason)
{
    // Without a default case the compiler can warn when a new Reason has no name here; "unknown"
    // is left for values outside the enum.
    switch (reason) {
    case Reason::kVerified: return "verified";
    case Reason::kTooLarge: return "too large";
    case Reason::kNotSigned: return "not signed";
    case Reason::kTruncated: return "truncated";
    case Reason::kDamaged: return "damaged";
    case Reason::kNoContent: return "no content";
    case Reason::kBadSignature: return "bad signature";
    case Reason::kUntrusted: return "untrusted";
    case Reason::kExpired: return "expired";
    case Reason::kNotCodeSigning: return "not for code signing";
    case Reason::kWrongPublisher: return "wrong publisher";
    case Reason::kNoPublisher: return "no publisher";
    case Reason::kNoTrustStore: return "no trust store";
    case Reason::kWriteFailed: return "write failed";
    }
    return "unknown";
}

} // namespace trust
