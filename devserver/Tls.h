#pragma once

#include <filesystem>

namespace devserver {

struct CertificateFiles {
    std::filesystem::path certificate;
    std::filesystem::path privateKey;
};

/// A self-signed certificate for "localhost" and 127.0.0.1 in `dir` (devserver-cert.pem and
/// devserver-key.pem), made on first use and kept afterwards, so a client that was told to trust
/// it keeps trusting it. Throws std::runtime_error when OpenSSL or the files fail.
CertificateFiles ensureCertificate(const std::filesystem::path &dir);

} // namespace devserver
