/*
 * Gives an object property access and JSON or text conversion by wrapping it in a typed holder and
 * passing that to its class type or to KZClassSerializer. Writing starts from a reference holder,
 * while reading and property calls take a pointer holder. KZObjectSerializer goes the other way:
 * it unwraps a holder to a KZObject and calls that object's virtual methods, so a subclass's own
 * JSON form is used.
 */
#include "core/KZObject.h"

#include "core/KZLog.h"

void KZObject::registerClass() {
    KZClassTypeImpl<KZObject>::instance()
        ->declare("KZObject")
        .setSerializer(new KZObjectSerializer())
        .addReadOnlyProperty("classId", &KZObject::getClassTypeId)
        .addReadOnlyProperty("className", &KZObject::getClassName);
}

KZValueHolderPtr KZObject::makeTypedHolder() {
    // The virtual makeReferenceHolder decides the type, so a class without its own override is
    // seen as its nearest base that has one.
    return makeReferenceHolder()->addressOf();
}

std::string KZObject::getClassName() const {
    return getClassType()->getName();
}

int KZObject::getClassTypeId() const {
    return getClassType()->getId();
}

KZValueHolderPtr KZObject::getPropertyValue(const std::string& name) {
    return getClassType()->getPropertyValue(makeTypedHolder(), name);
}

void KZObject::setPropertyValue(const std::string& name, const KZValueHolderPtr& value) {
    getClassType()->setPropertyValue(name, makeTypedHolder(), value);
}

void KZObject::applyPropertyTable(const KZPropertyTable& table) {
    KZClassType* type = getClassType();
    const KZValueHolderPtr self = makeTypedHolder();
    for (const auto& entry : table) {
        KZProp* property = type->findProperty(entry.first);
        // Checked before setting, so a table naming a read-only property such as classId is passed
        // over, without the log entry setPropertyValue makes.
        if (property && !property->isReadOnly()) {
            property->set(self, entry.second);
        }
    }
}

void KZObject::toJson(Json::Value& out, const KZValueHolderPtr& defaults) {
    KZClassSerializer::writeProperties(out, makeReferenceHolder(), defaults);
}

bool KZObject::fromJson(const Json::Value& value, KZErrorList& errors) {
    return KZClassSerializer::readProperties(makeTypedHolder(), value, errors);
}

std::string KZObject::toJsonString() {
    Json::Value out;
    toJson(out, emptyHolder());
    return writeStyledJson(out);
}

bool KZObject::fromJsonString(const std::string& text, KZErrorList& errors) {
    Json::Value document;
    // Parsing finishes before any property is touched, so a text that is not JSON leaves the
    // object as it was.
    if (!parseJsonText(text, document, getClassName(), errors)) {
        return false;
    }
    return fromJson(document, errors);
}

// ---- serializers -----------------------------------------------------------------------------

namespace {

// The KZObject a pointer holder points to, or null (logged) when its class is no KZObject.
KZObject* objectOfPointer(const KZValueHolderPtr& objectPointer) {
    KZValueHolderPtr pointer;
    // The cast comes before the unboxing because a holder of a derived class's pointer carries
    // that class's pointer type, not KZObject's.
    if (!castToClassPointer(objectPointer, pointer, KZObject::classType())) {
        KZLOG_ERROR("using KZObjectSerializer on non-KZObject type!");
        return nullptr;
    }
    return pointer->as<KZObject*>();
}

KZObject* objectOfHolder(const KZValueHolderPtr& object) {
    // An empty holder has no type to ask, so it is tested first; a pointer holder is refused too,
    // since this path takes the object itself.
    if (!object || object->getType()->getKind() != KZTypeKindClass) {
        KZLOG_ERROR("using KZObjectSerializer on non-KZObject type!");
        return nullptr;
    }
    return objectOfPointer(makePointerHolder(object));
}

} // namespace

bool KZObjectSerializer::readFromJson(const KZValueHolderPtr& objectPointer,
                                      const Json::Value& value, KZErrorList& errors) {
    KZObject* object = objectOfPointer(objectPointer);
    // A holder of the wrong kind gives false with a log line only; nothing is added to errors for
    // it here.
    return object && object->fromJson(value, errors);
}

bool KZObjectSerializer::readFromString(const KZValueHolderPtr& objectPointer,
                                        const std::string& text, KZErrorList& errors) {
    KZObject* object = objectOfPointer(objectPointer);
    return object && object->fromJsonString(text, errors);
}

std::string KZObjectSerializer::toString(const KZValueHolderPtr& object) {
    KZObject* found = objectOfHolder(object);
    return found ? found->toJsonString() : "N/A";
}

void KZObjectSerializer::objectToJson(Json::Value& out, const KZValueHolderPtr& object) {
    // When the holder is refused, out keeps whatever it held before the call.
    if (KZObject* found = objectOfHolder(object)) {
        found->toJson(out, emptyHolder());
    }
}
