#pragma once

#include <QString>

class QMimeData;

namespace tavel::host {

/// What the clipboard is given when a secret (an API key) is copied: the text and, on Windows,
/// the registered formats that keep it out of the clipboard history, the cloud clipboard and
/// clipboard monitors. Elsewhere a plain text copy: those systems have no such marks. The
/// caller owns the result.
QMimeData *secretMimeData(const QString &text);

/// Puts a secret on the system clipboard as secretMimeData() describes; false when there is no
/// clipboard to write to.
bool copySecret(const QString &text);

} // namespace tavel::host
