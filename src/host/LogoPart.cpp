/*
 * Paints one layer of the logo, chosen by the part property, so several stacked LogoPart items
 * build the whole mark. Every layer is drawn in a 100-by-100 box that paint() scales to the item's
 * size. Rings, blades, core facets and lit discs come from fixed point tables and colours. Glows
 * imitate a Gaussian blur: paintGlow samples blurredDisc at eleven radii and uses each result as
 * the alpha of a radial gradient stop.
 */
#include "LogoPart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavel::host {
namespace {

using Quad = std::array<QPointF, 4>;

// outer is the blade's full four-point shape and inner a thinner one painted over it. Both start
// at the same tip on the box edge, for example (50, 8) for the top blade.
struct Blade {
    Quad outer;
    Quad inner;
};

// Top, right, bottom, left.
const std::array<Blade, 4> blades{{
    {{{{50, 8}, {52, 35}, {50, 32}, {48, 35}}}, {{{50, 8}, {51, 30}, {50, 28}, {49, 30}}}},
    {{{{92, 50}, {65, 52}, {68, 50}, {65, 48}}}, {{{92, 50}, {70, 51}, {72, 50}, {70, 49}}}},
    {{{{50, 92}, {48, 65}, {50, 68}, {52, 65}}}, {{{50, 92}, {49, 70}, {50, 72}, {51, 70}}}},
    {{{{8, 50}, {35, 48}, {32, 50}, {35, 52}}}, {{{8, 50}, {30, 49}, {28, 50}, {30, 51}}}},
}};

struct Facet {
    std::array<QPointF, 3> points;
    const char *colour;
    double opacity;
};

// Small triangles around the centre (50, 50), painted over the core disc, each at its own opacity.
const std::array<Facet, 6> facets{{
    {{{{50, 42}, {54, 46}, {50, 50}}}, "#93a8d4", 0.6},
    {{{{50, 42}, {46, 46}, {50, 50}}}, "#6b83b4", 0.4},
    {{{{50, 50}, {54, 54}, {50, 58}}}, "#5a7cc3", 0.3},
    {{{{50, 50}, {46, 54}, {50, 58}}}, "#4a6cb3", 0.5},
    {{{{54, 46}, {58, 50}, {54, 54}}}, "#7c93c4", 0.4},
    {{{{46, 46}, {42, 50}, {46, 54}}}, "#6b83b4", 0.3},
}};

QPolygonF polygon(const Quad &quad) {
    return QPolygonF(QList<QPointF>(quad.begin(), quad.end()));
}

/// Coverage of a disc of `radius` blurred by a Gaussian of `sigma`, at `distance` from its
/// centre. Integrated numerically over the disc; a handful of calls per paint.
double blurredDisc(double radius, double sigma, double distance) {
    // Midpoint rule on a 24-by-24 grid over the disc's bounding square. For radius 8, each cell is
    // 16/24 ≈ 0.67 units wide.
    constexpr int steps = 24;
    const double cell = 2 * radius / steps;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const double x = -radius + (i + 0.5) * cell;
            const double y = -radius + (j + 0.5) * cell;
            // Cells whose centre falls outside the disc add nothing.
            if (x * x + y * y > radius * radius)
                continue;
            const double dx = x - distance;
            sum += std::exp(-(dx * dx + y * y) / (2 * sigma * sigma));
        }
    }
    // Multiplying by the cell area and dividing by 2πσ² normalises the Gaussian, so a point deep
    // inside a large disc comes out close to 1.
    return sum * cell * cell / (2 * std::numbers::pi * sigma * sigma);
}

