#pragma once

// Minisign signatures made by the local back end, so that an update manifest written by hand is
// served with the signature the program requires of it.

#include <array>
#include <filesystem>
#include <string>

namespace devserver {

/// A minisign secret key: its id and the Ed25519 secret key.
struct SigningKey {
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> secret{};
};

/// Reads a minisign secret-key file that is not password-protected (`minisign -G -W`): a comment
/// line, then Base64 of "Ed", the key-derivation algorithm (none), "B2", salt, limits, key id,
/// secret key and a BLAKE2b-256 checksum of "Ed" + id + key. Throws std::runtime_error naming
/// what is wrong (unreadable, protected by a password, checksum mismatch).
SigningKey readSigningKey(const std::filesystem::path &file);

/// The four-line minisign signature file ("ED": the BLAKE2b-512 hash of `data` signed) with the
/// given trusted comment.
std::string signMinisign(const std::string &data, const std::string &trustedComment,
                         const SigningKey &key);

} // namespace devserver
