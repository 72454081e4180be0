#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

namespace tavel::core {

/// The one failure of a back-end call. `message` is what the user is shown.
class ApiError : public std::exception {
public:
    ApiError(QString message, int status, std::optional<QString> code);

    /// The error for a non-2xx answer: the body's `message`, else its `error`, else
    /// "Request failed: <reason phrase>". A body that is empty or not JSON counts as {}.
    static ApiError fromAnswer(int status, const QString &reasonPhrase, const QByteArray &body);

    /// The error for a request that got no answer at all.
    static ApiError noConnection(const QString &apiBaseUrl);

    /// "validation", "auth", "forbidden", "not_found", "server" or "network".
    static QString errorTypeFor(int status);

    const QString &message() const { return m_message; }
    int status() const { return m_status; }
    const std::optional<QString> &code() const { return m_code; }
    const QString &errorType() const { return m_errorType; }

    bool isValidationError() const { return m_status == 400; }
    bool isAuthError() const { return m_status == 401; }
    bool isForbidden() const { return m_status == 403; }
    bool isNotFound() const { return m_status == 404; }
    bool isServerError() const { return m_status >= 500; }

    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    int m_status;
    std::optional<QString> m_code;
    QString m_errorType;
    QByteArray m_what;
};

/// A failure that is not the back end's answer but the client's own, with a message fit to show:
/// a refused login, or a successful answer whose body could not be read.
class ClientError : public std::exception {
public:
    explicit ClientError(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

/// Standard reason phrase of an HTTP status ("Not Found" for 404); empty when unknown.
QString reasonPhrase(int status);

} // namespace tavel::core
