// The render tree: every entity with a CO2DRenderable and the ancestors leading to one, each
// level in z-order then id, and the render pass that draws it once a frame.
#pragma once

#include "core/KZSingleton.h"
#include "entity/KZCOSubSystem.h"
#include "scene/CO2DRenderable.h"

class PLGraphics;

class KZCO2DRenderSystem : public KZSingleton<KZCO2DRenderSystem, KZSingletonAutoDestroy>,
                           public KZCOSubSystem<CO2DRenderable> {
public:
    ~KZCO2DRenderSystem() override;

    // Draws one subtree: children below the entity, its background and content, children above.
    void drawNode(PLGraphics& graphics, const Wrapper* wrapper);
    // The whole tree, from the root wrapper.
    void drawTree(PLGraphics& graphics) { drawNode(graphics, rootWrapper); }

private:
    friend class KZSingleton<KZCO2DRenderSystem, KZSingletonAutoDestroy>;
    KZCO2DRenderSystem();

    void drawChildren(PLGraphics& graphics, const Wrapper* wrapper, size_t& index, bool behind);
    // The tree mirrors the entity system's root: it goes when that root is released.
    void onRootReleased();
};
