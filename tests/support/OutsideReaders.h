#pragma once

// Programs we did not write, reading what we wrote: poppler draws a PDF's pages at printer
// resolution, zbar reads the barcodes and QR codes in an image, pdftotext reads a PDF's text.
// A test that decodes with the same tables that drew the bars proves nothing; these do.

#include <QByteArray>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include <optional>

namespace tavel::testing {

/// Whether the program `name` is on the PATH.
inline bool haveProgram(const QString &name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

/// Runs `program` with `arguments`; its standard output, or nullopt when it did not start or
/// ended with a status other than those in `okStatuses`.
inline std::optional<QByteArray> runProgram(const QString &program, const QStringList &arguments,
                                            QList<int> okStatuses = {0}) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10'000) || !p.waitForFinished(120'000))
        return std::nullopt;
    if (p.exitStatus() != QProcess::NormalExit || !okStatuses.contains(p.exitCode()))
        return std::nullopt;
    return p.readAllStandardOutput();
}

/// The symbols zbar finds in the image file at `path`, one "TYPE:data" each ("EAN-13:…",
/// "CODE-128:…", "QR-Code:…"), sorted; empty when it finds none, nullopt when zbar failed.
/// zbarimg ends with status 4 when an image holds no symbol.
inline std::optional<QStringList> zbarRead(const QString &path) {
    const auto out = runProgram(QStringLiteral("zbarimg"),
                                {QStringLiteral("--quiet"), QStringLiteral("-Sdisable"),
                                 QStringLiteral("-Sean13.enable"),
                                 QStringLiteral("-Scode128.enable"),
                                 QStringLiteral("-Sqrcode.enable"), path},
                                {0, 4});
    if (!out)
        return std::nullopt;
    QStringList symbols = QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts);
    symbols.sort();
    return symbols;
}

/// The pages of `pdf` drawn by poppler at `dpi` in grey, as PGM image files in `dir`, in order.
inline QStringList pdfPages(const QByteArray &pdf, const QTemporaryDir &dir, int dpi = 300) {
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    if (!runProgram(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                     file.fileName(), dir.filePath(QStringLiteral("page"))}))
        return {};
    QStringList pages;
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("page*.pgm")},
                                                          QDir::Files, QDir::Name))
        pages << dir.filePath(name);
    return pages;
}

/// A grey image as poppler writes it (binary PGM).
struct GreyImage {
    int width = 0;
    int height = 0;
    QByteArray pixels; // row after row, one byte a pixel

    static GreyImage read(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        // "P5", width, height, the largest value, each after white space, then one white space.
        QList<QByteArray> fields;
        qsizetype at = 0;
        while (fields.size() < 4 && at < bytes.size()) {
            while (at < bytes.size() && QChar(bytes[at]).isSpace())
                ++at;
            const qsizetype start = at;
            while (at < bytes.size() && !QChar(bytes[at]).isSpace())
                ++at;
            fields << bytes.mid(start, at - start);
        }
        GreyImage image;
        if (fields.size() < 4 || fields[0] != "P5" || fields[3] != "255")
            return image;
        image.width = fields[1].toInt();
        image.height = fields[2].toInt();
        image.pixels = bytes.mid(at + 1);
        if (image.pixels.size() != qsizetype(image.width) * image.height)
            return {};
        return image;
    }

    /// The part of the image at (`x`, `y`), `w` by `h` pixels, kept inside the image, written
    /// as PGM to `path`.
    bool writePart(const QString &path, int x, int y, int w, int h) const {
        x = std::clamp(x, 0, width);
        y = std::clamp(y, 0, height);
        w = std::min(w, width - x);
        h = std::min(h, height - y);
        QFile f(path);
        if (w <= 0 || h <= 0 || !f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("P5\n%1 %2\n255\n").arg(w).arg(h).toLatin1());
        for (int row = y; row < y + h; ++row)
            f.write(pixels.constData() + qsizetype(row) * width + x, w);
        return true;
    }
};

/// Label stock: a grid of equal labels on each page, in millimetres from the page's corner.
struct LabelGrid {
    int columns = 1;
    int rows = 1;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

/// zbar's reading of each label of `grid` on the pages of `pdf` drawn at 300 dpi, cut apart as
/// a guillotine would, row by row and page after page, `count` labels in all: per label its
/// symbols joined by " | " ("" when zbar finds none). Empty when a reader failed.
inline QStringList scanLabels(const QByteArray &pdf, const LabelGrid &grid, int count) {
    constexpr int dpi = 300;
    QTemporaryDir dir;
    const QStringList pages = pdfPages(pdf, dir, dpi);
    const auto px = [](double mm) { return int(std::lround(mm / 25.4 * dpi)); };
    QStringList files;
    GreyImage page;
    int loaded = -1;
    for (int i = 0; i < count; ++i) {
        const int perPage = grid.columns * grid.rows;
        if (i / perPage >= pages.size())
            return {};
        if (loaded != i / perPage) {
            page = GreyImage::read(pages[i / perPage]);
            loaded = i / perPage;
        }
        const int slot = i % perPage;
        const QString file = dir.filePath(QStringLiteral("label-%1.pgm").arg(i, 5, 10, QChar(u'0')));
        if (!page.writePart(file, px(grid.left + grid.width * (slot % grid.columns)),
                            px(grid.top + grid.height * (slot / grid.columns)), px(grid.width),
                            px(grid.height)))
            return {};
        files << file;
    }
    // One zbar run for all of them; its XML names the file of each symbol.
    const auto out = runProgram(QStringLiteral("zbarimg"),
                                QStringList{QStringLiteral("--quiet"), QStringLiteral("--xml"),
                                            QStringLiteral("-Sdisable"),
                                            QStringLiteral("-Sean13.enable"),
                                            QStringLiteral("-Scode128.enable"),
                                            QStringLiteral("-Sqrcode.enable")} +
                                    files,
                                {0, 4});
    if (!out)
        return {};
    QHash<QString, QStringList> found;
    QXmlStreamReader xml(*out);
    QString source, type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"source")
            source = xml.attributes().value(QStringLiteral("href")).toString();
        else if (xml.name() == u"symbol")
            type = xml.attributes().value(QStringLiteral("type")).toString();
        else if (xml.name() == u"data")
            found[source] << type + u':' + xml.readElementText();
    }
    if (xml.hasError())
        return {};
    QStringList labels;
    for (const QString &file : files)
        labels << found.value(file).join(QStringLiteral(" | "));
    return labels;
}

/// The text poppler reads out of `pdf`, in its layout.
inline QString pdfText(const QByteArray &pdf) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    const auto out = runProgram(QStringLiteral("pdftotext"),
                                {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
    return out ? QString::fromUtf8(*out) : QString();
}

} // namespace tavel::testing
