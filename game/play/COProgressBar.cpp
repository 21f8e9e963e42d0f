/*
 * Turns a takings value into a bar width and slides the entity's node to it. setThresholds has to
 * run first, because it stores the targets and the full width that widthFor scales by. setValue
 * then works out the new width and plays a slide to it, or sets the node to zero width while the
 * stage restarts.
 */
#include "play/COProgressBar.h"

#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"

#include <algorithm>

struct COProgressBarPrivate {
    int goal = 0;
    int expert = 0;
    int master = 0;
    int fullWidth = 0;
    COAnimate* animator = nullptr;
    float currentWidth = 0.0f;
};

namespace {
// One segment's share of the bar: a segment without span is full once its end is reached.
double segmentShare(int value, int from, int to, double weight) {
    const int span = to - from;
    if (span <= 0) {
        return value >= to ? weight : 0.0;
    }
    // Clamped to 0..span, so the share stays between 0 and weight: from 100 to 200 at weight 30, a
    // value of 150 gives 15.
    const int filled = value > to ? span : std::max(value - from, 0);
    return static_cast<double>(filled) / span * weight;
}
} // namespace

void COProgressBar::registerClass() {
    declareComponentClass<COProgressBar, KZComponent>("COProgressBar");
}

COProgressBar::COProgressBar(KZEntity* owner) : KZComponent(owner), d(new COProgressBarPrivate()) {
    d->animator = owner->getComponent<COAnimate>();
    if (!d->animator) {
        d->animator = owner->addComponent<COAnimate>();
    }
    if (CO2DRenderable* renderable = owner->getComponent<CO2DRenderable>()) {
        renderable->setClipContents(true);
    }
}

// Defaulted here because unique_ptr needs the complete COProgressBarPrivate to delete it.
COProgressBar::~COProgressBar() = default;

void COProgressBar::setThresholds(int goal, int expert, int master) {
    d->goal = goal;
    d->expert = expert;
    d->master = master;
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    // Once setValue has changed the node's width, another call would take that width as the full
    // one.
    d->fullWidth = node ? static_cast<int>(node->getWidth()) : 0;
}

float COProgressBar::widthFor(int value) const {
    // Summed in percent: with targets 100, 200 and 300 and a full width of 200, a value of 150
    // gives 40 + 15 + 0, so a width of 110.
    double share = 0.0;
    if (d->goal <= 0) {
        share += value >= d->goal ? 40.0 : 0.0;
    } else {
        share += static_cast<double>(std::min(value, d->goal)) / d->goal * 40.0;
    }
    share += segmentShare(value, d->goal, d->expert, 30.0);
    share += segmentShare(value, d->expert, d->master, 30.0);
    return static_cast<float>(share * d->fullWidth / 100.0);
}

float COProgressBar::getCurrentWidth() const {
    return d->currentWidth;
}

void COProgressBar::setValue(int value) {
    const float width = widthFor(value);
    COPlayStage* stage = currentPlayStage();
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    if (stage && stage->priv()->restarting) {
        // A slide still running from the last payment would end at its old width.
        if (d->animator) {
            d->animator->play(KZAnimationPtr());
        }
        if (node) {
            node->setWidth(0.0f);
        }
    } else if (d->animator) {
        KZAnimationPtr slide = new KZAnimation();
        // The slide starts from the previous target, so currentWidth may only be overwritten after
        // this.
        KZAnimation::addKey(CO2DNode::classId(), "width", slide.get(), 0.0f, d->currentWidth, 0);
        KZAnimation::addKey(CO2DNode::classId(), "width", slide.get(), 0.5f, width, 0);
        d->animator->play(slide);
    }
    d->currentWidth = width;
}
