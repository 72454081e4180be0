#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QGuiApplication;

namespace tavel::host {

/// Gives the process its name, identifier, version and window icon. Called once, right after the
/// application object exists and before any window is created.
void applyAppIdentity(QGuiApplication &app);

/// The program's identity and the names it carries, as fixed when it was built.
class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString tagline READ tagline CONSTANT)
    Q_PROPERTY(QString ownershipLine READ ownershipLine CONSTANT)
    Q_PROPERTY(QString creditLine READ creditLine CONSTANT)
public:
    using QObject::QObject;

    static QString name();
    static QString version();
    static QString tagline();
    /// "A Product of <company> (<abbreviation>)"
    static QString ownershipLine();
    /// "Designed & Engineered by <studio>"
    static QString creditLine();
};

} // namespace tavel::host
