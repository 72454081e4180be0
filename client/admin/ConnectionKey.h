#pragma once

#include <QString>

namespace tavel::admin::connectionkey {

/// The two companion products a connection key is made for.
enum class Companion { Dorn, Velta };

/// "ovdorn1_" or "ovvelta1_".
QString prefix(Companion companion);

/// One string carrying the back end's address and the API key: the prefix and the Base64 of
/// "<base url>|<api key>", the base URL without a trailing slash.
QString build(Companion companion, const QString &baseUrl, const QString &apiKey);

/// The key as shown: the prefix and the first 12 Base64 characters, then 18 bullets.
QString masked(Companion companion, const QString &key);

} // namespace tavel::admin::connectionkey
