#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace tavel::host {

/// One dot of the logo mark's particle field, in the mark's 100 × 100 box.
struct Particle {
    double x;      ///< centre, two decimals
    double y;      ///< centre, two decimals
    double radius; ///< 0.3 to 0.9
    double delay;  ///< seconds before its twinkle starts, one decimal
};

inline constexpr int particleCount = 80;
inline constexpr double particleBaseOpacity = 0.3;

/// The 80 dots of the field. Fixed by formula, so every drawing of the mark is the same.
const std::array<Particle, particleCount> &particleField();

/// The particle field for the logo mark's view: `particles` lists one map per dot with the keys
/// cx, cy, radius and delay.
class LogoParticles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList particles READ particles CONSTANT)
public:
    using QObject::QObject;

    static QVariantList particles();
};

} // namespace tavel::host
