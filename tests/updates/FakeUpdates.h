#pragma once

#include "core/UpdateService.h"

#include <QCoroSignal>
#include <QObject>

#include <stdexcept>

namespace tavel::tests {

/// An update service whose install waits until the test answers it: `progress` reports bytes,
/// `finish` ends the install (a null message for success). Its answer resumes the install through
/// the event loop, so tests finish a waiting install and let events run before it goes.
class FakeUpdates : public QObject, public core::UpdateService {
    Q_OBJECT
public:
    QCoro::Task<QVariant> check() override { co_return offer; }
    QCoro::Task<void> install(core::UpdateProgress report) override {
        ++installs;
        m_report = std::move(report);
        const QString failure = co_await qCoro(this, &FakeUpdates::finished);
        if (failure == u"not an error")
            throw 42; // a failure that is no error object
        if (!failure.isNull())
            throw std::runtime_error(failure.toStdString());
    }

    void progress(qint64 received, std::optional<qint64> total) {
        if (m_report)
            m_report(received, total);
    }
    void finish(const QString &failure) { emit finished(failure); }

    QVariant offer;
    int installs = 0;

signals:
    void finished(const QString &failure);

private:
    core::UpdateProgress m_report;
};

} // namespace tavel::tests
