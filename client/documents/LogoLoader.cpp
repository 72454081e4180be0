#include "LogoLoader.h"

#include "Logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace tavel::documents {

LogoLoader::LogoLoader(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_network(network) {}

LogoLoader::~LogoLoader() {
    stop();
}

void LogoLoader::stop() {
    if (!m_reply)
        return;
    // What an abandoned reply still reports is of no interest.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
}

void LogoLoader::load(const QString &url) {
    if (url == m_url)
        return;
    stop();
    m_url = url;
    m_image = QImage();
    if (url.isEmpty())
        return;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;
    // An answer larger than a logo is given up as soon as that is known, never read whole: when
    // its declared length says so, else once more than the limit has arrived.
    auto tooLarge = std::make_shared<bool>(false);
    const auto check = [reply, tooLarge](qint64 size) {
        if (size > maximumBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            check(length.toLongLong());
    });
    // Not downloadProgress: Qt holds that back for a while after the first, when a large body may
    // already be in.
    connect(reply, &QNetworkReply::readyRead, this,
            [reply, check] { check(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge] {
        reply->deleteLater();
        QImage logo;
        if (*tooLarge) {
            qCWarning(lcDocuments) << "The business logo is larger than 2 MB; it is left out";
        } else if (reply->error() != QNetworkReply::NoError ||
                   !logo.loadFromData(reply->readAll())) {
            // A missing logo only leaves the logo out.
            qCWarning(lcDocuments) << "The business logo could not be loaded";
        }
        if (logo.isNull()) {
            emit failed();
            return;
        }
        m_image = logo;
        emit loaded();
    });
}

} // namespace tavel::documents
