#include "LogoParticles.h"

#include <cmath>
#include <numbers>

namespace tavel::host {
namespace {

double roundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::array<Particle, particleCount> makeField() {
    std::array<Particle, particleCount> field{};
    for (int i = 0; i < particleCount; ++i) {
        const double angle = 2 * std::numbers::pi * i / particleCount + std::fmod(i * 0.618, 0.5);
        const double distance = 40 + (i * 7) % 15;
        field[i] = {roundTo(50 + std::cos(angle) * distance, 2),
                    roundTo(50 + std::sin(angle) * distance, 2), 0.3 + ((i * 3) % 7) / 10.0,
                    ((i * 13) % 30) / 10.0};
    }
    return field;
}

} // namespace

const std::array<Particle, particleCount> &particleField() {
    static const auto field = makeField();
    return field;
}

QVariantList LogoParticles::particles() {
    QVariantList list;
    list.reserve(particleCount);
    for (const Particle &p : particleField())
        list.append(QVariantMap{{QStringLiteral("cx"), p.x},
                                {QStringLiteral("cy"), p.y},
                                {QStringLiteral("radius"), p.radius},
                                {QStringLiteral("delay"), p.delay}});
    return list;
}

} // namespace tavel::host
