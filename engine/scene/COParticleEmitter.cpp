/*
 * Connects the particle simulation in state to an entity: each update event advances it, draw
 * paints the attached particles, and the simulation calls back through KZParticleHost for
 * positions, sprites and events. When the entity gets a parent, a layer entity is added under that
 * parent, with a drawer that shares the particle list and paints the free particles. Position
 * changes of the emitter's node are copied to the current layer.
 */
#include "scene/COParticleEmitter.h"

#include "scene/COParticleDrawer.h"
#include "scene/KZAnimData.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZParticleMgr.h"
#include "scene/KZParticleSprite.h"

namespace {

// A particle's view of a sprite-sheet animation resource.
class AnimDataSprite : public KZParticleSprite {
public:
    explicit AnimDataSprite(const KZAnimData* data) : m_data(data) {}

    int getFrameCount() const override { return m_data->getFrameCount(); }
    int getFrameDelay(int frame) const override { return m_data->getFrameDelay(frame); }
    int getLoopBeginFrame() const override { return m_data->getLoopBeginFrame(); }
    int getFrameWidth() const override { return m_data->getFrameWidth(); }
    int getFrameHeight() const override { return m_data->getFrameHeight(); }
    void drawFrame(PLGraphics& graphics, int frame) const override {
        m_data->drawFrame(graphics, frame);
    }

private:
    // Borrowed from KZAnimDataMgr: the wrapper releases nothing itself, so it must not be used
    // after releaseSprite has given the name back.
    const KZAnimData* m_data;
};

} // namespace

void COParticleEmitter::registerClass() {
    declareComponentClass<COParticleEmitter, CO2DRenderable>("COParticleEmitter");
}

COParticleEmitter::COParticleEmitter(KZEntity* owner)
    : CO2DRenderable(owner), state(std::make_unique<COParticleEmitterPrivate>(this)) {
    owner->parentNotifier.connect(this, &COParticleEmitter::onParentSet);
    node.notifier.connect(this, &COParticleEmitter::onNodeBound);
    owner->eventUpdate.connect(this, &COParticleEmitter::update);
}

COParticleEmitter::~COParticleEmitter() {
    // Particles, cached sprites and the description go first, while this emitter still serves
    // the simulation; then the drawers left behind have nothing to draw and their layers go.
    state.reset();
    for (const KZEntityPtr& layer : m_layers) {
        KZEntity* parent = layer->getParent();
        // m_layers also holds layers made under earlier parents; one whose parent is itself being
        // destroyed is left where it is.
        if (parent && !parent->isBeingDestroyed()) {
            layer->removeFromParent();
        }
    }
}

void COParticleEmitter::setEmitter(const std::string& name) {
    KZParticleEmitterData* data = KZParticleMgr::instance()->acquire(name, false);
    state->setEmitterData(data, name);
    // Written last, since setEmitterData replaces the name with the description's own, or with an
    // empty one when nothing was acquired.
    state->name = name;
}

void COParticleEmitter::setEmitterData(KZParticleEmitterData* data) {
    state->setEmitterData(data, data ? data->name : "");
}

void COParticleEmitter::update(KZEntity*, float dt) {
    state->update(dt);
}

void COParticleEmitter::draw(PLGraphics& graphics) {
    drawParticles(graphics, *state->list, true);
}

void COParticleEmitter::onParentSet(KZEntity*, KZEntity* parent) {
    // Coming back to the parent that holds the current layer (a z-order change re-adds the
    // entity) keeps that layer: a second one would draw every free particle twice.
    if (!parent || (state->layer && state->layer->getParent() == parent)) {
        return;
    }
    KZEntity* layer = parent->appendNewChild("");
    if (!layer) {
        return;
    }
    m_layers.push_back(layer->selfRef());
    layer->addComponent<CO2DNode>()->setPosVec(getEmitterPos());
    // Shares the list itself, not a copy, so particles born later appear without another call.
    layer->addComponent<COParticleDrawer>()->particles = state->list;
    state->layer = layer;
}

void COParticleEmitter::onNodeBound() {
    CO2DNode* own = node.get();
    if (!own) {
        return;
    }
    own->notifyPosChanged = true;
    // Drops the connection to the node bound before, so that only the current node moves the
    // layer.
    if (nodePosConnection) {
        nodePosConnection->disconnect();
    }
    nodePosConnection = own->eventPosChanged.connect(this, &COParticleEmitter::onNodePosChanged);
    // Aligns the layer at once instead of waiting for the node's first move.
    followNode();
}

void COParticleEmitter::onNodePosChanged(KZEntity*, float, float) {
    followNode();
}

void COParticleEmitter::followNode() {
    if (!state->layer) {
        return;
    }
    if (CO2DNode* layerNode = state->layer->getComponent<CO2DNode>()) {
        layerNode->setPosVec(getEmitterPos());
    }
}

KZ2DVec COParticleEmitter::getEmitterPos() const {
    const CO2DNode* own = node.get();
    return own ? own->getPos() : KZ2DVec(0, 0);
}

KZ2DVec COParticleEmitter::getLayerPos() const {
    const CO2DNode* layerNode = state->layer ? state->layer->getComponent<CO2DNode>() : nullptr;
    return layerNode ? layerNode->getPos() : KZ2DVec(0, 0);
}

const KZParticleSprite* COParticleEmitter::acquireSprite(const std::string& name) {
    const KZAnimData* data = KZAnimDataMgr::instance()->acquire(name, false);
    if (!data) {
        return nullptr;
    }
    // Every call adds a wrapper, so the simulation asks once per name and caches the answer. The
    // wrappers are held by pointer, so the one returned stays where it is when the vector grows.
    m_sprites.push_back(std::make_unique<AnimDataSprite>(data));
    return m_sprites.back().get();
}

void COParticleEmitter::releaseSprite(const std::string& name) {
    KZAnimDataMgr::instance()->release(name);
}
