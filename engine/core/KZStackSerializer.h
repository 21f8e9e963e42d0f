// The serializer of value types held by value (vectors, colours): read from JSON or text
// starting from the type's default value, answered as a value holder of the result.
#pragma once

#include "core/KZClass.h"

template <class T> class KZStackSerializer : public KZClassSerializer {
public:
    bool isCopyable() override { return true; }

    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override {
        T result{};
        if (!readFromJson(makeValueHolder<T*>(&result), value, errors)) {
            return false;
        }
        out = makeValueHolder<T>(result);
        return true;
    }

    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override {
        T result{};
        if (!readFromString(makeValueHolder<T*>(&result), text, errors)) {
            return false;
        }
        out = makeValueHolder<T>(result);
        return true;
    }
};
