#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavel::ui {

/// The interface's one (dark) theme: every colour a screen paints comes from these roles, never
/// from a literal value. Only the printed documents and the error pages carry colours of their
/// own. Also the few type sizes and corner radii the shared elements agree on.
///
/// In QML: `Theme.accent`, `Theme.fontSmall`, ... (a singleton of the Tavel.Ui module).
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

#define TAVEL_THEME_COLOR(name, value)                                                             \
    Q_PROPERTY(QColor name READ name CONSTANT)                                                     \
public:                                                                                            \
    static QColor name() {                                                                         \
        return QColor(QStringLiteral(value));                                                      \
    }                                                                                              \
                                                                                                   \
private:

    // background and surfaces
    TAVEL_THEME_COLOR(bg, "#0c1015")
    TAVEL_THEME_COLOR(surface, "#141920")
    TAVEL_THEME_COLOR(surfaceRaised, "#1c2128")
    TAVEL_THEME_COLOR(surfaceOverlay, "#242b34")
    // borders
    TAVEL_THEME_COLOR(border, "#2e363f")
    TAVEL_THEME_COLOR(borderSubtle, "#1e242b")
    TAVEL_THEME_COLOR(focusRing, "#4a8cb8")
    // text
    TAVEL_THEME_COLOR(text, "#e6ebf1")
    TAVEL_THEME_COLOR(textSecondary, "#9aa4b0")
    TAVEL_THEME_COLOR(textMuted, "#6b7683")
    TAVEL_THEME_COLOR(textDisabled, "#4a5260")
    // accent
    TAVEL_THEME_COLOR(accent, "#4a8cb8")
    TAVEL_THEME_COLOR(accentHover, "#5a9cc8")
    TAVEL_THEME_COLOR(accentMuted, "#3a6c8e")
    TAVEL_THEME_COLOR(accentBg, "#172533")
    // success
    TAVEL_THEME_COLOR(success, "#3c9a4f")
    TAVEL_THEME_COLOR(successHover, "#4caa5f")
    TAVEL_THEME_COLOR(successBg, "#142818")
    // warning
    TAVEL_THEME_COLOR(warning, "#c98e1a")
    TAVEL_THEME_COLOR(warningHover, "#d9a030")
    TAVEL_THEME_COLOR(warningBg, "#261e0c")
    // error
    TAVEL_THEME_COLOR(error, "#d45454")
    TAVEL_THEME_COLOR(errorHover, "#e06464")
    TAVEL_THEME_COLOR(errorBg, "#2a1515")
    // info
    TAVEL_THEME_COLOR(info, "#4a8fd6")
    TAVEL_THEME_COLOR(infoHover, "#5a9fe6")
    TAVEL_THEME_COLOR(infoBg, "#152030")
    // a fifth tag colour, for states that are none of the above (a refunded return)
    TAVEL_THEME_COLOR(purple, "#9a7bd0")
    TAVEL_THEME_COLOR(purpleBg, "#201a2e")
    // navigation (sidebar)
    TAVEL_THEME_COLOR(navBg, "#090c10")
    TAVEL_THEME_COLOR(navHover, "#141920")
    TAVEL_THEME_COLOR(navActive, "#1a2230")
    TAVEL_THEME_COLOR(navText, "#8b939e")
    TAVEL_THEME_COLOR(navTextActive, "#e6ebf1")
    // top bar
    TAVEL_THEME_COLOR(topbarBg, "#0c1015")
    TAVEL_THEME_COLOR(topbarBorder, "#2e363f")
    // tables
    TAVEL_THEME_COLOR(tableBg, "#141920")
    TAVEL_THEME_COLOR(tableBorder, "#1e242b")
    TAVEL_THEME_COLOR(tableHeader, "#1c2128")
    TAVEL_THEME_COLOR(tableHeaderText, "#9aa4b0")
    TAVEL_THEME_COLOR(tableRowAlt, "#0c1015")
    TAVEL_THEME_COLOR(tableRowHover, "#1c2128")
    TAVEL_THEME_COLOR(tableRowSelected, "#172533")
    // charts
    TAVEL_THEME_COLOR(chartRevenue, "#4a8cb8")
    TAVEL_THEME_COLOR(chartProfit, "#4ca464")
    TAVEL_THEME_COLOR(chartLoss, "#d45454")
    TAVEL_THEME_COLOR(chartExpense, "#9a7b4c")
    TAVEL_THEME_COLOR(chartBaseline, "#6b7683")
    TAVEL_THEME_COLOR(chartGrid, "#1e242b")
    // plain
    TAVEL_THEME_COLOR(white, "#ffffff")
    TAVEL_THEME_COLOR(black, "#000000")

#undef TAVEL_THEME_COLOR

#define TAVEL_THEME_CONSTANT(type, name, value)                                                    \
    Q_PROPERTY(type name READ name CONSTANT)                                                       \
public:                                                                                            \
    static type name() {                                                                           \
        return value;                                                                              \
    }                                                                                              \
                                                                                                   \
private:

    // The interface font; its default figures are tabular (all digits one width), so amounts
    // line up in columns without a font feature switch.
    TAVEL_THEME_CONSTANT(QString, fontFamily, QStringLiteral("Noto Sans"))
    /// For codes read character by character (barcodes, SKUs).
    TAVEL_THEME_CONSTANT(QString, fontMono, QStringLiteral("Noto Sans Mono"))
    TAVEL_THEME_CONSTANT(QString, monoFontFamily, QStringLiteral("Noto Sans Mono"))
    // Pixel sizes: captions and small labels, body text, headings, a stat card's figure.
    TAVEL_THEME_CONSTANT(int, fontSmall, 12)
    TAVEL_THEME_CONSTANT(int, fontBase, 14)
    TAVEL_THEME_CONSTANT(int, fontLarge, 16)
    TAVEL_THEME_CONSTANT(int, fontTitle, 18)
    TAVEL_THEME_CONSTANT(int, fontStat, 24)
    // Corner radii: controls, cards, dialogs.
    TAVEL_THEME_CONSTANT(int, radiusSmall, 4)
    TAVEL_THEME_CONSTANT(int, radius, 6)
    TAVEL_THEME_CONSTANT(int, radiusLarge, 8)

#undef TAVEL_THEME_CONSTANT

public:
    using QObject::QObject;

    /// The colour of a tone ("success", "warning", "error", "info", "purple", or "neutral" for a
    /// plain tag), as controllers name them; an unknown tone is "error", so a problem is never
    /// shown as fine.
    Q_INVOKABLE static QColor toneColor(const QString &tone) {
        if (tone == u"neutral")
            return textSecondary();
        if (tone == u"purple")
            return purple();
        if (tone == u"success")
            return success();
        if (tone == u"warning")
            return warning();
        if (tone == u"info")
            return info();
        return error();
    }
    /// The background of a badge or panel in that tone.
    Q_INVOKABLE static QColor toneBackground(const QString &tone) {
        if (tone == u"neutral")
            return surfaceRaised();
        if (tone == u"purple")
            return purpleBg();
        if (tone == u"success")
            return successBg();
        if (tone == u"warning")
            return warningBg();
        if (tone == u"info")
            return infoBg();
        return errorBg();
    }
};

} // namespace tavel::ui
