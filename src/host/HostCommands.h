#pragma once

#include "LinkOpener.h"

#include <QObject>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

namespace tavel::host {

class HandOver;

/// What the host offers the interface: the `close_splashscreen` command and the link opener.
/// Handed to the main scene as its required `host` property.
class HostCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the host")
    Q_PROPERTY(tavel::host::LinkOpener *links READ links CONSTANT)
public:
    HostCommands(HandOver &handOver, LinkOpener &links, QObject *parent = nullptr);
    ~HostCommands() override;

    LinkOpener *links() const { return &m_links; }

    /// Hands over from the splash to the main window unless that already happened. Returns at
    /// once: the hand-over and its pause run on a worker thread.
    Q_INVOKABLE void closeSplashscreen();

private:
    HandOver &m_handOver;
    LinkOpener &m_links;
    QThreadPool m_pool;
};

} // namespace tavel::host
