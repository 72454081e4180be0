#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavel::documents {

/// Fetches the business logo that documents print: one address at a time, the last one asked
/// for. A logo that cannot be had (unreachable, not a picture, larger than `maximumBytes`) is
/// left out, with a warning in the log; a larger answer is given up as soon as its declared
/// length or what has arrived passes the limit.
class LogoLoader : public QObject {
    Q_OBJECT
public:
    /// A logo is a small picture; anything larger is not one.
    static constexpr qint64 maximumBytes = 2 * 1024 * 1024;
    static constexpr int timeoutMs = 10'000;

    /// Fetches through `network`, which must outlive the loader.
    explicit LogoLoader(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~LogoLoader() override;

    /// Starts fetching `url` unless it is the address already asked for; an empty address
    /// clears the logo. The previous logo is dropped at once.
    void load(const QString &url);

    /// The address last asked for.
    QString url() const { return m_url; }
    /// The logo of `url()`; null until it has arrived, and when it could not be had.
    QImage image() const { return m_image; }

signals:
    /// The logo of `url()` has arrived.
    void loaded();
    /// Fetching `url()` ended without a logo.
    void failed();

private:
    /// Gives up the reply on its way, if any, without a word.
    void stop();

    QNetworkAccessManager &m_network;
    QString m_url;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};

} // namespace tavel::documents
