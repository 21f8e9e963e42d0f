#include "scene/KZCO2DRenderSystem.h"

#include "platform/PLGraphics.h"

#include <cstdint>

namespace {

// A frame's walk finds most of its entities out of cache: the update and the present in
// between touch far more memory. Asking for the lines a little ahead of their use lets those
// misses overlap instead of queueing one after another.
__attribute__((always_inline)) inline void prefetchLine(const void* address) {
    __builtin_prefetch(address);
}

// Every line of [begin, end).
__attribute__((always_inline)) inline void prefetchSpan(const void* begin, const void* end) {
    const uintptr_t last = (reinterpret_cast<uintptr_t>(end) - 1) & ~uintptr_t(63);
    for (uintptr_t line = reinterpret_cast<uintptr_t>(begin) & ~uintptr_t(63); line <= last;
         line += 64) {
        prefetchLine(reinterpret_cast<const void*>(line));
    }
}

// What drawNode reads of a renderable: its vtable, its flags and draw state just before the
// node pointer, and that pointer with its checked copy behind the pointer's listener base.
__attribute__((always_inline)) inline void prefetchRenderable(const CO2DRenderable* renderable) {
    prefetchLine(renderable);
    const char* state = reinterpret_cast<const char*>(&renderable->drawState);
    prefetchSpan(state - 8, reinterpret_cast<const char*>(&renderable->node) + 72);
}

// What the draw state's refresh reads of a node: its flags, box and transforms.
__attribute__((always_inline)) inline void prefetchNode(const CO2DNode* node) {
    prefetchSpan(&node->localDirty, &node->pivot + 1);
}

// Siblings asked for ahead of the one drawn: enough to cover a miss's wait with a leaf's work.
// Two stages, so that no prefetch waits on a line asked for in the same step: the entity and
// renderable of the sibling twice as far, then the node of the one whose renderable came in.
constexpr size_t kPrefetchDistance = 4;

template <class Wrapper>
__attribute__((always_inline)) inline void prefetchRenderableOf(const Wrapper* wrapper) {
    // The id and z-order lie in the entity's first two lines.
    prefetchSpan(wrapper->entity, reinterpret_cast<const char*>(wrapper->entity) + 128);
    if (const CO2DRenderable* renderable = wrapper->component) {
        prefetchRenderable(renderable);
    }
    // Its own children's list, read as soon as it is drawn.
    if (!wrapper->children.empty()) {
        prefetchLine(&wrapper->children[0]);
    }
}

template <class Wrapper>
__attribute__((always_inline)) inline void prefetchNodeOf(const Wrapper* wrapper) {
    if (const CO2DRenderable* renderable = wrapper->component) {
        if (const KZComponent* node = renderable->node.component()) {
            prefetchNode(static_cast<const CO2DNode*>(node));
        }
    }
}

} // namespace

KZCO2DRenderSystem::KZCO2DRenderSystem() {
    KZEntitySystem* entities = KZEntitySystem::instance();
    entities->registerSubSystem(CO2DRenderable::classId(), this);
    entities->eventRootReleased.connect(this, &KZCO2DRenderSystem::onRootReleased);
}

KZCO2DRenderSystem::~KZCO2DRenderSystem() {
    if (KZEntitySystem* entities = KZEntitySystem::existingInstance()) {
        if (entities->getSubSystem(CO2DRenderable::classId()) == this) {
            entities->unregisterSubSystem(CO2DRenderable::classId());
        }
    }
}

void KZCO2DRenderSystem::onRootReleased() {
    destroy();
}

void KZCO2DRenderSystem::drawNode(PLGraphics& graphics, const Wrapper* wrapper) {
    CO2DRenderable* renderable = wrapper->component;
    if (renderable && !renderable->getOwnVisible()) {
        return;
    }
    bool pushed = false;
    CO2DNode* node = nullptr;
    if (renderable) {
        graphics.pushState(*renderable->getDrawState());
        pushed = true;
        node = renderable->node.get();
    } else if ((node = wrapper->entity->getComponent<CO2DNode>())) {
        const PLTransform2D& transform = node->getTransform();
        graphics.pushNodeTransform(transform, node->getRotation(), node->getScaling());
        pushed = true;
    }
    size_t index = 0;
    drawChildren(graphics, wrapper, index, true);
    if (renderable) {
        // Without a node there is no box to fill.
        if (renderable->getDrawBG() && node) {
            const KZColor3f& bg = renderable->getBgColor();
            graphics.fillRect(bg.r, bg.g, bg.b, truncateToInt(node->getWidth()),
                              truncateToInt(node->getHeight()));
        }
        renderable->draw(graphics);
    }
    drawChildren(graphics, wrapper, index, false);
    if (pushed) {
        graphics.popState();
    }
}

void KZCO2DRenderSystem::drawChildren(PLGraphics& graphics, const Wrapper* wrapper, size_t& index,
                                      bool behind) {
    const size_t count = wrapper->children.size();
    if (behind) {
        // The children's wrappers at once, then what the first few of them lead to.
        for (size_t i = 0; i < count; ++i) {
            prefetchLine(wrapper->children[i]);
        }
        for (size_t i = 0; i < count && i < 2 * kPrefetchDistance; ++i) {
            prefetchRenderableOf(wrapper->children[i]);
        }
        for (size_t i = 0; i < count && i < kPrefetchDistance; ++i) {
            prefetchNodeOf(wrapper->children[i]);
        }
    }
    for (; index < count; ++index) {
        const Wrapper* child = wrapper->children[index];
        if (behind && child->entity->zOrder() >= 0) {
            return;
        }
        if (index + 2 * kPrefetchDistance < count) {
            prefetchRenderableOf(wrapper->children[index + 2 * kPrefetchDistance]);
        }
        if (index + kPrefetchDistance < count) {
            prefetchNodeOf(wrapper->children[index + kPrefetchDistance]);
        }
        drawNode(graphics, child);
    }
}
