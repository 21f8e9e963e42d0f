// Small look-changing steps shared by the map's screens: each does nothing for a missing
// entity or component.
#pragma once

#include "base/EntityHelpers.h"

#include <set>
#include <string>

class KZEntity;
class KZPropertySet;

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

// A price or requirement read whole from a table row: the cell's number when it is one whole
// number from low to high; otherwise -1 (nothing is sold for it) and one error line naming the
// file, row and column ("-5", "0" below low, "1e30", "free", or no cell), once per cell in told.
int tableNumber(const KZPropertySet* row, const std::string& column, const std::string& file,
                const std::string& rowKey, int low, int high, std::set<std::string>& told);
} // namespace mapui
