#include "map/COMapPrivate.h"

#include "core/KZLog.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

KZEntity* COMapPrivate::need(KZEntity* from, const std::string& path) {
    KZEntity* entity = from ? from->getByKey(path) : nullptr;
    if (!entity && missingReported.insert(path).second) {
        KZLOG_ERROR("COMap: no child keyed \"%s\"; that part of the map is left out", path.c_str());
    }
    return entity;
}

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
        if (!button || child != button->textEntity) {
            return child;
        }
    }
    return nullptr;
}

} // namespace mapui
