/*
 * Resolves property paths to reflected float properties, stores timed keys per property, and
 * writes interpolated values into an entity's components. addKey turns a path into a target, and
 * the animation's map gives each target one track. applyAt then evaluates each track at a time and
 * hands the result to the track's apply. Keys stay sorted by time, which the binary search, the
 * segment choice and length all rely on.
 */
#include "scene/KZAnimation.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"

#include <cmath>
#include <vector>

namespace {

// Accepts null, so a findProperty result can be passed in unchecked.
bool isFloatCompatible(KZProp* property) {
    return property && typeOf<float>()->isCompatible(property->getType());
}

// Blends from p to q with u in 0..1; only methods 5 and 6 use the outer neighbours y0 and y3. From
// 10 to 20 at u = 0.5, method 0 gives 15, method 1 gives 12.5 and method 3 gives 11.25.
float interpolate(int method, float y0, float p, float q, float y3, float u) {
    switch (method) {
    case 0:
        return p + (q - p) * u;
    case 1:
        return p + (q - p) * u * u;
    case 2:
        return p + (q - p) * std::sqrt(u);
    case 3:
        return p + (q - p) * u * u * u;
    case 4:
        return cosineInterpolate(p, q, u);
    case 5:
        return cubicInterpolate(y0, p, q, y3, u);
    case 6:
        return catmullRomInterpolate(y0, p, q, y3, u);
    default:
        KZLOG_ERROR("invalid interpolation method!");
        return q;
    }
}

} // namespace

// ---- track -----------------------------------------------------------------------------------

KZPropAnimationTrack::KZPropAnimationTrack(const KZResolvedProperty& target)
    : m_target(target), m_searchKey(new KZPropAnimationKey(target, 0.0f, 0.0f, 0)) {}

int KZPropAnimationTrack::findKey(float time) {
    // The set's ordering compares key pointers, so one reusable key carries the time instead of a
    // new key per lookup. Each call overwrites it, even during evaluate.
    m_searchKey->time = time;
    auto found =
        std::lower_bound(m_keys.begin(), m_keys.end(), m_searchKey, KZPropAnimationKeyTimeLess());
    return static_cast<int>(found - m_keys.begin());
}

void KZPropAnimationTrack::setKey(float time, float value, int method) {
    const int index = findKey(time);
    if (index < static_cast<int>(m_keys.size()) && m_keys[index]->time == time) {
        m_keys[index]->value = value;
        return;
    }
    m_keys.insert(new KZPropAnimationKey(m_target, value, time, method));
}

float KZPropAnimationTrack::evaluate(float time) {
    const int n = static_cast<int>(m_keys.size());
    // A track made by getTrack but never given a key yields 0, and applyAt writes that 0.
    if (n == 0) {
        return 0.0f;
    }
    const int i = findKey(time);
    if (i == 0) {
        return m_keys[0]->value;
    }
    if (i == n) {
        return m_keys[n - 1]->value;
    }
    const KZPropAnimationKey& from = *m_keys[i - 1];
    const KZPropAnimationKey& to = *m_keys[i];
    const float p = from.value;
    const float q = to.value;
    // Both ends are handled above, so from.time < time <= to.time and the divisor is positive.
    // Keys at 1 and 3 with time 2.5 give 0.75.
    const float u = (time - from.time) / (to.time - from.time);
    // Outside the track the slope of the end segment is mirrored.
    const float y0 = i >= 2 ? m_keys[i - 2]->value : p - (q - p);
    // With p = 10, q = 14 and no later key, this is 18.
    const float y3 = i + 1 < n ? m_keys[i + 1]->value : q + (q - p);
    // The key that ends the segment decides the method, so the first key's method has no effect
    // while it stays first.
    return interpolate(to.method, y0, p, q, y3, u);
}

void KZPropAnimationTrack::apply(KZEntity* entity, float value) const {
    KZComponent* component = entity->getComponent(m_target.property->getOwnerType()->getId());
    if (!component) {
        return;
    }
    const KZValueHolderPtr object = component->makeTypedHolder();
    if (!m_target.member) {
        m_target.property->set(object, makeValueHolder<float>(value));
        return;
    }
    const KZValueHolderPtr current = m_target.property->get(object);
    if (!current) {
        return;
    }
    // Only the member changes in the value just read; the whole value then goes back through the
    // property's setter.
    m_target.member->set(current->addressOf(), makeValueHolder<float>(value));
    m_target.property->set(object, current);
}

// ---- animation -------------------------------------------------------------------------------

KZResolvedProperty KZAnimation::resolvePath(const std::string& path, int classId) {
    KZResolvedProperty resolved;
    KZClassType* type = KZTypeRegistry::instance()->getClassType(classId);
    if (!type) {
        return resolved;
    }
    if (path.find('.') == std::string::npos) {
        KZProp* property = type->findProperty(path);
        if (isFloatCompatible(property)) {
            resolved.property = property;
        }
        return resolved;
    }
    std::vector<std::string> pieces;
    // "pos.x" gives two pieces; a deeper path such as "a.b.c" is rejected.
    if (splitString(path, ".", pieces) != 2) {
        return resolved;
    }
    KZProp* property = type->findProperty(pieces[0]);
    if (!property || property->getType()->getKind() != KZTypeKindClass) {
        return resolved;
    }
    KZProp* member = static_cast<KZClassType*>(property->getType())->findProperty(pieces[1]);
    if (isFloatCompatible(member)) {
        // Set together, so a usable target without a member always means an undotted path.
        resolved.property = property;
        resolved.member = member;
    }
    return resolved;
}

KZPropAnimationTrack* KZAnimation::getTrack(const KZResolvedProperty& target) {
    // Indexing inserts an empty pointer for a new target, filled just below. The map keeps
    // ownership of the returned track.
    KZPropAnimationTrackPtr& track = m_tracks[target];
    if (!track) {
        track = new KZPropAnimationTrack(target);
    }
    return track.get();
}

void KZAnimation::addKey(int classId, const std::string& path, KZAnimation* animation, float time,
                         float value, int method) {
    const KZResolvedProperty target = resolvePath(path, classId);
    if (!animation || !target.usable()) {
        return;
    }
    animation->getTrack(target)->setKey(time, value, method);
}

void KZAnimation::applyAt(KZAnimation* animation, KZEntity* entity, float time) {
    if (!animation || !entity) {
        return;
    }
    // Tracks run in the order of their property pointers, not the order they were added.
    for (const auto& item : animation->m_tracks) {
        KZPropAnimationTrack* track = item.second.get();
        track->apply(entity, track->evaluate(time));
    }
}

float KZAnimation::length(const KZAnimation* animation) {
    float result = 0.0f;
    if (!animation) {
        return result;
    }
    for (const auto& item : animation->m_tracks) {
        const auto& keys = item.second->keys();
        // The last key is the latest; starting from 0 means negative times never count.
        if (!keys.empty() && keys[keys.size() - 1]->time > result) {
            result = keys[keys.size() - 1]->time;
        }
    }
    return result;
}
