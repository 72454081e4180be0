#include "KeychainSecretStore.h"

#include <QCoroSignal>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecrets, "tavel.secrets")

namespace tavel::core {
namespace {

template <typename Job> QCoro::Task<QKeychain::Error> runJob(Job &job) {
    job.setAutoDelete(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    if (m_unavailable)
        co_return co_await m_fallback.read(key);
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    if (error == QKeychain::NoError)
        co_return job.textData();
    if (error != QKeychain::EntryNotFound) {
        qCWarning(lcSecrets) << "credential store unavailable; secrets are kept for this run only";
        m_unavailable = true;
    }
    co_return co_await m_fallback.read(key);
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
    if (!m_unavailable) {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(value);
        if (co_await runJob(job) == QKeychain::NoError)
            co_return true;
        qCWarning(lcSecrets) << "credential store unavailable; secrets are kept for this run only";
        m_unavailable = true;
    }
    co_return co_await m_fallback.write(key, value);
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
    co_await m_fallback.remove(key);
    if (m_unavailable)
        co_return;
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
}

} // namespace tavel::core
