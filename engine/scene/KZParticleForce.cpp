/*
 * Computes the push of a force area on a point. evaluate() has to run first for the current
 * emission fraction, since forceAt() and inSector() use the strength, angle and fan edges it
 * stores.
 */
#include "scene/KZParticleForce.h"

#include "scene/KZParticleMath.h"

namespace {

// The sign of u x d, compared as its two products.
bool crossAtMostZero(const KZ2DVec& u, const KZ2DVec& d) {
    return u.x * d.y <= u.y * d.x;
}
bool crossAtLeastZero(const KZ2DVec& u, const KZ2DVec& d) {
    return u.x * d.y >= u.y * d.x;
}

} // namespace

void KZParticleForce::evaluate(float t) {
    m_data.strength = sampleCurve(m_data.str, t);
    m_data.currentAngle = sampleCurve(m_data.angle, t);
    m_data.currentRange = sampleCurve(m_data.range, t);
    const float half = m_data.currentRange * 0.5f;
    const float low = m_data.currentAngle - half;
    const float high = m_data.currentAngle + half;
    m_data.edgeLow = vectorFromAngle(low, 1.0f);
    m_data.edgeHigh = vectorFromAngle(high, 1.0f);
    m_data.centre = vectorFromAngle(m_data.currentAngle, 1.0f);
}

// The fan is tested as two halves around its centre, because a pair of sign tests describes a
// wedge only below 180 degrees: a range of 270 becomes two wedges of 135.
bool KZParticleForce::inSector(const KZ2DVec& d) const {
    return (crossAtMostZero(m_data.edgeLow, d) && crossAtLeastZero(m_data.centre, d)) ||
           (crossAtMostZero(m_data.centre, d) && crossAtLeastZero(m_data.edgeHigh, d));
}

bool KZParticleForce::forceAt(const KZ2DVec& point, KZ2DVec& out) const {
    out = KZ2DVec(0.0f, 0.0f);
    if (!pointInPolygon(point, m_data.polygon)) {
        return false;
    }
    if (!m_data.pointForce) {
        out = vectorFromAngle(m_data.currentAngle, m_data.strength);
        return true;
    }
    const KZ2DVec d(point.x - m_data.fX, point.y - m_data.fY);
    if (!inSector(d)) {
        return false;
    }
    // A point exactly on the source passes the fan test but has no direction, so it counts as
    // affected with a zero push.
    const KZ2DVec unit = normalise(d);
    out = KZ2DVec(unit.x * m_data.strength, unit.y * m_data.strength);
    return true;
}
