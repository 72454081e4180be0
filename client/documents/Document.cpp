/*
 * Gives the base document its defaults, with no unbreakable stretches and no page margin, and maps
 * each paper kind to its width and thermal flag.
 */
#include "Document.h"

namespace tavel::documents {

Document::~Document() = default;

QList<KeepTogether> Document::keepTogether(qreal) const {
    return {};
}

qreal Document::pageMargin() const {
    return 0;
}

double paperWidthMm(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::Thermal58:
        return 58;
    case DocumentKind::Thermal80:
        return 80;
    case DocumentKind::A4:
        break;
    }
    // A4 breaks out of the switch to reach this line, and any other value lands here too.
    return 210;
}

bool isThermal(DocumentKind kind) {
    return kind != DocumentKind::A4;
}

} // namespace tavel::documents
