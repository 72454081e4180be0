// The update manifest and the minisign readers: the manifest's JSON, a public key, a signature
// file and its trusted comment, and verification of bytes against the signature.
//
// Input: the signed file, then "\n--minisig--\n", then a signature file (either part may be
// anything). Signatures are checked against the fuzz run's own test key, made from a fixed seed
// (a test key, never a release key). The check beyond "no crash": whatever verifies must be a
// file and trusted comment that this key really signed. The target signs its seeds itself and
// remembers them; a verification of anything else would be a forgery the reader let through.
// With TAVEL_FUZZ_WRITE_SEEDS=<folder> it writes those seeds there and ends.

#include "FuzzSupport.h"
#include "updates/Minisign.h"
#include "updates/UpdateManifest.h"
#include "updates/Version.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <sodium.h>

#include <array>
#include <set>
#include <string>

namespace {

using namespace tavel::updates;

constexpr QByteArrayView separator = "\n--minisig--\n";

struct TestKey {
    std::array<unsigned char, 8> keyId{'f', 'u', 'z', 'z', 't', 'e', 's', 't'};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    QByteArray setting;
    /// BLAKE2b of (file, 0, trusted comment) for everything this key signed.
    std::set<std::string> signedPairs;

    TestKey() {
        if (sodium_init() < 0)
            std::abort();
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(0x5a); // fixed: the committed seeds carry this key's signatures
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
        const QByteArray line = "Ed" + bytes(keyId) + bytes(publicKey);
        setting = ("untrusted comment: fuzz test key\n" + line.toBase64() + "\n").toBase64();
    }

    template <std::size_t N> static QByteArray bytes(const std::array<unsigned char, N> &a) {
        return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(N));
    }

    static std::string pairOf(const QByteArray &file, const QByteArray &comment) {
        QByteArray both = file;
        both.append('\0').append(comment);
        std::array<unsigned char, 32> hash{};
        crypto_generichash(hash.data(), hash.size(),
                           reinterpret_cast<const unsigned char *>(both.constData()),
                           static_cast<unsigned long long>(both.size()), nullptr, 0);
        return std::string(reinterpret_cast<const char *>(hash.data()), hash.size());
    }

    QByteArray sign(const QByteArray &file, const QByteArray &comment, bool prehashed) {
        QByteArray message = file;
        if (prehashed) {
            message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char *>(message.data()),
                               crypto_generichash_BYTES_MAX,
                               reinterpret_cast<const unsigned char *>(file.constData()),
                               static_cast<unsigned long long>(file.size()), nullptr, 0);
        }
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()), secretKey.data());
        const QByteArray global = bytes(signature) + comment;
        std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
        crypto_sign_detached(globalSignature.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(global.constData()),
                             static_cast<unsigned long long>(global.size()), secretKey.data());
        signedPairs.insert(pairOf(file, comment));
        const QByteArray line = QByteArray(prehashed ? "ED" : "Ed") + bytes(keyId) +
                                bytes(signature);
        return "untrusted comment: signature from the fuzz test key\n" + line.toBase64() +
               "\ntrusted comment: " + comment + "\n" + bytes(globalSignature).toBase64() + "\n";
    }
};

TestKey &key() {
    static TestKey k;
    return k;
}

/// The files the key signs: manifests, an installer's bytes, and the empty file.
struct Seed {
    QByteArray file;
    QByteArray comment;
    bool prehashed;
};

const std::vector<Seed> &seeds() {
    static const std::vector<Seed> list{
        {R"({"version":"1.4.0","notes":"- Faster sync","pub_date":"2026-12-01T00:00:00Z",)"
         R"("platforms":{"windows-x86_64":{"url":"https://updates.example.in/orvin-tavel-1.4.0.msi",)"
         R"("signature":"c2ln","size":614400}}})",
         "timestamp:1767225600\tfile:updater.json", true},
        {R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://x.in/a.msi","signature":"","size":1}}})",
         "timestamp:1767225600\tfile:updater.json", false},
        {"MSI installer bytes for 1.4.0",
         installerComment("orvin-tavel-1.4.0.msi", "1.4.0", "windows-x86_64", 1767225600), true},
        {"older installer",
         installerComment("orvin-tavel-1.2.0.msi", "1.2.0", "windows-x86_64", 1767225600), false},
        {"", "timestamp:0\tfile:\tversion:\tplatform:", true},
    };
    return list;
}

