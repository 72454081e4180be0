#pragma once

// What every fuzz target shares: the Qt application the readers expect, the answer body read as
// the API client reads it, and a check that stops the run (so libFuzzer keeps the input) when a
// reader breaks a promise of its own.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#define TAVEL_FUZZ_CHECK(condition)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace tavel::fuzz {

/// One application for the whole run (Qt SQL loads its driver through it), never destroyed: at
/// exit Qt SQL's own globals are gone before a static application's clean-up would reach them.
/// The program's own warnings about odd records are expected here and would only slow the run.
inline void startApplication(int *argc, char ***argv) {
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    (void)app;
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}

inline QByteArray bytes(const std::uint8_t *data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

/// The body as ApiClient reads a JSON answer (its parseJson): nothing where the client fails
/// the call as unreadable, else the array or the object (any other top-level value reads as an
/// empty object).
inline std::optional<QJsonValue> readAnswer(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

} // namespace tavel::fuzz
