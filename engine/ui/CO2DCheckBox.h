// A check box: a click toggles it and raises eventToggled; a mark child keyed "checkBoxMark"
// shows the checked state, and the box picture switches while the pointer is over it.
#pragma once

#include "core/KZValueTypes.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "scene/COMouse.h"

#include <string>

class CO2DAnim;

class CO2DCheckBox : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DCheckBox)

    explicit CO2DCheckBox(KZEntity* owner);

    // Replaces or removes the mark; raises nothing.
    void setChecked(bool state);
    bool getChecked() const { return checked; }

    const std::string& getResourceNameCheckBoxMark() const { return resourceNameCheckBoxMark; }
    void setResourceNameCheckBoxMark(const std::string& name) { resourceNameCheckBoxMark = name; }
    const std::string& getResourceNameCheckBoxNormal() const { return resourceNameCheckBoxNormal; }
    void setResourceNameCheckBoxNormal(const std::string& name);
    const std::string& getResourceNameCheckBoxOver() const { return resourceNameCheckBoxOver; }
    void setResourceNameCheckBoxOver(const std::string& name) { resourceNameCheckBoxOver = name; }
    const std::string& getResourceNameCheckBoxDisable() const {
        return resourceNameCheckBoxDisable;
    }
    void setResourceNameCheckBoxDisable(const std::string& name) {
        resourceNameCheckBoxDisable = name;
    }
    const KZ2DVec& getMarkPos() const { return markPos; }
    void setMarkPos(const KZ2DVec& pos) { markPos = pos; }

    KZCOAutoPtr<COMouse> mouse;
    bool checked = false;
    std::string resourceNameCheckBoxMark;
    std::string resourceNameCheckBoxNormal;
    std::string resourceNameCheckBoxOver;
    // Kept for the data; the check box does not show it.
    std::string resourceNameCheckBoxDisable;
    KZ2DVec markPos;

    KZEvent<void(bool)> eventToggled;

private:
    void connectMouseEvents();
    void onClick(KZEntity* entity);
    void onMouseIn(KZEntity* entity);
    void onMouseOut(KZEntity* entity);
    void removeMark();
    // The box's own picture; null with an error line when the entity has none.
    CO2DAnim* boxPicture() const;
};
