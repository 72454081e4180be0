#include "UpdateSigning.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devserver {
namespace {

std::string toBase64(const unsigned char *data, std::size_t size) {
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string fromBase64(const std::string &text) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size(),
                          text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    bytes.resize(length);
    return bytes;
}

// The layout of a minisign secret key's Base64 line.
constexpr std::size_t algorithmAt = 0, kdfAt = 2, checksumAlgorithmAt = 4, keyIdAt = 54,
                      secretAt = 62, checksumAt = 126, keyBytes = 158;

} // namespace

SigningKey readSigningKey(const std::filesystem::path &file) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    std::ifstream in(file);
    std::string comment, line;
    if (!in || !std::getline(in, comment) || !std::getline(in, line))
        throw std::runtime_error("the update signing key " + file.string() +
                                 " cannot be read");
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    const std::string bytes = fromBase64(line);
    if (bytes.size() != keyBytes || bytes.compare(algorithmAt, 2, "Ed") != 0 ||
        bytes.compare(checksumAlgorithmAt, 2, "B2") != 0)
        throw std::runtime_error("the update signing key " + file.string() +
                                 " is not a minisign secret key");
    if (bytes[kdfAt] != 0 || bytes[kdfAt + 1] != 0)
        throw std::runtime_error("the update signing key " + file.string() +
                                 " is protected by a password; make one without (minisign -G -W)");
    SigningKey key;
    std::memcpy(key.keyId.data(), bytes.data() + keyIdAt, key.keyId.size());
    std::memcpy(key.secret.data(), bytes.data() + secretAt, key.secret.size());

    std::string checked = bytes.substr(algorithmAt, 2) + bytes.substr(keyIdAt, 8 + 64);
    unsigned char checksum[32];
    crypto_generichash(checksum, sizeof checksum,
                       reinterpret_cast<const unsigned char *>(checked.data()), checked.size(),
                       nullptr, 0);
    if (sodium_memcmp(checksum, bytes.data() + checksumAt, sizeof checksum) != 0)
        throw std::runtime_error("the update signing key " + file.string() +
                                 " fails its checksum");
    return key;
}

std::string signMinisign(const std::string &data, const std::string &trustedComment,
                         const SigningKey &key) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(data.data()),
                       data.size(), nullptr, 0);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, hash, sizeof hash, key.secret.data());

    std::string global(reinterpret_cast<const char *>(signature), sizeof signature);
    global += trustedComment;
    unsigned char globalSignature[crypto_sign_BYTES];
    crypto_sign_detached(globalSignature, nullptr,
                         reinterpret_cast<const unsigned char *>(global.data()), global.size(),
                         key.secret.data());

    std::string line = "ED";
    line.append(reinterpret_cast<const char *>(key.keyId.data()), key.keyId.size());
    line.append(reinterpret_cast<const char *>(signature), sizeof signature);
    std::ostringstream out;
    out << "untrusted comment: signature from the local back end\n"
        << toBase64(reinterpret_cast<const unsigned char *>(line.data()), line.size()) << "\n"
        << "trusted comment: " << trustedComment << "\n"
        << toBase64(globalSignature, sizeof globalSignature) << "\n";
    return out.str();
}

} // namespace devserver
