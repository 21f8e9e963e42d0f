// KZObject: the base of every reflected, counted engine object (entities, components), with
// its JSON and text form; and the serializers of KZObject classes.
#pragma once

#include "core/KZClass.h"

class KZObject : public KZRefCounted {
    KZ_REFLECTED_CLASS(KZObject)

    // The class type of the most derived class (KZ_REFLECTED_OBJECT overrides it).
    virtual KZClassType* getClassType() const { return classType(); }
    // A holder referring to this object, typed with its own class.
    virtual KZValueHolderPtr makeReferenceHolder() { return ::makeReferenceHolder(*this); }

    // One member per writable property; members equal to the defaults object's are left out.
    virtual void toJson(Json::Value& out, const KZValueHolderPtr& defaults);
    virtual bool fromJson(const Json::Value& value, KZErrorList& errors);
    virtual std::string toJsonString();
    // A text that is not JSON fails with a message.
    virtual bool fromJsonString(const std::string& text, KZErrorList& errors);

    // A holder of a pointer to this object, typed with its own class's pointer type.
    KZValueHolderPtr makeTypedHolder();
    std::string getClassName() const;
    int getClassTypeId() const;
    // Throws when the class has no such property.
    KZValueHolderPtr getPropertyValue(const std::string& name);
    // An unknown name does nothing; a read-only property is logged and keeps its value.
    void setPropertyValue(const std::string& name, const KZValueHolderPtr& value);
    // Sets every writable property the table names, in name order; other names are skipped.
    void applyPropertyTable(const KZPropertyTable& table);
};

// In the body of a KZObject class T: KZ_REFLECTED_CLASS plus the per-object overrides.
#define KZ_REFLECTED_OBJECT(T)                                                                     \
    KZ_REFLECTED_CLASS(T)                                                                          \
    KZClassType* getClassType() const override {                                                   \
        return T::classType();                                                                     \
    }                                                                                              \
    KZValueHolderPtr makeReferenceHolder() override {                                              \
        return ::makeReferenceHolder<T>(*this);                                                    \
    }

class KZObjectSerializer : public KZClassSerializer {
public:
    bool readFromJson(const KZValueHolderPtr& objectPointer, const Json::Value& value,
                      KZErrorList& errors) override;
    bool readFromString(const KZValueHolderPtr& objectPointer, const std::string& text,
                        KZErrorList& errors) override;
    std::string toString(const KZValueHolderPtr& object) override;
    virtual void objectToJson(Json::Value& out, const KZValueHolderPtr& object);
};

class KZComponentSerializer : public KZObjectSerializer {
public:
    bool valueTableFromJson(KZPropertyTable& table, KZClassType* classType,
                            const Json::Value& value, KZErrorList& errors) override {
        return readPropertyTableFromJson(classType, value, table, errors);
    }
};
