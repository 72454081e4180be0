#pragma once

#include "IntegrationRecord.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

namespace tavel::core {
class Session;
}

namespace tavel::admin {

/// What the integrations screen asks of the back end. The session keeps one (see of()); a test
/// keeps a fake in its session instead. Failures are raised (ApiError).
class IntegrationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Every integration of the shop, in the order received; a missing list is empty.
    virtual QCoro::Task<QList<IntegrationRecord>> list() = 0;
    virtual QCoro::Task<IssuedKey> create(QString name, QString source) = 0;
    /// The new key; the old one stops working at once.
    virtual QCoro::Task<IssuedKey> rotateKey(QString id) = 0;
    virtual QCoro::Task<> pause(QString id) = 0;
    virtual QCoro::Task<> resume(QString id) = 0;
    virtual QCoro::Task<> revoke(QString id) = 0;

    static IntegrationService *of(core::Session *session);
};

} // namespace tavel::admin
