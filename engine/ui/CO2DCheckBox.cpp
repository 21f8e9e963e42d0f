/*
 * Keeps a check box's mark child and box picture in step with its state and the pointer. A click
 * flips the state through setChecked(), which builds or removes the mark, and then raises
 * eventToggled; setting the property from code takes the same path without the event. The mark's
 * position and picture name are read only while a mark is being built, so a later change to either
 * shows at the next setChecked(true).
 */
#include "ui/CO2DCheckBox.h"

#include "core/KZLog.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"

namespace {
const char* const kMarkKey = "checkBoxMark";
const char* const kMarkType = "KZ2DAnim";
} // namespace

CO2DCheckBox::CO2DCheckBox(KZEntity* owner) : KZComponent(owner) {
    mouse.setEntity(owner);
    mouse.notifier.connect(this, &CO2DCheckBox::connectMouseEvents);
}

void CO2DCheckBox::connectMouseEvents() {
    COMouse* source = mouse.get();
    source->eventLeftMouseClick.connect(this, &CO2DCheckBox::onClick);
    source->eventMouseIn.connect(this, &CO2DCheckBox::onMouseIn);
    source->eventMouseOut.connect(this, &CO2DCheckBox::onMouseOut);
}

CO2DAnim* CO2DCheckBox::boxPicture() const {
    CO2DAnim* picture = owner()->getComponent<CO2DAnim>();
    if (!picture) {
        KZLOG_ERROR("Check box entity has no CO2DAnim");
    }
    return picture;
}

void CO2DCheckBox::removeMark() {
    if (KZEntity* old = owner()->getByKey(kMarkKey)) {
        old->removeFromParent();
    }
}

// True on an already checked box is not skipped: the old mark is swapped for a fresh one.
void CO2DCheckBox::setChecked(bool state) {
    if (!state) {
        removeMark();
        checked = false;
        return;
    }
    // The new child has no key yet, so removeMark() finds the previous mark and not this one. The
    // key is handed over only after the old mark is gone.
    KZEntity* mark = owner()->appendNewChild(kMarkType);
    removeMark();
    owner()->setKeyToChild(kMarkKey, mark);
    if (CO2DNode* node = mark->getComponent<CO2DNode>()) {
        node->setPos(markPos.x, markPos.y);
    } else {
        KZLOG_ERROR("Check box mark has no CO2DNode");
    }
    if (CO2DAnim* picture = mark->getComponent<CO2DAnim>()) {
        picture->setResourceName(resourceNameCheckBoxMark);
    } else {
        KZLOG_ERROR("Check box mark has no CO2DAnim");
    }
    checked = true;
}

void CO2DCheckBox::setResourceNameCheckBoxNormal(const std::string& name) {
    if (CO2DAnim* picture = boxPicture()) {
        picture->setResourceName(name);
    }
    // Stored even when there is no picture, because onMouseOut() restores the box from this name.
    resourceNameCheckBoxNormal = name;
}

void CO2DCheckBox::onClick(KZEntity*) {
    // The state changes before the event, so a click on an unchecked box raises true and a
    // listener calling getChecked() reads the same value.
    setChecked(!checked);
    eventToggled.raise(checked);
}

void CO2DCheckBox::onMouseIn(KZEntity*) {
    // Without an over name the box keeps its current picture.
    if (resourceNameCheckBoxOver.empty()) {
        return;
    }
    if (CO2DAnim* picture = boxPicture()) {
        picture->setResourceName(resourceNameCheckBoxOver);
    }
}

void CO2DCheckBox::onMouseOut(KZEntity*) {
    if (CO2DAnim* picture = boxPicture()) {
        picture->setResourceName(resourceNameCheckBoxNormal);
    }
}

void CO2DCheckBox::registerClass() {
    declareComponentClass<CO2DCheckBox, KZComponent>("CO2DCheckBox")
        .addProperty("checked", &CO2DCheckBox::getChecked, &CO2DCheckBox::setChecked)
        .addProperty("resourceNameCheckBoxMark", &CO2DCheckBox::getResourceNameCheckBoxMark,
                     &CO2DCheckBox::setResourceNameCheckBoxMark)
        .addProperty("resourceNameCheckBoxNormal", &CO2DCheckBox::getResourceNameCheckBoxNormal,
                     &CO2DCheckBox::setResourceNameCheckBoxNormal)
        .addProperty("resourceNameCheckBoxOver", &CO2DCheckBox::getResourceNameCheckBoxOver,
                     &CO2DCheckBox::setResourceNameCheckBoxOver)
        .addProperty("resourceNameCheckBoxDisable", &CO2DCheckBox::getResourceNameCheckBoxDisable,
                     &CO2DCheckBox::setResourceNameCheckBoxDisable)
        .addProperty("markPos", &CO2DCheckBox::getMarkPos, &CO2DCheckBox::setMarkPos);
}
