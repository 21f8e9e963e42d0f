/*
 * Makes pointer holders, casts them between classes and supplies the behaviour that pointer types
 * share. A cast first compares the pointee with the wanted class, then asks whether it derives
 * from it, and leaves the conversion to the wanted class's pointer type. Pointers have no JSON or
 * text form, so those conversions throw.
 */
#include "core/KZValueHolder.h"

#include "core/KZClass.h"

KZValueHolderPtr makePointerHolder(const KZValueHolderPtr& holder) {
    if (holder->getType()->getKind() == KZTypeKindPointer) {
        throw KZException("trying to get pointer to pointer!");
    }
    return holder->addressOf();
}

bool castToClassPointer(const KZValueHolderPtr& in, KZValueHolderPtr& out, KZClassType* classType) {
    // An empty holder counts as a failed cast, not an error.
    if (!in || in->getType()->getKind() != KZTypeKindPointer) {
        return false;
    }
    KZType* pointee = static_cast<KZPointerType*>(in->getType())->getPointeeType();
    // The same class needs no address change, so out shares the holder.
    if (pointee == classType) {
        out = in;
        return true;
    }
    if (pointee->getKind() == KZTypeKindClass &&
        static_cast<KZClassType*>(pointee)->isKindOf(classType)) {
        // A base part may lie at another address than the whole object, so the incoming holder
        // cannot simply be shared.
        out = classType->getPointerType()->convert(in);
        return true;
    }
    return false;
}

// ---- pointer types ---------------------------------------------------------------------------

bool KZPointerType::fromJson(KZValueHolderPtr&, const Json::Value&, KZErrorList&) {
    throw KZException("cannot convert anything to/from ptr type!");
}

bool KZPointerType::fromString(KZValueHolderPtr&, const std::string&, KZErrorList&) {
    throw KZException("cannot convert anything to/from ptr type!");
}

void KZPointerType::toJson(Json::Value&, const KZValueHolderPtr&) {
    throw KZException("cannot convert anything to/from ptr type!");
}

bool KZPointerType::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    if (!a || !b || a->getType()->getKind() != KZTypeKindPointer ||
        b->getType()->getKind() != KZTypeKindPointer) {
        return false;
    }
    // Only addresses count, so two null pointers are equal whatever their pointee types.
    return static_cast<KZPointerType*>(a->getType())->getRawPointer(a) ==
           static_cast<KZPointerType*>(b->getType())->getRawPointer(b);
}

void* KZPointerType::retypedAddress(const KZValueHolderPtr& holder) const {
    auto* source = static_cast<KZPointerType*>(holder->getType());
    void* address = source->getRawPointer(holder);
    KZType* from = source->getPointeeType();
    // Only a move between two different classes can shift the address; other pointers keep theirs.
    if (from != m_pointee && from->getKind() == KZTypeKindClass &&
        m_pointee->getKind() == KZTypeKindClass) {
        return KZClassType::castAddress(address, static_cast<KZClassType*>(from),
                                        static_cast<KZClassType*>(m_pointee));
    }
    return address;
}
