#pragma once

#include <QObject>

namespace tavel::offline {

/// The operating system's "is there a network" flag and its online/offline events.
class NetworkFlag : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isUp() const = 0;
    /// True when a "down" report cannot be trusted on its own (Linux backends report it from
    /// routes and links, which in containers and VMs need not match reality): Connectivity then
    /// asks the back end itself and believes a successful answer.
    virtual bool isHint() const = 0;

signals:
    /// Emitted only when the flag changes.
    void changed(bool up);
};

/// The flag from QNetworkInformation. Loads the platform's default backend (Windows: Network
/// List Manager; Linux: NetworkManager, then GLib's network monitor as a hint only). Without any
/// backend it reports "up" for good.
class SystemNetworkFlag : public NetworkFlag {
    Q_OBJECT
public:
    explicit SystemNetworkFlag(QObject *parent = nullptr);

    bool isUp() const override { return m_up; }
    bool isHint() const override { return m_hint; }
    /// The backend in use; empty when none could be loaded.
    const QString &backendName() const { return m_backend; }

private:
    bool m_up = true;
    bool m_hint = false;
    QString m_backend;
};

/// A flag set by hand: for tests and tools.
class ManualNetworkFlag : public NetworkFlag {
    Q_OBJECT
public:
    explicit ManualNetworkFlag(bool up = true, bool hint = false, QObject *parent = nullptr);

    bool isUp() const override { return m_up; }
    bool isHint() const override { return m_hint; }
    void setUp(bool up);

private:
    bool m_up;
    bool m_hint;
};

} // namespace tavel::offline
