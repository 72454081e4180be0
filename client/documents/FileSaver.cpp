/*
 * Saves bytes as a user file in one folder. The requested name is first turned into a single safe
 * file name. The bytes are then written to a hidden temporary file in the same folder, and that
 * file is renamed onto the first unused form of the name. Every failure is logged and thrown as a
 * ClientError by fail, so save either returns the path of a complete file or throws. saveText only
 * encodes the text as UTF-8 and goes through save.
 */
#include "FileSaver.h"

#include "Logging.h"
#include "core/ApiError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace tavel::documents {

namespace {

// Limits in UTF-16 units: one for the whole name, one for the extension that shortened keeps. A
// longer tail after the last dot counts as part of the stem.
constexpr qsizetype longestName = 180;
constexpr qsizetype longestExtension = 16;
/// Free names tried before giving up, for a folder that fills up while we look.
constexpr int renameAttempts = 100;

// Control characters (below 0x20, and DEL) and the listed characters are refused; fileNameFor puts
// a '_' in place of each.
bool isRefused(QChar c) {
    static const QString refused = QStringLiteral("/\\<>:\"|?*");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
}

bool isTrimmed(QChar c) {
    return c == QLatin1Char('.') || c.isSpace();
}

/// Windows opens a device instead of a file for these, whatever the extension.
bool isReservedOnWindows(const QString &name) {
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9\u00b9\u00b2\u00b3]|LPT[0-9\u00b9\u00b2\u00b3])$"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot counts, so 'con.txt' and 'Nul.tar.gz' are both reserved,
    // and trimming also catches 'CON .pdf'.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return reserved.match(stem).hasMatch();
}

/// Cuts a name to `length` characters without splitting a character made of two UTF-16 units.
QString cut(const QString &text, qsizetype length) {
    QString result = text.left(length);
    if (!result.isEmpty() && result.back().isHighSurrogate())
        result.chop(1);
    return result;
}

// A 200-unit name ending in '.pdf' becomes its first 176 units plus '.pdf'. The extension is kept
// only when its dot is not the first character and it is at most 16 units long.
QString shortened(const QString &name) {
    if (name.size() <= longestName)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension =
        dot > 0 && name.size() - dot <= longestExtension ? name.mid(dot) : QString();
    return cut(name, longestName - extension.size()) + extension;
}

[[noreturn]] void fail(const QString &fileName, const QString &reason) {
    qCWarning(lcDocuments) << "Could not save" << fileName << reason;
    throw core::ClientError(QStringLiteral("Could not save %1: %2").arg(fileName, reason));
}

} // namespace

FileSaver::FileSaver()
    : FileSaver(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)) {}

FileSaver::FileSaver(QString directory)
    : m_directory(std::move(directory)) {}

QString FileSaver::fileNameFor(const QString &requested) {
    QString name;
    name.reserve(requested.size());
    for (const QChar c : requested)
        name.append(isRefused(c) ? QLatin1Char('_') : c);
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    // Collapsing dots before trimming turns a name such as '..' into '.', which trimming then
    // removes, leaving 'download'.
    name.replace(dots, QStringLiteral("."));
    while (!name.isEmpty() && isTrimmed(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && isTrimmed(name.back()))
        name.chop(1);
    if (name.isEmpty())
        return QStringLiteral("download");
    if (isReservedOnWindows(name))
        name.prepend(QLatin1Char('_'));
    return shortened(name);
}

QString FileSaver::freeName(const QString &directory, const QString &name) {
    const QDir dir(directory);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Counts up from 1: with 'a.pdf' and 'a (1).pdf' taken, the result is 'a (2).pdf'. A dot at
    // index 0 is not taken as an extension.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

QString FileSaver::save(const QByteArray &content, const QString &fileName) const {
    const QString safeName = fileNameFor(fileName);
    if (m_directory.isEmpty())
        fail(safeName, QStringLiteral("there is no Downloads folder"));
    const QDir dir(m_directory);
    // mkpath also succeeds when the folder already exists, and it creates any missing parents.
    if (!dir.mkpath(QStringLiteral(".")))
        fail(safeName, QStringLiteral("the folder %1 cannot be created").arg(m_directory));

    // Written in full under a temporary name first, so the final name never holds a partial file.
    QTemporaryFile temporary(dir.filePath(QStringLiteral(".tavel-XXXXXX.part")));
    if (!temporary.open())
        fail(safeName, temporary.errorString());
    if (temporary.write(content) != content.size() || !temporary.flush())
        fail(safeName, temporary.errorString());

    // The rename never replaces a file: when another one took the name meanwhile, the next free
    // name is tried.
    for (int attempt = 0; attempt < renameAttempts; ++attempt) {
        const QString path = dir.filePath(freeName(m_directory, safeName));
        if (temporary.rename(path)) {
            // After the rename the file carries the final name, so auto-removal must be off or the
            // destructor would delete the saved file.
            temporary.setAutoRemove(false);
            return path;
        }
        // The rename failed while the target still does not exist, so this is not a name clash and
        // trying other names would not help.
        if (!QFileInfo::exists(path))
            break;
    }
    fail(safeName, temporary.errorString());
}

QString FileSaver::saveText(const QString &text, const QString &fileName) const {
    return save(text.toUtf8(), fileName);
}

} // namespace tavel::documents
