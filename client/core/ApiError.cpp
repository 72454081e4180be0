#include "ApiError.h"

#include <QJsonDocument>

namespace tavel::core {
namespace {

QString textField(const QJsonObject &body, const char *name) {
    const QJsonValue value = body.value(QLatin1String(name));
    return value.isString() ? value.toString() : QString();
}

} // namespace

ApiError::ApiError(QString message, int status, std::optional<QString> code)
    : m_message(std::move(message))
    , m_status(status)
    , m_code(std::move(code))
    , m_errorType(errorTypeFor(status))
    , m_what(m_message.toUtf8()) {}

ApiError ApiError::fromAnswer(int status, const QString &phrase, const QByteArray &body) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QString message = textField(object, "message");
    if (message.isEmpty())
        message = textField(object, "error");
    if (message.isEmpty())
        message =
            QStringLiteral("Request failed: ") + (phrase.isEmpty() ? reasonPhrase(status) : phrase);
    std::optional<QString> code;
    if (const QString c = textField(object, "code"); !c.isEmpty())
        code = c;
    return ApiError(message, status, code);
}

ApiError ApiError::noConnection(const QString &apiBaseUrl) {
    return ApiError(
        QStringLiteral(
            "Cannot connect to server. Make sure the Orvin Tavel backend is running on ") +
            apiBaseUrl,
        0, QStringLiteral("NETWORK_ERROR"));
}

QString ApiError::errorTypeFor(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("validation");
    case 401:
        return QStringLiteral("auth");
    case 403:
        return QStringLiteral("forbidden");
    case 404:
        return QStringLiteral("not_found");
    default:
        return status >= 500 ? QStringLiteral("server") : QStringLiteral("network");
    }
}

ClientError::ClientError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8()) {}

QString reasonPhrase(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 402:
        return QStringLiteral("Payment Required");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 406:
        return QStringLiteral("Not Acceptable");
    case 408:
        return QStringLiteral("Request Timeout");
    case 409:
        return QStringLiteral("Conflict");
    case 410:
        return QStringLiteral("Gone");
    case 413:
        return QStringLiteral("Payload Too Large");
    case 415:
        return QStringLiteral("Unsupported Media Type");
    case 422:
        return QStringLiteral("Unprocessable Entity");
    case 429:
        return QStringLiteral("Too Many Requests");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    case 504:
        return QStringLiteral("Gateway Timeout");
    default:
        return {};
    }
}

} // namespace tavel::core
