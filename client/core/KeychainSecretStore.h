#pragma once

#include "MemorySecretStore.h"

namespace tavel::core {

/// Secrets in the operating system's credential store (Windows Credential Manager, the Secret
/// Service on Linux, the macOS Keychain). Where no credential store answers, values are kept in
/// memory for this run only and a warning (never the value) is logged; nothing is ever written
/// to a file in clear text.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
    MemorySecretStore m_fallback;
    bool m_unavailable = false;
};

} // namespace tavel::core
