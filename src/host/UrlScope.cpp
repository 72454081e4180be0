#include "UrlScope.h"

namespace tavel::host {
namespace {

bool isWebAddress(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty();
}

} // namespace

bool isAllowed(UrlScope scope, const QUrl &url) {
    if (!url.isValid())
        return false;
    // QUrl keeps schemes and hosts in lower case, so "HTTPS://Example.COM" compares as expected.
    const QString scheme = url.scheme();
    switch (scope) {
    case UrlScope::Backend:
        if (scheme == u"https")
            return isWebAddress(url);
        return scheme == u"http" && isWebAddress(url) && url.host() == u"localhost" &&
               url.port() > 0;
    case UrlScope::Interface:
    case UrlScope::Updates:
        return scheme == u"https" && isWebAddress(url);
    case UrlScope::Opener:
        if (scheme == u"mailto" || scheme == u"tel")
            return !url.path().isEmpty();
        return (scheme == u"https" || scheme == u"http") && isWebAddress(url);
    }
    return false;
}

} // namespace tavel::host
