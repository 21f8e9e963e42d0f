// The developer's see-through view: F1 (on release) shows every drawn entity at half opacity
// and, pressed again, gives each its own opacity back.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"

#include <map>

class CODebugger : public KZComponent {
    KZ_REFLECTED_OBJECT(CODebugger)

    explicit CODebugger(KZEntity* owner);
    ~CODebugger() override;

    void onKeyUp(KZEntity* entity, int key);
    bool isSeeThrough() const { return m_seeThrough; }

private:
    struct Saved {
        float opacity = 1.0f;
        KZEventConnectionRef removal;
    };

    void seeThrough(KZEntity* entity);
    void restore();
    void onRemovedFromParent(KZEntity* child, KZEntity* parent);

    bool m_seeThrough = false;
    std::map<KZEntity*, Saved> m_saved;
};
