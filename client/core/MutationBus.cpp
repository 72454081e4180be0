#include "MutationBus.h"

#include <QPointer>

namespace tavel::core {

MutationBus::Removal MutationBus::onMutation(Listener listener) {
    const quint64 id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return [bus = QPointer<MutationBus>(this), id] {
        if (bus)
            bus->m_listeners.erase(id);
    };
}

void MutationBus::emitMutation(const QString &kind) {
    // A listener may remove itself or others while being called; walk a snapshot.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        if (m_listeners.contains(id))
            listener(kind);
    emit mutated(kind);
}

} // namespace tavel::core
