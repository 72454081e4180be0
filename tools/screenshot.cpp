// Renders a window of the program offscreen to PNG.
//
//   tavel-screenshot --window splash|main [--at MS] [--main-scene URL] --out FILE.png
//   tavel-screenshot --logo SIZE --out FILE.png      (the logo mark, still)
//
// For the main window: --route PATH opens that screen, --signed-in fills the session with a
// sample user, pending records, a last sync and an update offer, --screen NAME=URL draws a screen
// from another source (a missing one shows the section error), --api URL talks to another back
// end (the local one: http://localhost:8787) and --sign-in EMAIL:PASSWORD signs in there first, so
// screens show that back end's data. --click NAME (repeatable) clicks the item with that
// objectName once the window is up, in order and 800 ms apart, before the picture is taken (a tab,
// a button that opens a dialog); --click NAME=TEXT clicks a field and then types TEXT into it.
// --scroll-to NAME then scrolls the screen so that the item with that objectName is at the top
// (a part of a long screen below the window's height).
//
// --main-scene URL creates the main window from another scene: one that cannot be created (say
// qrc:/no-such-scene.qml) shows the start-up error page in its place.
//
// Run with QT_QPA_PLATFORM=offscreen. The program's windows are created exactly as at start-up;
// the picture is taken `--at` milliseconds later (the main window is shown by then when MS is
// past the hand-over).

#include "AppModules.h"

#include "core/ApiClient.h"
#include "core/MemorySecretStore.h"
#include "core/Session.h"
#include "host/AppInfo.h"
#include "host/QmlConfinement.h"
#include "host/Shell.h"
#include "offline/OfflineServices.h"
#include "ui/ToastCenter.h"
#include "updates/UpdateManifest.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

int fail(const QString &message) {
    std::fprintf(stderr, "tavel-screenshot: %s\n", qPrintable(message));
    return 1;
}

bool save(QQuickWindow *window, const QString &path) {
    return window && window->grabWindow().save(path);
}

/// The first visible item named `name` under `item` (dialogs included: they live in the overlay).
QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

/// Presses and releases the left button at the middle of the item named `name`.
bool click(QQuickWindow *window, const QString &name) {
    QQuickItem *item = window ? findItem(window->contentItem(), name) : nullptr;
    if (!item)
        return false;
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    return true;
}

/// Scrolls the nearest flickable holding the item named `name` so that the item's top shows.
bool scrollTo(QQuickWindow *window, const QString &name) {
    QQuickItem *item = window ? findItem(window->contentItem(), name) : nullptr;
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content || !p->property("contentY").isValid())
            continue;
        const qreal max = std::max(0.0, p->property("contentHeight").toReal() - p->height());
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y() - 16;
        p->setProperty("contentY", std::clamp(y, 0.0, max));
        return true;
    }
    return false;
}

/// Types `text` into whatever has the keyboard focus, one key at a time; a line feed presses
/// Enter, a backspace character Backspace and a delete character (U+007F) Delete.
void type(QQuickWindow *window, const QString &text) {
    for (const QChar c : text) {
        const Qt::Key key = c == u'\n'     ? Qt::Key_Return
                            : c == u'\b'   ? Qt::Key_Backspace
                            : c == u'\x7f' ? Qt::Key_Delete
                                            : Qt::Key_unknown;
        for (const QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(kind, key, Qt::NoModifier, key == Qt::Key_unknown ? QString(c) : QString());
            QCoreApplication::sendEvent(window, &event);
        }
    }
}

/// A sample update offer whose install stops in one phase, so that the update dialog can be
/// drawn in each: "downloading" (a third of 10 MB), "installing" (all of it) or "error".
class DemoUpdates : public tavel::core::UpdateService {
public:
    explicit DemoUpdates(QString phase)
        : m_phase(std::move(phase)) {}

