#include "app/KZRegistration.h"

#include "core/KZMath.h"
#include "core/KZObject.h"
#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DListContainer.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COKeyboard.h"
#include "scene/COMouse.h"
#include "scene/COParticleDrawer.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DCheckBox.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DDropTarget.h"
#include "ui/CO2DTextbox.h"
#include "ui/COGraphicTimer.h"
#include "ui/COSlider.h"
#include "ui/COTimer.h"
#include "ui/COUI.h"

// In its own file: the text component's alignment names clash with the list container's, so
// one source cannot include both headers.
void registerTextComponentClasses();

// A class that an earlier registration already needed (as a base, a property type or an event
// type) is registered once; its line here then does nothing. New subsystems add their classes
// at their place in this order: game components before the value types, the entity after
// KZObject, the engine's components after KZComponent.
void registerEngineClasses(void (*registerGameComponents)()) {
    // The built-in types first, so they are found by name from the start.
    typeOf<void>();
    typeOf<bool>();
    typeOf<int>();
    typeOf<float>();
    typeOf<std::string>();

    // Game components (widgets, play stage, items, map, front end, minigames, particles).
    if (registerGameComponents) {
        registerGameComponents();
    }

    // Engine value types and the object base.
    KZ2DVec::classType();
    KZColor4f::classType();
    KZColor3f::classType();
    KZObject::classType();

    // The entity.
    KZEntity::classType();

    // The engine's random generator starts from a fixed seed, so runs repeat without re-seeding.
    // (The Base64 alphabet is a constant table and needs no set-up.)
    gRandomGenerator.seed(4357);

    // The component base.
    KZComponent::classType();

    // Engine components: 2D scene, text, input routing, mouse and keyboard.
    CO2DNode::classType();
    CO2DRenderable::classType();
    CO2DAnim::classType();
    CO2DContainer::classType();
    CO2DListContainer::classType();
    COAnimate::classType();
    COParticleEmitter::classType();
    COParticleDrawer::classType();
    registerTextComponentClasses();
    KZCOInputSystem::classType();
    COMouse::classType();
    COKeyboard::classType();

    // Widgets.
    COTimer::classType();
    COGraphicTimer::classType();
    CO2DButton::classType();
    CO2DDraggable::classType();
    CO2DDropTarget::classType();
    CO2DCheckBox::classType();
    COSlider::classType();
    COUI::classType();
    CO2DTextbox::classType();
}
