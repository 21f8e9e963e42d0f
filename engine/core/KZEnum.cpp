/*
 * Converts enum values to and from their names, using two maps that addValueName fills together.
 * Reading JSON accepts only strings and continues in fromString, while writing looks the value up
 * in the opposite map.
 */
#include "core/KZEnum.h"

void KZEnumType::addValueName(int value, const std::string& name) {
    m_valueNames[value] = name;
    // Two names for one value both read back: after (1, "A") and (1, "B"), either gives 1, but 1
    // is written as "B".
    m_nameValues[name] = value;
}

bool KZEnumType::fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) {
    if (!value.isString()) {
        appendError(errors, "%s: invalid value", getName().c_str());
        return false;
    }
    return fromString(out, value.asString(), errors);
}

bool KZEnumType::fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) {
    auto found = m_nameValues.find(text);
    if (found == m_nameValues.end()) {
        appendError(errors, "%s: %s is not a valid value", getName().c_str(), text.c_str());
        return false;
    }
    // The int holder takes convert's integral branch, which makes a holder of the enum type.
    out = convert(makeValueHolder<int>(found->second));
    return true;
}

void KZEnumType::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    if (!holder || holder->getType() != this) {
        return;
    }
    auto found = m_valueNames.find(getValue(holder));
    // A value without a name leaves out as it was.
    if (found != m_valueNames.end()) {
        out = Json::Value(found->second);
    }
}

std::string KZEnumType::toString(const KZValueHolderPtr& holder) {
    if (!holder || holder->getType() != this) {
        return "N/A";
    }
    auto found = m_valueNames.find(getValue(holder));
    return found == m_valueNames.end() ? "N/A" : found->second;
}

bool KZEnumType::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return a && b && a->getType() == this && b->getType() == this && getValue(a) == getValue(b);
}
