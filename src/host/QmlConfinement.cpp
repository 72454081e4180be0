#include "QmlConfinement.h"

#include "ScopedNetworkAccessManager.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

Q_LOGGING_CATEGORY(lcConfine, "tavel.host.qml")

namespace tavel::host {
namespace {

class InterfaceNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override {
        return new ScopedNetworkAccessManager(UrlScope::Interface, parent);
    }
};

QString qtModulesDir() {
    return QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::QmlImportsPath)) + u'/';
}

} // namespace

const QUrl ResourceOnlyInterceptor::refused(QStringLiteral("qrc:/tavel/refused"));

ResourceOnlyInterceptor::ResourceOnlyInterceptor()
    : m_qtModules(qtModulesDir()) {}

bool ResourceOnlyInterceptor::allows(const QUrl &url, DataType type) const {
    const QString scheme = url.scheme();
    if (scheme == u"qrc")
        return true;
    switch (type) {
    case QmlFile:
    case JavaScriptFile:
    case QmldirFile:
        // Qt's own modules (QtQuick, Controls) as installed with the program.
        return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()).startsWith(m_qtModules);
    case UrlString:
        return scheme == u"data" || scheme == u"image" ||
               (scheme == u"https" && isAllowed(UrlScope::Interface, url));
    }
    return false;
}

QUrl ResourceOnlyInterceptor::intercept(const QUrl &url, DataType type) {
    if (allows(url, type))
        return url;
    qCWarning(lcConfine) << "refused to load" << url.scheme() << "content of type" << type;
    return refused;
}

void confineEngine(QQmlEngine &engine) {
    engine.setImportPathList(
        {QStringLiteral("qrc:/qt/qml"), QLibraryInfo::path(QLibraryInfo::QmlImportsPath)});
    // The engine uses both for its whole life but owns neither; they go when it goes.
    auto *factory = new InterfaceNetworkFactory;
    auto *interceptor = new ResourceOnlyInterceptor;
    engine.setNetworkAccessManagerFactory(factory);
    engine.addUrlInterceptor(interceptor);
    QObject::connect(&engine, &QObject::destroyed, [factory, interceptor] {
        delete factory;
        delete interceptor;
    });
}

} // namespace tavel::host
