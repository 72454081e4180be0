#include "devserver/Tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#include <memory>
#include <stdexcept>

namespace devserver {

namespace {

template <class T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

void addExtension(X509 *cert, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

/// Opens a new file for writing; a private key's file is readable by its owner only from the
/// moment it exists (made with mode 0600, never widened by the umask and narrowed afterwards).
std::FILE *createFile(const std::filesystem::path &path, bool privateKey) {
    std::filesystem::remove(path);
#ifdef _WIN32
    // The data folder lies in the user's profile, which only the user can read.
    (void)privateKey;
    return std::fopen(path.string().c_str(), "wbx");
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          privateKey ? 0600 : 0644);
    if (fd < 0)
        return nullptr;
    std::FILE *f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
#endif
}

void writePem(const std::filesystem::path &path, bool privateKey, EVP_PKEY *key, X509 *cert) {
    std::FILE *f = createFile(path, privateKey);
    check(f != nullptr, "cannot write the certificate files");
    const int ok = privateKey ? PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr)
                              : PEM_write_X509(f, cert);
    std::fclose(f);
    check(ok == 1, "PEM output");
}

/// A certificate made by an earlier version was its own authority (CA:TRUE, no name
/// constraints): whoever held its key could sign for any name a client trusting it would accept.
bool isUsableLeaf(const std::filesystem::path &path) {
    std::FILE *f = std::fopen(path.string().c_str(), "rb");
    if (!f)
        return false;
    CertPtr cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return cert && X509_check_ca(cert.get()) == 0;
}

} // namespace

CertificateFiles ensureCertificate(const std::filesystem::path &dir) {
    CertificateFiles files{dir / "devserver-cert.pem", dir / "devserver-key.pem"};
    if (std::filesystem::exists(files.certificate) && std::filesystem::exists(files.privateKey) &&
        isUsableLeaf(files.certificate))
        return files;
    std::filesystem::create_directories(dir);

    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Orvin Tavel devserver"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // A self-signed leaf: a client trusts this one file, and it can vouch for nothing but this
    // server (CA:FALSE, serverAuth only, the loopback names).
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    writePem(files.privateKey, true, key.get(), nullptr);
    writePem(files.certificate, false, nullptr, cert.get());
    return files;
}

} // namespace devserver
