// Small look-changing steps shared by the map's screens: each does nothing for a missing
// entity or component.
#pragma once

#include "base/EntityHelpers.h"

#include <string>

class KZEntity;

namespace mapui {
using entityhelp::setVisible;

void setPicture(KZEntity* entity, const std::string& name);
std::string picture(KZEntity* entity);
void setText(KZEntity* entity, const std::string& text);
void setTextST(KZEntity* entity, const std::string& id);
void setFont(KZEntity* entity, const std::string& font);
// Enabled with state 0, or disabled with state 3, with the look re-applied.
void setEnabled(KZEntity* button, bool enabled);
void setHoverWhenDisabled(KZEntity* button, bool hover);
using entityhelp::firstChild;

// The first child the entity's type gives it: a button's own caption comes before it.
KZEntity* firstOwnChild(KZEntity* entity);
} // namespace mapui
