#pragma once

#include <QByteArray>
#include <QString>

namespace tavel::documents {

/// Writes files for the user: PDFs, CSV, JSON and XML, into the Downloads folder.
///
/// The requested name is made safe first (fileNameFor): it can never leave the folder, never be
/// a device name on Windows, and never replace an existing file, which instead gets a free name
/// such as "report (1).pdf". The content is written to a temporary file in the same folder and
/// then renamed, so a file under the final name is always complete.
///
/// Failures throw tavel::core::ClientError with a message fit for a toast.
class FileSaver {
public:
    /// Saves into the user's Downloads folder (QStandardPaths::DownloadLocation).
    FileSaver();
    /// Saves into `directory`; it is created when missing.
    explicit FileSaver(QString directory);

    const QString &directory() const { return m_directory; }

    /// Writes `content` (possibly empty: the file then has length 0) under a safe, unused form
    /// of `fileName`. Returns the full path of the file written.
    QString save(const QByteArray &content, const QString &fileName) const;
    /// Writes `text` as UTF-8 without a byte-order mark.
    QString saveText(const QString &text, const QString &fileName) const;

    /// The requested name made safe as one file name:
    /// - path separators and characters Windows refuses (< > : " | ? * and control characters)
    ///   become "_"; a run of dots becomes one dot;
    /// - leading and trailing dots and spaces go (Windows drops trailing ones; a leading dot
    ///   hides the file);
    /// - a name Windows reserves for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with any
    ///   extension, in any case) gets a "_" in front;
    /// - the name is cut to 180 characters, keeping its extension;
    /// - nothing left gives "download".
    static QString fileNameFor(const QString &requested);

    /// `name` itself when nothing in `directory` has that name, else "stem (1).ext",
    /// "stem (2).ext", … the first that is free.
    static QString freeName(const QString &directory, const QString &name);

private:
    QString m_directory;
};

} // namespace tavel::documents
