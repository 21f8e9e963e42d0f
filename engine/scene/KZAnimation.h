// Keyed animation of reflected float properties of an entity's components: one track of timed
// keys per property path ("opacity", "pos.x"), evaluated at any time and written into an entity.
#pragma once

#include "core/KZClass.h"
#include "core/KZRefCounted.h"
#include "core/KZVector.h"

#include <boost/intrusive_ptr.hpp>
#include <map>
#include <string>
#include <utility>

class KZEntity;

// A property of a component class and, for a dotted path, the float member of its value class.
struct KZResolvedProperty {
    KZProp* property = nullptr;
    KZProp* member = nullptr;

    bool usable() const { return property != nullptr; }
    bool operator<(const KZResolvedProperty& other) const {
        return std::make_pair(property, member) < std::make_pair(other.property, other.member);
    }
};

class KZPropAnimationKey : public KZRefCounted {
public:
    KZPropAnimationKey(const KZResolvedProperty& target, float value, float time, int method)
        : property(target.property), member(target.member), value(value), time(time),
          method(method) {}

    KZProp* property;
    KZProp* member;
    float value;
    float time;
    int method;
};

using KZPropAnimationKeyPtr = boost::intrusive_ptr<KZPropAnimationKey>;

struct KZPropAnimationKeyTimeLess {
    bool operator()(const KZPropAnimationKeyPtr& a, const KZPropAnimationKeyPtr& b) const {
        return a->time < b->time;
    }
};

// The keys of one property, in time order, at most one per time.
class KZPropAnimationTrack : public KZRefCounted {
public:
    explicit KZPropAnimationTrack(const KZResolvedProperty& target);

    // A key at exactly this time only takes the new value; its method stays.
    void setKey(float time, float value, int method);
    float evaluate(float time);
    void apply(KZEntity* entity, float value) const;

    const KZVecSet<KZPropAnimationKeyPtr, KZPropAnimationKeyTimeLess>& keys() const {
        return m_keys;
    }

private:
    // The index of the first key at or after time.
    int findKey(float time);

    KZResolvedProperty m_target;
    KZVecSet<KZPropAnimationKeyPtr, KZPropAnimationKeyTimeLess> m_keys;
    KZPropAnimationKeyPtr m_searchKey;
};

using KZPropAnimationTrackPtr = boost::intrusive_ptr<KZPropAnimationTrack>;

class KZAnimation : public KZRefCounted {
public:
    KZAnimation() = default;

    // Adds or replaces the key of the property the path names on the component class; a path
    // that does not resolve adds nothing.
    static void addKey(int classId, const std::string& path, KZAnimation* animation, float time,
                       float value, int method = 0);
    // Writes every track's value at time into the entity's components.
    static void applyAt(KZAnimation* animation, KZEntity* entity, float time);
    // The latest last-key time over all tracks; 0 without tracks.
    static float length(const KZAnimation* animation);

    static KZResolvedProperty resolvePath(const std::string& path, int classId);

    KZPropAnimationTrack* getTrack(const KZResolvedProperty& target);
    const std::map<KZResolvedProperty, KZPropAnimationTrackPtr>& tracks() const { return m_tracks; }

private:
    std::map<KZResolvedProperty, KZPropAnimationTrackPtr> m_tracks;
};

using KZAnimationPtr = boost::intrusive_ptr<KZAnimation>;
