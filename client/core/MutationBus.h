#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>

namespace tavel::core {

/// The data-changed signal: screens that moved stock or money say so ("sale", "return",
/// "purchase"); screens that show totals listen and reload. Listeners are called synchronously,
/// in the order they were added.
class MutationBus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the session")
public:
    using Listener = std::function<void(const QString &kind)>;
    using Removal = std::function<void()>;

    using QObject::QObject;

    /// Adds a listener; calling the returned function removes it again (later calls do nothing).
    Removal onMutation(Listener listener);
    Q_INVOKABLE void emitMutation(const QString &kind);

signals:
    /// The same news for views.
    void mutated(const QString &kind);

private:
    std::map<quint64, Listener> m_listeners; // ordered by when they were added
    quint64 m_nextId = 0;
};

} // namespace tavel::core
