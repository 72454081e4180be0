#pragma once

// Makes minisign key pairs and signature files with libsodium, so that tests sign their own
// installers.

#include <QByteArray>

#include <sodium.h>

#include <array>

namespace tavel::tests {

class TestSigner {
public:
    TestSigner() {
        if (sodium_init() < 0)
            qFatal("libsodium could not start");
        randombytes_buf(m_keyId.data(), m_keyId.size());
        crypto_sign_keypair(m_public.data(), m_secret.data());
    }

    /// A signer with this one's key id but a key of its own: a forger who copied the id.
    TestSigner withKeyIdOf(const TestSigner &other) const {
        TestSigner forger;
        forger.m_keyId = other.m_keyId;
        return forger;
    }

    /// The two-line public-key file.
    QByteArray publicKeyFile() const {
        QByteArray line("Ed");
        line.append(bytes(m_keyId)).append(bytes(m_public));
        return "untrusted comment: minisign public key\n" + line.toBase64() + "\n";
    }
    /// The key as the program's setting holds it: the file as Base64.
    QByteArray publicKeySetting() const { return publicKeyFile().toBase64(); }

    /// The four-line signature file of `data`; "ED" signs its BLAKE2b-512 hash.
    QByteArray signatureFile(const QByteArray &data, bool prehashed = true,
                             const QByteArray &trustedComment = "timestamp:1767225600\tfile:app.msi",
                             QByteArray algorithm = {}) const {
        QByteArray message = data;
        if (prehashed) {
            message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char *>(message.data()),
                               crypto_generichash_BYTES_MAX,
                               reinterpret_cast<const unsigned char *>(data.constData()),
                               static_cast<unsigned long long>(data.size()), nullptr, 0);
        }
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()), m_secret.data());
        QByteArray global = bytes(signature) + trustedComment;
        std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
        crypto_sign_detached(globalSignature.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(global.constData()),
                             static_cast<unsigned long long>(global.size()), m_secret.data());
        if (algorithm.isEmpty())
            algorithm = prehashed ? "ED" : "Ed";
        const QByteArray line = algorithm + bytes(m_keyId) + bytes(signature);
        return "untrusted comment: signature from the test key\n" + line.toBase64() +
               "\ntrusted comment: " + trustedComment + "\n" +
               bytes(globalSignature).toBase64() + "\n";
    }

    /// The signature as a manifest carries it: the file as Base64.
    QByteArray manifestSignature(const QByteArray &data, bool prehashed = true,
                                 const QByteArray &trustedComment =
                                     "timestamp:1767225600\tfile:app.msi") const {
        return signatureFile(data, prehashed, trustedComment).toBase64();
    }

    /// The minisign secret-key file without a password, as `minisign -G -W` writes it.
    QByteArray secretKeyFile() const {
        QByteArray checked = "Ed" + bytes(m_keyId) + bytes(m_secret);
        std::array<unsigned char, 32> checksum{};
        crypto_generichash(checksum.data(), checksum.size(),
                           reinterpret_cast<const unsigned char *>(checked.constData()),
                           static_cast<unsigned long long>(checked.size()), nullptr, 0);
        QByteArray line = "Ed" + QByteArray(2, '\0') + "B2" + QByteArray(32 + 8 + 8, '\0');
        line += bytes(m_keyId) + bytes(m_secret) + bytes(checksum);
        return "untrusted comment: minisign encrypted secret key\n" + line.toBase64() + "\n";
    }

private:
    template <std::size_t N> static QByteArray bytes(const std::array<unsigned char, N> &a) {
        return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(N));
    }

    std::array<unsigned char, 8> m_keyId{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> m_public{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> m_secret{};
};

} // namespace tavel::tests
