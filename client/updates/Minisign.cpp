/*
 * Verifies a downloaded update against a minisign signature using libsodium's Ed25519 functions.
 * `verify` reads the configured key and the signature file, each given as text or as Base64 of
 * that text, and requires the same key id in both. It then checks the file's signature, made over
 * the content ("Ed") or over its BLAKE2b-512 hash ("ED"). Last it checks the global signature,
 * which ties the trusted comment to the file's signature. Every failure throws a VerificationError
 * worded for the user; success returns the trusted comment, which `commentFields` splits into
 * fields.
 */
#include "Minisign.h"

#include <QBuffer>
#include <QIODevice>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace tavel::updates {
namespace {

// A decoded key line holds two algorithm bytes, an eight-byte key id, then the 32-byte Ed25519
// public key; a signature line has a 64-byte signature in that last place.
constexpr qsizetype keyLineBytes = 2 + 8 + 32;
constexpr qsizetype signatureLineBytes = 2 + 8 + 64;
constexpr QByteArrayView untrustedPrefix = "untrusted comment:";
constexpr QByteArrayView trustedPrefix = "trusted comment: ";

[[noreturn]] void refuse(const char *message) {
    throw VerificationError(message);
}

// With the abort flag, a character outside the Base64 alphabet makes decoding fail instead of
// being skipped, so a damaged line is refused rather than read short.
std::optional<QByteArray> strictBase64(const QByteArray &text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

/// The lines of a minisign file given as its text or as Base64 of its text; empty lines and
/// carriage returns dropped.
QList<QByteArray> fileLines(const QByteArray &given) {
    QByteArray text = given.trimmed();
    // Text that does not open with the untrusted comment is taken as Base64; a failed decode
    // yields no lines, which every caller rejects by its line count.
    if (!text.startsWith(untrustedPrefix)) {
        const auto decoded = strictBase64(text);
        if (!decoded)
            return {};
        text = *decoded;
    }
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

template <std::size_t N> void copyInto(std::array<unsigned char, N> &to, const QByteArray &from,
                                       qsizetype offset) {
    std::memcpy(to.data(), from.constData() + offset, N);
}

// sodium_init returns 1 when libsodium is already initialised and only a negative value on
// failure, so each verification may call it again.
void ensureSodium() {
    if (sodium_init() < 0)
        refuse("The update cannot be verified on this computer.");
}

} // namespace

PublicKey readPublicKey(const QByteArray &setting) {
    if (setting.trimmed().isEmpty())
        refuse("The update cannot be verified: no update key is configured.");
    const QList<QByteArray> lines = fileLines(setting);
    if (lines.size() != 2 || !lines[0].startsWith(untrustedPrefix))
        refuse("The update cannot be verified: the configured update key is not readable.");
    const auto key = strictBase64(lines[1]);
    // The key line must decode to exactly 42 bytes beginning with "Ed"; offsets 2 and 10 then hold
    // the key id and the key.
    if (!key || key->size() != keyLineBytes || !key->startsWith("Ed"))
        refuse("The update cannot be verified: the configured update key is not readable.");
    PublicKey result;
    copyInto(result.keyId, *key, 2);
    copyInto(result.key, *key, 10);
    return result;
}

Signature readSignature(const QByteArray &text) {
    const QList<QByteArray> lines = fileLines(text);
    if (lines.size() != 4 || !lines[0].startsWith(untrustedPrefix) ||
        !lines[2].startsWith(trustedPrefix))
        refuse("The update's signature could not be read.");
    const auto line = strictBase64(lines[1]);
    const auto global = strictBase64(lines[3]);
    if (!line || line->size() != signatureLineBytes || !global ||
        global->size() != crypto_sign_BYTES)
        refuse("The update's signature could not be read.");
    Signature result;
    if (line->startsWith("ED"))
        result.prehashed = true;
    else if (!line->startsWith("Ed"))
        refuse("The update's signature uses an unknown algorithm.");
    copyInto(result.keyId, *line, 2);
    copyInto(result.signature, *line, 10);
    result.trustedComment = lines[2].mid(trustedPrefix.size());
    copyInto(result.globalSignature, *global, 0);
    return result;
}

QByteArray verify(QIODevice &file, const QByteArray &signatureText,
                  const QByteArray &publicKeySetting, qint64 maxBytes) {
    ensureSodium();
    const PublicKey key = readPublicKey(publicKeySetting);
    const Signature signature = readSignature(signatureText);
    if (signature.keyId != key.keyId)
        refuse("The update was signed with a different key than this program trusts.");

    if (!file.seek(0))
        refuse("The downloaded update could not be read.");
    int verified = -1;
    if (signature.prehashed) {
        crypto_generichash_state state;
        // The unkeyed 64-byte BLAKE2b hash is what a prehashed signature signs. The size is
        // checked per chunk, so a file over maxBytes is refused before it is hashed to its end.
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const qint64 got = file.read(chunk.data(), chunk.size());
            if (got < 0)
                refuse("The downloaded update could not be read.");
            if (got == 0)
                break;
            total += got;
            if (total > maxBytes)
                refuse("The downloaded update is larger than allowed.");
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(chunk.data()),
                                      static_cast<unsigned long long>(got));
        }
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&state, hash, sizeof hash);
        verified = crypto_sign_verify_detached(signature.signature.data(), hash, sizeof hash,
                                               key.key.data());
    } else {
        // One byte past the limit tells a file that is too long without holding all of it.
        const qint64 limit = std::min(maxBytes, legacySignatureLimit);
        const QByteArray whole = file.read(limit + 1);
        if (whole.size() > limit)
            refuse(limit < maxBytes ? "The update is too large for its kind of signature (\"Ed\")."
                                    : "The downloaded update is larger than allowed.");
        verified = crypto_sign_verify_detached(
            signature.signature.data(), reinterpret_cast<const unsigned char *>(whole.constData()),
            static_cast<unsigned long long>(whole.size()), key.key.data());
    }
    if (verified != 0)
        refuse("The update's signature does not match the downloaded file.");

    // The global signature covers the 64 signature bytes followed by the trusted comment, so an
    // altered comment fails here even when the file's own signature matched.
    QByteArray global(reinterpret_cast<const char *>(signature.signature.data()),
                      qsizetype(signature.signature.size()));
    global.append(signature.trustedComment);
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char *>(global.constData()),
                                    static_cast<unsigned long long>(global.size()),
                                    key.key.data()) != 0)
        refuse("The update's trusted comment does not match its signature.");
    return signature.trustedComment;
}

QByteArray verifyBytes(const QByteArray &data, const QByteArray &signatureText,
                       const QByteArray &publicKeySetting) {
    // QBuffer needs a non-const array, hence the copy. Because maxBytes is the data's own size,
    // only the legacy cap can refuse it for size.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return verify(buffer, signatureText, publicKeySetting, data.size());
}

std::optional<QHash<QByteArray, QByteArray>> commentFields(const QByteArray &trustedComment) {
    QHash<QByteArray, QByteArray> fields;
    // Parts are tab-separated and split at their first colon, so values may hold colons:
    // "file:a.zip\tsig:x:y" gives file=a.zip and sig=x:y. A part without a name, an empty comment
    // or a repeated name rejects the whole comment.
    for (const QByteArray &part : trustedComment.split('\t')) {
        const qsizetype colon = part.indexOf(':');
        if (colon <= 0)
            return std::nullopt;
        const QByteArray name = part.left(colon);
        if (fields.contains(name))
            return std::nullopt;
        fields.insert(name, part.mid(colon + 1));
    }
    return fields;
}

} // namespace tavel::updates