    QCoro::Task<QVariant> check() override {
        co_return tavel::updates::makeOffer(
            QStringLiteral("1.4.0"),
            QStringLiteral("- Faster sync when the connection comes back\n"
                           "- Clearer GST lines on A4 invoices\n"
                           "- Barcode labels print in the right order"),
            QStringLiteral("2026-12-01T00:00:00Z"));
    }
    QCoro::Task<void> install(tavel::core::UpdateProgress progress) override {
        if (m_phase == u"error")
            throw std::runtime_error("The update's signature does not match the downloaded file.");
        if (m_phase == u"downgrade") {
            // The refusal the service gives a genuinely signed older installer offered as 1.4.0.
            tavel::updates::Manifest offered;
            offered.version = QStringLiteral("1.4.0");
            offered.fileName = QStringLiteral("orvin-tavel-1.4.0.msi");
            tavel::updates::checkInstallerComment(
                tavel::updates::installerComment(offered.fileName, QStringLiteral("1.2.0"),
                                                 QStringLiteral("windows-x86_64"), 1767225600),
                offered, QStringLiteral("windows-x86_64"), QStringLiteral("1.3.8"));
        }
        constexpr qint64 total = 10'485'760;
        progress(0, total);
        progress(m_phase == u"installing" ? total : 3'565'158, total);
        co_await QCoro::sleepFor(std::chrono::hours(1)); // the picture is taken meanwhile
    }

private:
    QString m_phase;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv); // printing dialogs need widgets
    // The screens show the program's version as the program itself gives it.
    QApplication::setApplicationVersion(tavel::host::AppInfo::version());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    parser.addOptions(
        {{QStringLiteral("window"), QStringLiteral("splash or main"), QStringLiteral("name")},
         {QStringLiteral("at"), QStringLiteral("milliseconds after start"), QStringLiteral("ms"),
          QStringLiteral("1200")},
         {QStringLiteral("logo"), QStringLiteral("render the logo mark at this size"),
          QStringLiteral("px")},
         {QStringLiteral("out"), QStringLiteral("PNG file to write"), QStringLiteral("file")},
         {QStringLiteral("route"), QStringLiteral("path to open"), QStringLiteral("path")},
         {QStringLiteral("signed-in"), QStringLiteral("show a signed-in sample session")},
         {QStringLiteral("screen"), QStringLiteral("screen source override"),
          QStringLiteral("name=url")},
         {QStringLiteral("api"), QStringLiteral("back end to talk to"), QStringLiteral("url")},
         {QStringLiteral("sign-in"), QStringLiteral("sign in at the back end first"),
          QStringLiteral("email:password")},
         {QStringLiteral("scroll-to"),
          QStringLiteral("after the clicks, scroll the item with this objectName to the top"),
          QStringLiteral("name")},
         {QStringLiteral("click"),
          QStringLiteral("click the item with this objectName (and type TEXT into it; a line "
                         "feed presses Enter, a backspace Backspace, a delete Delete)"),
          QStringLiteral("name[=text]")},
         {QStringLiteral("main-scene"), QStringLiteral("main window's scene"),
          QStringLiteral("url")},
         {QStringLiteral("update"),
          QStringLiteral("offer a sample update whose install stops at this phase "
                         "(downloading, installing, error, or downgrade: an older release refused); click "
                         "updateNow to start it"),
          QStringLiteral("phase")}});
    parser.addHelpOption();
    parser.process(app);
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty())
        return fail(QStringLiteral("--out is required"));

    QQmlEngine engine;
    tavel::host::confineEngine(engine);

    if (parser.isSet(QStringLiteral("logo"))) {
        const int size = parser.value(QStringLiteral("logo")).toInt();
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Tavel.Host\n"
                                         "Window { width: %1; height: %1; color: '#0a0e1a'\n"
                                         "LogoMark { size: %1; animated: false } }")
                              .arg(size)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tavel/screenshot-logo.qml")));
        std::unique_ptr<QObject> root(component.isReady() ? component.create() : nullptr);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!window)
            return fail(component.errorString());
        window->show();
        QTimer::singleShot(200, &app, [&] { app.exit(save(window, out) ? 0 : 1); });
        return app.exec();
    }

    tavel::host::Shell shell(engine);
    tavel::core::Session *session = tavel::app::makeSession(&shell);
    if (parser.isSet(QStringLiteral("api"))) {
        auto sources = session->screenSources();
        session = new tavel::core::Session(std::make_unique<tavel::core::MemorySecretStore>(),
                                           parser.value(QStringLiteral("api")), true, &shell);
        session->setScreenSources(sources);
        session->addService(std::make_unique<tavel::offline::OfflineServices>(
            *session, std::make_unique<tavel::offline::SystemNetworkFlag>()));
    }
    if (parser.isSet(QStringLiteral("sign-in"))) {
        const QString account = parser.value(QStringLiteral("sign-in"));
        bool signedIn = false;
        QCoro::waitFor([](tavel::core::ApiClient *api, QString email, QString password,
                          bool *ok) -> QCoro::Task<void> {
            try {
                co_await api->login(email, password);
                *ok = true;
            } catch (const std::exception &) {
            }
        }(&session->api(), account.section(u':', 0, 0), account.section(u':', 1), &signedIn));
        if (!signedIn)
            return fail(QStringLiteral("signing in failed"));
    }
    if (parser.isSet(QStringLiteral("route")))
        session->router()->navigate(parser.value(QStringLiteral("route")));
    if (parser.isSet(QStringLiteral("signed-in"))) {
        tavel::core::SignedInUser user;
        user.email = QStringLiteral("owner@sharmastore.in");
        user.tenantName = QStringLiteral("Sharma General Store");
        user.role = QStringLiteral("owner");
        session->store()->setCurrentUser(user);
        session->store()->setPendingSyncCount(3);
        session->store()->setLastSyncTime(
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        session->store()->setUpdateInfo(QVariantMap{{QStringLiteral("version"), "1.4.0"}});
    }
    if (parser.isSet(QStringLiteral("update"))) {
        auto demo = std::make_unique<DemoUpdates>(parser.value(QStringLiteral("update")));
        session->store()->setUpdateInfo(QCoro::waitFor(demo->check()));
        session->store()->setShowUpdateModal(true);
        session->setUpdateService(std::move(demo));
    }
    QVariantMap sources = session->screenSources();
    for (const QString &override : parser.values(QStringLiteral("screen")))
        sources.insert(override.section(u'=', 0, 0), override.section(u'=', 1));
    session->setScreenSources(sources);
    const QUrl mainScene = parser.isSet(QStringLiteral("main-scene"))
                               ? QUrl(parser.value(QStringLiteral("main-scene")))
                               : tavel::app::mainSceneUrl();
    // A main scene that fails leaves the start-up error page in the main window's place.
    if (!shell.createWindows(
            mainScene,
            {{QStringLiteral("session"), QVariant::fromValue(session)},
             {QStringLiteral("toasts"), QVariant::fromValue(new tavel::ui::ToastCenter(&shell))}}) &&
        !shell.mainWindow())
        return fail(QStringLiteral("the windows could not be created"));
    const bool wantMain = parser.value(QStringLiteral("window")) == u"main";
    QTimer::singleShot(parser.value(QStringLiteral("at")).toInt(), &app, [&] {
        QQuickWindow *window = wantMain ? shell.mainWindow() : shell.splashWindow();
        if (wantMain && window && !window->isVisible())
            window->show();
        const QStringList clicks = parser.values(QStringLiteral("click"));
        for (qsizetype i = 0; i < clicks.size(); ++i)
            QTimer::singleShot(int(i) * 800, &app, [&, window, order = clicks[i]] {
                const QString name = order.section(u'=', 0, 0);
                if (!click(window, name))
                    std::fprintf(stderr, "tavel-screenshot: no item named %s\n", qPrintable(name));
                else if (order.contains(u'='))
                    type(window, order.section(u'=', 1));
            });
        const QString scrollName = parser.value(QStringLiteral("scroll-to"));
        if (!scrollName.isEmpty())
            QTimer::singleShot(int(clicks.size()) * 800, &app, [&, window, scrollName] {
                if (!scrollTo(window, scrollName))
                    std::fprintf(stderr, "tavel-screenshot: nothing scrolls to %s\n",
                                 qPrintable(scrollName));
            });
        QTimer::singleShot(100 + int(clicks.size()) * 800 + (scrollName.isEmpty() ? 0 : 400), &app,
                           [&, window] { app.exit(save(window, out) ? 0 : 1); });
    });
    return app.exec();
}
