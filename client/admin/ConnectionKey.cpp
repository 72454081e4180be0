#include "ConnectionKey.h"

namespace tavel::admin::connectionkey {

QString prefix(Companion companion) {
    return companion == Companion::Dorn ? QStringLiteral("ovdorn1_") : QStringLiteral("ovvelta1_");
}

QString build(Companion companion, const QString &baseUrl, const QString &apiKey) {
    QString base = baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QByteArray text = (base + u'|' + apiKey).toLatin1();
    return prefix(companion) + QString::fromLatin1(text.toBase64());
}

QString masked(Companion companion, const QString &key) {
    return key.left(prefix(companion).size() + 12) + QString(18, QChar(0x2022));
}

} // namespace tavel::admin::connectionkey
