/*
 * Reads reflected objects from JSON or text and writes them back, one property at a time. Text
 * input goes through parseJsonText to the virtual readFromJson, and the default ends in
 * readMembers, which checks each member against the class and hands the value to a store callback.
 * That callback either sets the property on a live object or fills a table, so both readers share
 * the same rules. Writing takes the opposite path, from toString through the virtual toJson to
 * writeProperties. Faults on reading are collected in the error list and reported by a false
 * result.
 */
#include "core/KZClassSerializer.h"

#include "core/KZClass.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>

std::string writeStyledJson(const Json::Value& value) {
    return Json::StyledWriter().write(value);
}

bool parseJsonText(const std::string& text, Json::Value& out, const std::string& owner,
                   KZErrorList& errors) {
    // Parsing goes into a local, so out keeps its old content when the text is rejected.
    Json::Value document;
    bool parsed = false;
    try {
        // Valid JSON of another shape, such as an array, passes here; readMembers is what turns it
        // down.
        parsed = Json::Reader().parse(text, document);
    } catch (const std::exception&) {
        // The reader throws on very deep nesting instead of reporting it.
    }
    if (!parsed) {
        appendError(errors, "%s: input is not valid json", owner.c_str());
        return false;
    }
    out = document;
    return true;
}

namespace {

// The walk both readers make over a document: members in byte-wise name order, each one checked
// and read even after a failure, each value read handed to store. True when no message was
// appended.
template <class Store>
bool readMembers(KZClassType* classType, const Json::Value& value, const char* verb,
                 KZErrorList& errors, Store store) {
    // className points into this string, so it has to live as long as the loop that formats
    // messages with it.
    const std::string nameOfClass = classType->getName();
    const char* className = nameOfClass.c_str();
    // Null counts as an object without members: it has no names to walk, so the read succeeds and
    // stores nothing.
    if (!value.isNull() && !value.isObject()) {
        appendError(errors, "%s: input is not a json object", className);
        return false;
    }
    bool ok = true;
    for (const std::string& name : value.getMemberNames()) {
        KZProp* property = classType->findProperty(name);
        if (!property) {
            appendError(errors, "%s: there is no prop named: %s", className, name.c_str());
            ok = false;
            continue;
        }
        if (property->isReadOnly()) {
            appendError(errors, "%s: Cannot set read-only prop %s", className, name.c_str());
            ok = false;
            continue;
        }
        KZType* type = property->getType();
        // A property of a non-copyable type is skipped without a message, and the result stays
        // true.
        if (!type->isCopyable()) {
            continue;
        }
        KZValueHolderPtr member;
        bool read = false;
        if (type->getKind() == KZTypeKindPointer) {
            // Pointers have no JSON form: the member fails instead of throwing out of the reader.
            errors.push_back("cannot convert anything to/from ptr type!");
        } else {
            // A failing type appends its own message first and the line naming this property
            // follows. Since joinErrorMessages prints the last message first, the outer property
            // appears above the detail that caused it.
            read = type->fromJson(member, value[name], errors);
        }
        if (read) {
            store(name, member);
        } else {
            appendError(errors, "%s: error(s) %s prop %s", className, verb, name.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace

// Sets properties on the object behind objectPointer. An empty holder, a non-pointer or a pointer
// to something other than a class reads nothing and still returns true, without a message.
bool KZClassSerializer::readProperties(const KZValueHolderPtr& objectPointer,
                                       const Json::Value& value, KZErrorList& errors) {
    if (!objectPointer || objectPointer->getType()->getKind() != KZTypeKindPointer) {
        return true;
    }
    KZType* pointee = static_cast<KZPointerType*>(objectPointer->getType())->getPointeeType();
    if (pointee->getKind() != KZTypeKindClass) {
        return true;
    }
    auto* classType = static_cast<KZClassType*>(pointee);
    // Each value is set as soon as it is read, with no rollback. If a and c are good and b is bad,
    // the result is false but a and c have already changed the object.
    return readMembers(classType, value, "setting", errors,
                       [&](const std::string& name, const KZValueHolderPtr& member) {
                           classType->setPropertyValue(name, objectPointer, member);
                       });
}

// Entries read before or after a failing member stay in table even when the result is false. Names
// already in the table are overwritten; those the document lacks are kept.
bool readPropertyTableFromJson(KZClassType* classType, const Json::Value& value,
                               KZPropertyTable& table, KZErrorList& errors) {
    return readMembers(
        classType, value, "reading", errors,
        [&](const std::string& name, const KZValueHolderPtr& member) { table[name] = member; });
}

// Leaves out untouched unless object holds a class value.
void KZClassSerializer::writeProperties(Json::Value& out, const KZValueHolderPtr& object,
                                        const KZValueHolderPtr& defaults) {
    if (!object || object->getType()->getKind() != KZTypeKindClass) {
        return;
    }
    // Starting from an empty object makes a class with nothing to write come out as {} and not as
    // null.
    out = Json::Value(Json::objectValue);
    auto* classType = static_cast<KZClassType*>(object->getType());
    // Properties are read through a pointer to their owner, so the object is wrapped once for the
    // whole loop.
    KZValueHolderPtr pointer = makePointerHolder(object);
    KZValueHolderPtr defaultsPointer;
    if (defaults) {
        KZValueHolderPtr converted = classType->getPointerType()->convert(defaults);
        // Defaults that do not convert to a pointer are ignored, and then no property is left out
        // for matching its default.
        if (converted->getType()->getKind() == KZTypeKindPointer) {
            defaultsPointer = converted;
        }
    }
    for (const std::string& name : classType->getPropertyNames()) {
        KZProp* property = classType->findProperty(name);
        // Pointers have no JSON form; their members are left out like read-only ones.
        if (property->isReadOnly() || property->getType()->getKind() == KZTypeKindPointer) {
            continue;
        }
        KZValueHolderPtr value = property->get(pointer);
        if (defaultsPointer) {
            KZValueHolderPtr defaultValue = property->get(defaultsPointer);
            // Only two present values can match. If either side is empty the member is written,
            // even when both are.
            if (value && defaultValue && valuesEqual(value, defaultValue)) {
                continue;
            }
        }
        // Indexing creates the member as null, so an empty value, or a toJson that writes nothing,
        // still leaves the name in the output with null.
        Json::Value& member = out[name];
        if (value) {
            value->getType()->toJson(member, value);
        }
    }
}

// ---- default serializer ----------------------------------------------------------------------

bool KZClassSerializer::fromJson(KZValueHolderPtr&, const Json::Value&, KZErrorList& errors) {
    // The default can fill an existing object through readFromJson but does not produce a new
    // holder from JSON.
    errors.push_back("from json on this type not supported!");
    return false;
}

bool KZClassSerializer::fromString(KZValueHolderPtr&, const std::string&, KZErrorList& errors) {
    errors.push_back("from string on this type not supported!");
    return false;
}

bool KZClassSerializer::valueTableFromJson(KZPropertyTable&, KZClassType*, const Json::Value&,
                                           KZErrorList& errors) {
    errors.push_back("value table from json on this type not supported!");
    return false;
}

bool KZClassSerializer::readFromJson(const KZValueHolderPtr& objectPointer,
                                     const Json::Value& value, KZErrorList& errors) {
    return readProperties(objectPointer, value, errors);
}

void KZClassSerializer::toJson(Json::Value& out, const KZValueHolderPtr& object,
                               const KZValueHolderPtr& defaults) {
    writeProperties(out, object, defaults);
}

bool KZClassSerializer::readFromString(const KZValueHolderPtr& objectPointer,
                                       const std::string& text, KZErrorList& errors) {
    Json::Value document;
    // The owner name is only used in the parse message, so an empty holder gets a placeholder here
    // and is dealt with later by the reader.
    const std::string owner =
        objectPointer ? objectPointer->getType()->getBaseName() : std::string("unknown");
    if (!parseJsonText(text, document, owner, errors)) {
        return false;
    }
    // Goes through the virtual call, so a serializer that overrides readFromJson also changes how
    // text is read.
    return readFromJson(objectPointer, document, errors);
}

std::string KZClassSerializer::toString(const KZValueHolderPtr& object) {
    Json::Value out;
    // When toJson writes nothing, out is still null and the text becomes the JSON literal null.
    toJson(out, object, emptyHolder());
    return writeStyledJson(out);
}