/// The soft halo that a Gaussian blur of a disc leaves around it, as a radial gradient.
void paintGlow(QPainter &p, QPointF centre, double radius, double sigma, QColor colour) {
    // Past three sigmas beyond the rim the coverage is close to zero, so the gradient ends there.
    // For the core this is 8 + 3·2 = 14 units.
    const double reach = radius + 3 * sigma;
    QRadialGradient gradient(centre, reach);
    constexpr int stops = 10;
    for (int i = 0; i <= stops; ++i) {
        const double t = double(i) / stops;
        QColor c = colour;
        // The clamp keeps the numeric result inside the 0..1 range that setAlphaF takes.
        c.setAlphaF(std::clamp(blurredDisc(radius, sigma, t * reach), 0.0, 1.0));
        gradient.setColorAt(t, c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, reach, reach);
}

void paintRing(QPainter &p, double radius, double opacity) {
    p.setOpacity(opacity);
    p.setPen(QPen(QColor("#6b7394"), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(50, 50), radius, radius);
}

void paintBlade(QPainter &p, const Blade &blade) {
    const QPolygonF outer = polygon(blade.outer);
    const QRectF box = outer.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor("#4a6cb3"));
    gradient.setColorAt(0.5, QColor("#5a7cc3"));
    gradient.setColorAt(1, QColor("#3d5a9e"));
    p.setPen(Qt::NoPen);
    // The outer shape is painted at 0.9 opacity, then the inner one at 0.5 on top of it.
    p.setOpacity(0.9);
    p.setBrush(gradient);
    p.drawPolygon(outer);
    p.setOpacity(0.5);
    p.setBrush(QColor("#5a7cc3"));
    p.drawPolygon(polygon(blade.inner));
}

void paintCore(QPainter &p) {
    const QPointF centre(50, 50);
    paintGlow(p, centre, 8, 2, QColor("#7c93c4"));
    QRadialGradient fill(centre, 8);
    fill.setColorAt(0, QColor("#93a8d4"));
    fill.setColorAt(0.4, QColor("#7c93c4"));
    fill.setColorAt(1, QColor("#6b83b4"));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, 8, 8);
    for (const Facet &facet : facets) {
        p.setOpacity(facet.opacity);
        p.setBrush(QColor(facet.colour));
        p.drawPolygon(facet.points.data(), int(facet.points.size()));
    }
}

void paintLitDisc(QPainter &p, double radius, double sigma) {
    const QColor colour("#93a8d4");
    paintGlow(p, QPointF(50, 50), radius, sigma, colour);
    p.setBrush(colour);
    p.drawEllipse(QPointF(50, 50), radius, radius);
}

} // namespace

LogoPart::LogoPart(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    // The item's own antialiasing flag, set alongside the painter's render hint in paint().
    setAntialiasing(true);
}

void LogoPart::setPart(Part part) {
    // Setting the same part again returns without a signal or a repaint.
    if (m_part == part)
        return;
    m_part = part;
    emit partChanged();
    update();
}

void LogoPart::paint(QPainter *painter) {
    QPainter &p = *painter;
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 100-unit box onto the item. A 200×50 item scales x by 2 and y by 0.5, so a part may
    // be stretched.
    p.scale(width() / 100.0, height() / 100.0);
    switch (m_part) {
    case OuterRing:
        paintRing(p, 35, 0.4);
        break;
    case InnerRing:
        paintRing(p, 28, 0.5);
        break;
    case TopBlade:
    case RightBlade:
    case BottomBlade:
    case LeftBlade:
        // The four blade enumerators must stay consecutive and in the table's order (top, right,
        // bottom, left) for this index to pick the right entry.
        paintBlade(p, blades[static_cast<size_t>(m_part - TopBlade)]);
        break;
    case Aura:
        // The aura is a disc of radius 10 with a blur of sigma 2, so its glow reaches 16 units.
        paintLitDisc(p, 10, 2);
        break;
    case Core:
        paintCore(p);
        break;
    case CentreLight:
        // Here sigma 4 is twice the radius 2, so the soft glow is wider than the solid disc it
        // surrounds.
        paintLitDisc(p, 2, 4);
        break;
    }
}

} // namespace tavel::host
