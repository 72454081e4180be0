/*
 * Sets the process's identity from build-time constants, and offers those same constants to the
 * interface as static string getters. applyAppIdentity calls name() and version(), so what Qt
 * reports for the application matches what AppInfo shows.
 */
#include "AppInfo.h"

#include <tavel/BuildSettings.h>

#include <QGuiApplication>
#include <QIcon>

namespace tavel::host {

void applyAppIdentity(QGuiApplication &app) {
    QGuiApplication::setApplicationName(AppInfo::name());
    QGuiApplication::setApplicationDisplayName(AppInfo::name());
    QGuiApplication::setApplicationVersion(AppInfo::version());
    // The organization domain and the desktop file name both take the build's app id.
    QGuiApplication::setOrganizationDomain(QString::fromUtf8(build::appId));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(build::appId));

    // Each file is one size of the same icon, and Qt picks the nearest size for each use.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/32x32.png"));
    icon.addFile(QStringLiteral(":/icons/128x128.png"));
    icon.addFile(QStringLiteral(":/icons/128x128@2x.png"));
    app.setWindowIcon(icon);
}

QString AppInfo::name() {
    return QString::fromUtf8(build::appName);
}

QString AppInfo::version() {
    return QString::fromUtf8(build::version);
}

QString AppInfo::tagline() {
    return QString::fromUtf8(build::tagline);
}

QString AppInfo::ownershipLine() {
    // The two-argument arg() fills %1 with the owner name and %2 with its abbreviation.
    return QStringLiteral("A Product of %1 (%2)")
        .arg(QString::fromUtf8(build::ownerName), QString::fromUtf8(build::ownerAbbreviation));
}

QString AppInfo::creditLine() {
    return QStringLiteral("Designed & Engineered by %1")
        .arg(QString::fromUtf8(build::creditStudio));
}

} // namespace tavel::host
