/*
 * Registers the bundled font files with the application's font database and hands out pixel-sized,
 * unhinted fonts whose family list sets the glyph fallback order. sans and mono both go through
 * makeFont, which calls ensureLoaded first, so the first font anyone asks for triggers
 * registration. The static local in ensureLoaded makes that happen once, and its result is kept
 * for every later call, even when a file failed.
 */
#include "DocumentFonts.h"

#include "Logging.h"

#include <QFontDatabase>

namespace tavel::documents {

namespace {

constexpr auto sansFamily = "Noto Sans";
constexpr auto devanagariFamily = "Noto Sans Devanagari";
constexpr auto monoFamily = "Noto Sans Mono";
constexpr auto symbolsFamily = "Noto Sans Symbols2";

bool registerFonts() {
    static const char *const files[] = {
        ":/tavel/documents/fonts/NotoSans-Regular.ttf",
        ":/tavel/documents/fonts/NotoSans-Bold.ttf",
        ":/tavel/documents/fonts/NotoSansDevanagari-Regular.ttf",
        ":/tavel/documents/fonts/NotoSansDevanagari-Bold.ttf",
        ":/tavel/documents/fonts/NotoSansMono-Regular.ttf",
        ":/tavel/documents/fonts/NotoSansMono-Bold.ttf",
        ":/tavel/documents/fonts/NotoSansSymbols2-Regular.ttf",
    };
    bool all = true;
    // Every file is tried even after one fails, so a missing resource loses only its own family,
    // while the result still reports the failure.
    for (const char *file : files) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            qCWarning(lcDocuments) << "Failed to register document font" << file;
            all = false;
        }
    }
    return all;
}

QFont makeFont(const QStringList &families, int pixelSize, QFont::Weight weight) {
    DocumentFonts::ensureLoaded();
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Unhinted outlines measure the same on screen, in a PDF and on paper, so a layout made with
    // these metrics holds everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

bool DocumentFonts::ensureLoaded() {
    // A function-local static is initialised once, even under concurrent first calls, so the files
    // are never registered twice.
    static const bool loaded = registerFonts();
    return loaded;
}

QStringList DocumentFonts::sansFamilies() {
    return {QString::fromLatin1(sansFamily), QString::fromLatin1(devanagariFamily),
            QString::fromLatin1(monoFamily), QString::fromLatin1(symbolsFamily)};
}

// This list leaves out the proportional Latin family, so figures use only the monospaced glyphs
// unless one is missing there.
QStringList DocumentFonts::monoFamilies() {
    return {QString::fromLatin1(monoFamily), QString::fromLatin1(devanagariFamily),
            QString::fromLatin1(symbolsFamily)};
}

QFont DocumentFonts::sans(int pixelSize, QFont::Weight weight) {
    return makeFont(sansFamilies(), pixelSize, weight);
}

QFont DocumentFonts::mono(int pixelSize, QFont::Weight weight) {
    return makeFont(monoFamilies(), pixelSize, weight);
}

} // namespace tavel::documents
