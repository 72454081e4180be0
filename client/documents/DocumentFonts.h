#pragma once

#include <QFont>
#include <QStringList>

namespace tavel::documents {

/// The fonts of every document and report, bundled with the program: Noto Sans (Latin, "₹"),
/// Noto Sans Devanagari (Hindi names), Noto Sans Mono (figures) and Noto Sans Symbols 2 (a few
/// signs such as "⚡"). A text falls back through them in that order, so receipts and reports
/// look the same on every machine.
///
/// The fonts are registered with the application on first use; that needs a QGuiApplication.
class DocumentFonts {
public:
    /// Registers the bundled fonts once. Returns false when any of them could not be registered
    /// (the documents then fall back to the system's fonts).
    static bool ensureLoaded();

    /// The proportional font at `pixelSize` layout pixels (or points, under a painter whose units
    /// are points).
    static QFont sans(int pixelSize, QFont::Weight weight = QFont::Normal);
    /// The monospaced font, for figures that line up.
    static QFont mono(int pixelSize, QFont::Weight weight = QFont::Normal);

    /// Family names in fallback order, for callers that build their own QFont.
    static QStringList sansFamilies();
    static QStringList monoFamilies();
};

} // namespace tavel::documents
