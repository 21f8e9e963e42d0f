// Serializers: what a class type does to read and write its objects as JSON and text. The
// default one reads and writes the writable properties generically.
#pragma once

#include "core/KZRefCounted.h"
#include "core/KZType.h"

#include <map>
#include <string>

class KZClassType;

// Values read for the properties of a class, by property name.
using KZPropertyTable = std::map<std::string, KZValueHolderPtr>;

class KZClassSerializer : public KZRefCounted {
public:
    virtual bool isCopyable() { return false; }
    virtual bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors);
    virtual bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors);
    virtual bool valueTableFromJson(KZPropertyTable& table, KZClassType* classType,
                                    const Json::Value& value, KZErrorList& errors);
    virtual bool readFromJson(const KZValueHolderPtr& objectPointer, const Json::Value& value,
                              KZErrorList& errors);
    virtual void toJson(Json::Value& out, const KZValueHolderPtr& object,
                        const KZValueHolderPtr& defaults);
    virtual bool readFromString(const KZValueHolderPtr& objectPointer, const std::string& text,
                                KZErrorList& errors);
    virtual std::string toString(const KZValueHolderPtr& object);

    // The generic property reader and writer behind the defaults above.
    static bool readProperties(const KZValueHolderPtr& objectPointer, const Json::Value& value,
                               KZErrorList& errors);
    static void writeProperties(Json::Value& out, const KZValueHolderPtr& object,
                                const KZValueHolderPtr& defaults);
};

using KZClassSerializerPtr = boost::intrusive_ptr<KZClassSerializer>;

// Reads a JSON object into a table of values typed by the class's properties, without an object.
bool readPropertyTableFromJson(KZClassType* classType, const Json::Value& value,
                               KZPropertyTable& table, KZErrorList& errors);

// JSON text helpers shared by the serializers and KZObject: indented writing, and parsing that
// reports a text that is not JSON in the error list under the given owner's name.
std::string writeStyledJson(const Json::Value& value);
bool parseJsonText(const std::string& text, Json::Value& out, const std::string& owner,
                   KZErrorList& errors);
