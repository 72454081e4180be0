#pragma once

#include <QUrl>

namespace tavel::host {

/// The addresses each host service may reach. Every check parses the URL first and looks at its
/// parts, so "http://localhost:80@example.com/" is seen for what it is (a request to
/// example.com) and refused. Addresses carrying a user name or password are refused everywhere.
enum class UrlScope {
    /// Back-end requests: "https://**" and "http://localhost:<port>/**".
    Backend,
    /// What the interface's own engine may fetch over the network: https images only.
    Interface,
    /// The link opener: "mailto:", "tel:", "http://" and "https://" links.
    Opener,
    /// The update manifest, the installer and every redirect on the way: "https://**" only.
    Updates,
};

bool isAllowed(UrlScope scope, const QUrl &url);

} // namespace tavel::host