void signSeeds() {
    for (const Seed &s : seeds())
        key().sign(s.file, s.comment, s.prehashed);
}

void writeSeeds(const QString &folder) {
    QDir().mkpath(folder);
    int n = 0;
    for (const Seed &s : seeds()) {
        QFile out(QDir(folder).filePath(QStringLiteral("seed-%1").arg(++n)));
        if (out.open(QIODevice::WriteOnly))
            out.write(s.file + separator.toByteArray() + key().sign(s.file, s.comment, s.prehashed));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    tavel::fuzz::startApplication(argc, argv);
    if (const QByteArray folder = qgetenv("TAVEL_FUZZ_WRITE_SEEDS"); !folder.isEmpty()) {
        writeSeeds(QString::fromLocal8Bit(folder));
        std::exit(0);
    }
    signSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray input = tavel::fuzz::bytes(data, size);
    const qsizetype at = input.indexOf(separator);
    const QByteArray file = at < 0 ? input : input.left(at);
    const QByteArray signature = at < 0 ? QByteArray() : input.mid(at + separator.size());

    // The readers alone, on anything.
    try {
        const Signature read = readSignature(signature);
        TAVEL_FUZZ_CHECK(!read.trustedComment.contains('\n'));
    } catch (const VerificationError &) {
    }
    try {
        readPublicKey(file);
    } catch (const VerificationError &) {
    }

    // The manifest: a readable one keeps its promises.
    Manifest manifest;
    bool readable = false;
    try {
        manifest = readManifest(file, QStringLiteral("windows-x86_64"));
        readable = true;
        TAVEL_FUZZ_CHECK(file.size() <= manifestSizeLimit);
        TAVEL_FUZZ_CHECK(manifest.size >= 1 && manifest.size <= installerSizeCeiling);
        TAVEL_FUZZ_CHECK(!manifest.fileName.isEmpty());
        TAVEL_FUZZ_CHECK(!manifest.signature.isEmpty());
    } catch (const std::runtime_error &) {
    }

    // Verification: only what the test key signed verifies, streamed or in memory, and never
    // past the limit.
    QByteArray comment;
    bool verified = false;
    try {
        comment = verifyBytes(file, signature, key().setting);
        verified = true;
    } catch (const VerificationError &) {
    }
    if (verified)
        TAVEL_FUZZ_CHECK(key().signedPairs.count(TestKey::pairOf(file, comment)) == 1);
    if (verified && !file.isEmpty()) {
        QByteArray copy = file;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        bool refused = false;
        try {
            verify(buffer, signature, key().setting, file.size() - 1);
        } catch (const VerificationError &) {
            refused = true;
        }
        TAVEL_FUZZ_CHECK(refused);
    }

    // The trusted comment's fields, against the manifest when there is one.
    if (const auto fields = commentFields(comment.isEmpty() ? file.left(512) : comment)) {
        for (auto it = fields->cbegin(); it != fields->cend(); ++it)
            TAVEL_FUZZ_CHECK(!it.key().isEmpty() && !it.key().contains('\t'));
    }
    if (readable) {
        bool accepted = true;
        try {
            checkInstallerComment(comment.isEmpty() ? signature.left(512) : comment, manifest,
                                  QStringLiteral("windows-x86_64"), QStringLiteral("1.3.8"));
        } catch (const VerificationError &) {
            accepted = false;
        }
        if (accepted)
            TAVEL_FUZZ_CHECK(isNewerVersion(manifest.version, QStringLiteral("1.3.8")));
    }
    return 0;
}
