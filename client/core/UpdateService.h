#pragma once

#include <QCoroTask>
#include <QVariant>

namespace tavel::core {

/// Checks for a newer version of the program. The answer is the update offer
/// {version, notes, date}, or null when there is none.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    virtual QCoro::Task<QVariant> check() = 0;
};

/// Until updates are built: there is never an update.
class NoUpdates : public UpdateService {
public:
    QCoro::Task<QVariant> check() override { co_return QVariant(); }
};

} // namespace tavel::core
