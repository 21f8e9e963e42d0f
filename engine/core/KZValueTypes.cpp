/*
 * Cuts rectangles for clipping and describes the three float records to the reflection system.
 * Each registerClass pairs the class's single type object with a stack serializer and lists its
 * members by name.
 */
#include "core/KZValueTypes.h"

#include "core/KZStackSerializer.h"

#include <algorithm>

bool intersectRect(KZRect& rect, const KZRect& other) {
    // All four tests come before the first write, so a miss leaves rect whole. With rect 0,0,10,10
    // (left, top, right, bottom), other 5,5,20,20 gives 5,5,10,10, while other 10,0,20,10 fails
    // because 10 < 10 is false.
    if (other.top < rect.bottom && rect.top < other.bottom && other.left < rect.right &&
        rect.left < other.right) {
        rect.left = std::max(rect.left, other.left);
        rect.top = std::max(rect.top, other.top);
        rect.right = std::min(rect.right, other.right);
        rect.bottom = std::min(rect.bottom, other.bottom);
        return true;
    }
    return false;
}

// Value types are held by value: their members are plain float data members and their JSON
// form starts from the default value, so left-out members keep it.
void KZ2DVec::registerClass() {
    KZClassSerializer* serializer = new KZStackSerializer<KZ2DVec>();
    // The quoted names are separate from the C++ identifiers, so renaming a field does not rename
    // its reflected member.
    KZClassTypeImpl<KZ2DVec>::instance()
        ->declare("KZ2DVec")
        .addConstructor<float, float>()
        .addMember("x", &KZ2DVec::x)
        .addMember("y", &KZ2DVec::y)
        .setSerializer(serializer);
}

void KZColor4f::registerClass() {
    KZClassSerializer* serializer = new KZStackSerializer<KZColor4f>();
    KZClassTypeImpl<KZColor4f>::instance()
        ->declare("KZColor4f")
        .addMember("r", &KZColor4f::r)
        .addMember("g", &KZColor4f::g)
        .addMember("b", &KZColor4f::b)
        .addMember("a", &KZColor4f::a)
        .setSerializer(serializer);
}

void KZColor3f::registerClass() {
    KZClassSerializer* serializer = new KZStackSerializer<KZColor3f>();
    KZClassTypeImpl<KZColor3f>::instance()
        ->declare("KZColor3f")
        .addMember("r", &KZColor3f::r)
        .addMember("g", &KZColor3f::g)
        .addMember("b", &KZColor3f::b)
        .setSerializer(serializer);
}
