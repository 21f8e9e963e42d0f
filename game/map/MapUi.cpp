/*
 * Finds the map's child entities and changes their look, and reads numbers out of table cells.
 * Lookups and cell reads turn bad content into a null or -1 the caller can test, and log it once
 * through a set of what was already told. The look setters fetch the component they need from the
 * entity and skip silently when it is absent.
 */
#include "map/COMapPrivate.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZPropertySet.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <charconv>

// A null start counts as a missing child. The set holds the path alone, so the same path missing
// under a second entity is not logged again.
KZEntity* COMapPrivate::need(KZEntity* from, const std::string& path) {
    KZEntity* entity = from ? from->getByKey(path) : nullptr;
    if (!entity && missingReported.insert(path).second) {
        KZLOG_ERROR("COMap: no child keyed \"%s\"; that part of the map is left out", path.c_str());
    }
    return entity;
}

// Checks a pointer looked up earlier. It shares its set with need(), so a key reported by either
// stays quiet in the other.
KZEntity* COMapPrivate::have(KZEntity* stored, const char* key) {
    if (!stored && missingReported.insert(key).second) {
        KZLOG_ERROR("COMap: no child keyed \"%s\"; that part of the map is left out", key);
    }
    return stored;
}

namespace mapui {

void setPicture(KZEntity* entity, const std::string& name) {
    if (auto* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr) {
        anim->setResourceName(name);
    }
}

std::string picture(KZEntity* entity) {
    auto* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
    return anim ? anim->getResourceName() : std::string();
}

void setText(KZEntity* entity, const std::string& text) {
    if (auto* label = entity ? entity->getComponent<CO2DPLText>() : nullptr) {
        label->setText(text);
    }
}

void setTextST(KZEntity* entity, const std::string& id) {
    if (auto* label = entity ? entity->getComponent<CO2DPLText>() : nullptr) {
        label->setTextST(id);
    }
}

void setFont(KZEntity* entity, const std::string& font) {
    if (auto* label = entity ? entity->getComponent<CO2DPLText>() : nullptr) {
        label->setFont(font);
    }
}

void setEnabled(KZEntity* entity, bool enabled) {
    if (auto* button = entity ? entity->getComponent<CO2DButton>() : nullptr) {
        button->enabled = enabled;
        // The state is written directly, so picture, font and text position are each refreshed
        // after it.
        button->state = enabled ? CO2DButton::STATE_NORMAL : CO2DButton::STATE_DISABLED;
        button->updateImage();
        button->updateFont();
        button->updateTextPos();
    }
}

void setHoverWhenDisabled(KZEntity* entity, bool hover) {
    if (auto* button = entity ? entity->getComponent<CO2DButton>() : nullptr) {
        button->hoverWhenDisabled = hover;
    }
}

KZEntity* firstOwnChild(KZEntity* entity) {
    auto* button = entity ? entity->getComponent<CO2DButton>() : nullptr;
    for (int i = 0; entity && i < entity->getNumChildren(); ++i) {
        KZEntity* child = entity->getChildAt(i);
        // Without a button component no child is skipped; a button holding only its caption gives
        // null.
        if (!button || child != button->textEntity) {
            return child;
        }
    }
    return nullptr;
}

int tableNumber(const KZPropertySet* row, const std::string& column, const std::string& file,
                const std::string& rowKey, int low, int high, std::set<std::string>& told) {
    const std::string text = row ? row->getStringOr(column, "") : std::string();
    // Only spaces are trimmed: " 12 " gives begin 1 and end 2, so "12" is parsed.
    const std::size_t begin = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    int value = 0;
    if (begin != std::string::npos) {
        const char* first = text.data() + begin;
        const char* last = text.data() + end + 1;
        const auto read = std::from_chars(first, last, value);
        // The parse must end exactly at the last character: "12a" stops at the "a" and is refused.
        // A number too big for int sets an error code, and "+5" fails because from_chars takes no
        // plus sign.
        if (read.ec == std::errc() && read.ptr == last && value >= low && value <= high) {
            return value;
        }
    }
    if (told.insert(file + "|" + rowKey + "|" + column).second) {
        const std::string what =
            text.empty() ? std::string("no value")
                         : formatString("\"%s\", which is not a whole number from %d to %d",
                                        text.c_str(), low, high);
        KZLOG_ERROR("%s, row \"%s\", column \"%s\": %s; nothing is sold for it", file.c_str(),
                    rowKey.c_str(), column.c_str(), what.c_str());
    }
    // A caller can tell this from a real value only while low is 0 or more.
    return -1;
}

} // namespace mapui
