/*
 * Turns a fill value into one of three pictures and touches the sprite only when the look differs
 * from the one on screen. setFill compares against the sprite's current picture name and leaves
 * the outcome in the changed flag, which pop reads to decide whether to play its bounce. A pop
 * therefore belongs after the fill it reacts to and before the next fill, which overwrites the
 * flag.
 */
#include "play/COCustomerHeart.h"

#include "base/EntityHelpers.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/COAnimate.h"

#include <cstring>

namespace {
using entityhelp::ownOrNew;

} // namespace

// Exactly 0.5 is still half and 0.001 is the lowest half; 0.0005 shows as empty.
std::string heartPictureFor(const std::string& basePic, float fill) {
    if (fill > 0.5f) {
        return basePic;
    }
    return fill >= 0.001f ? basePic + "Half" : basePic + "Empty";
}

void COCustomerHeart::registerClass() {
    declareComponentClass<COCustomerHeart, KZComponent>("COCustomerHeart")
        .addProperty("basePic", &COCustomerHeart::getBasePic, &COCustomerHeart::setBasePic)
        .addProperty("x", &COCustomerHeart::getX, &COCustomerHeart::setX)
        .addProperty("y", &COCustomerHeart::getY, &COCustomerHeart::setY);
}

COCustomerHeart::COCustomerHeart(KZEntity* owner)
    : KZComponent(owner), d(new COCustomerHeartPrivate()) {
    d->anim = ownOrNew<CO2DAnim>(owner);
    d->node.setEntity(owner);
    d->animate = ownOrNew<COAnimate>(owner);
}

COCustomerHeart::~COCustomerHeart() = default;

void COCustomerHeart::setX(float x) {
    d->x = x;
    if (CO2DNode* node = d->node.operator->()) {
        node->setPosX(x);
    }
}

void COCustomerHeart::setY(float y) {
    d->y = y;
    if (CO2DNode* node = d->node.operator->()) {
        node->setPosY(y);
    }
}

namespace {

// Whether shown is base followed by suffix, without building the name: every waiting
// customer's hearts are filled every frame.
bool showsPicture(const std::string& shown, const std::string& base, const char* suffix) {
    // The length test comes first: it guarantees that base.size() is a valid offset for the last
    // compare, which would throw past the end.
    const size_t suffixLength = std::strlen(suffix);
    return shown.size() == base.size() + suffixLength && shown.compare(0, base.size(), base) == 0 &&
           shown.compare(base.size(), suffixLength, suffix) == 0;
}

} // namespace

void COCustomerHeart::setFill(float fill) {
    // These limits must match heartPictureFor. If they drifted apart, a fill between them would
    // look changed on each call.
    const char* suffix = fill > 0.5f ? "" : fill >= 0.001f ? "Half" : "Empty";
    static const std::string none;
    const std::string& shown = d->anim ? d->anim->getResourceName() : none;
    d->changed = !showsPicture(shown, d->basePic, suffix);
    if (!d->changed) {
        return;
    }
    if (d->anim) {
        d->anim->setResourceName(heartPictureFor(d->basePic, fill));
    }
    // The pads and hover looks are worked out again on the next frame.
    if (COPlayStage* stage = currentPlayStage()) {
        stage->priv()->handChanged = true;
    }
}

void COCustomerHeart::pop(bool force) {
    if (!d->changed && !force) {
        return;
    }
    // Built on the first pop and replayed after that: scale 1 to 2 at 0.2 s, back to 1 at 0.4 s.
    if (!d->popAnimation) {
        d->popAnimation = new KZAnimation();
        const int node = CO2DNode::classId();
        const std::pair<float, float> keys[] = {{0.0f, 1.0f}, {0.2f, 2.0f}, {0.4f, 1.0f}};
        for (const auto& key : keys) {
            KZAnimation::addKey(node, "scaling", d->popAnimation.get(), key.first, key.second, 0);
        }
    }
    if (d->animate) {
        d->animate->play(d->popAnimation);
    }
}
