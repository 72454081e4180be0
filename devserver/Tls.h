#pragma once

#include <filesystem>

namespace devserver {

struct CertificateFiles {
    std::filesystem::path certificate;
    std::filesystem::path privateKey;
};

/// A self-signed leaf certificate (CA:FALSE, serverAuth, for "localhost", 127.0.0.1 and ::1) in
/// `dir` (devserver-cert.pem and devserver-key.pem, the key readable by its owner only from its
/// creation), made on first use and kept afterwards, so a client that was told to trust it keeps
/// trusting it. One made by an earlier version as a certificate authority is replaced. Throws
/// std::runtime_error when OpenSSL or the files fail.
CertificateFiles ensureCertificate(const std::filesystem::path &dir);

} // namespace devserver
