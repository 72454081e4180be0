#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace tavel::updates {

/// Why a download is refused; what() is the user's message.
class VerificationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An Ed25519 public key in the minisign form: the key id and the key.
struct PublicKey {
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 32> key{};
};

/// A minisign signature: "Ed" signs the file itself, "ED" its BLAKE2b-512 hash. The global
/// signature covers the file's signature followed by the trusted comment.
struct Signature {
    bool prehashed = false;
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> signature{};
    QByteArray trustedComment;
    std::array<unsigned char, 64> globalSignature{};
};

/// Reads the configured key: the public-key file (a comment line, then the key line), as Base64
/// text of the file or as the file's text. Throws VerificationError when it is empty or unreadable.
PublicKey readPublicKey(const QByteArray &setting);

/// Reads a signature file (four lines), as Base64 text of the file or as the file's text.
Signature readSignature(const QByteArray &text);

/// Legacy "Ed" signatures sign the file itself, so verifying one holds the whole file in memory:
/// they are accepted only for files up to this size ("ED" files are read in pieces).
inline constexpr qint64 legacySignatureLimit = 16 * 1024 * 1024;

/// Verifies the whole of `file` (read from its start) against the signature and the key. Returns
/// the trusted comment; throws VerificationError on any mismatch, and never skips a step. A file
/// longer than `maxBytes` is refused without being read past the limit.
QByteArray verify(QIODevice &file, const QByteArray &signatureText,
                  const QByteArray &publicKeySetting, qint64 maxBytes);

/// The same for bytes in memory.
QByteArray verifyBytes(const QByteArray &data, const QByteArray &signatureText,
                       const QByteArray &publicKeySetting);

/// The fields of a trusted comment: tab-separated "name:value" pairs, as minisign writes them
/// ("timestamp:1767225600\tfile:orvin-tavel-1.4.0.msi"). A part without a colon, a name given
/// twice or an empty name makes the whole comment unreadable: nothing is returned.
std::optional<QHash<QByteArray, QByteArray>> commentFields(const QByteArray &trustedComment);

} // namespace tavel::updates
