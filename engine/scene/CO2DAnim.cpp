#include "scene/CO2DAnim.h"

#include "core/KZLog.h"
#include "scene/COMouse.h"
#include "scene/KZAnimDataMgr.h"

namespace {

// The mouse hit test asks the owner's sprite, when it has one, for its pixels.
bool spriteHitTest(KZEntity* owner, int x, int y, bool& hit) {
    CO2DAnim* sprite = owner->getComponent<CO2DAnim>();
    if (!sprite) {
        return false;
    }
    hit = sprite->hitTest(x, y);
    return true;
}

} // namespace

void CO2DAnim::registerClass() {
    declareComponentClass<CO2DAnim, CO2DRenderable>("CO2DAnim")
        .addProperty("resourceName", &CO2DAnim::getResourceName, &CO2DAnim::setResourceName);
    COMouse::setSpriteHitTest(&spriteHitTest);
}

CO2DAnim::CO2DAnim(KZEntity* owner) : CO2DRenderable(owner) {
    node.notifier.connect(this, &CO2DAnim::reset);
    m_updateId = owner->eventUpdate.connect(this, &CO2DAnim::onUpdate)->eventId();
}

CO2DAnim::~CO2DAnim() {
    releaseData();
    m_resourceName.clear();
}

void CO2DAnim::releaseData() {
    if (!m_data) {
        return;
    }
    if (m_dataConnection) {
        m_dataConnection->disconnect();
        m_dataConnection.reset();
    }
    m_data = nullptr;
    if (KZAnimDataMgr* manager = KZAnimDataMgr::existingInstance()) {
        manager->release(m_resourceName);
    }
}

void CO2DAnim::setResourceName(const std::string& name) {
    if (name == m_resourceName) {
        return;
    }
    releaseData();
    COMouse::noteChange(owner());
    m_resourceName = name;
    if (!name.empty()) {
        m_data = KZAnimDataMgr::instance()->acquire(name, false);
        if (m_data) {
            m_dataConnection = m_data->eventChanged.connect(this, &CO2DAnim::reset);
            reset();
        }
    }
    wake();
    eventResourceChanged.raise(owner(), name);
}

void CO2DAnim::reset() {
    CO2DNode* box = node.get();
    if (!box || !m_data) {
        return;
    }
    m_loopCount = 0;
    m_frameTime = 0.0f;
    m_loopsDone = 0;
    m_currentFrame = 0;
    COMouse::noteChange(owner());
    m_playing = true;
    wake();
    box->setWidth(static_cast<float>(m_data->getFrameWidth()));
    box->setHeight(static_cast<float>(m_data->getFrameHeight()));
    // A blend mode chosen for this sprite wins over the resource's.
    if (drawState.blendMode == KZ_BLEND_NORMAL) {
        drawState.blendMode = m_data->getBlendMode();
    }
}

void CO2DAnim::play() {
    m_currentFrame = 0;
    COMouse::noteChange(owner());
    m_frameTime = 0.0f;
    m_playing = true;
    wake();
}

void CO2DAnim::finish() {
    m_playing = false;
    eventFinished.raise(owner());
}

void CO2DAnim::setLoopCount(int count) {
    m_loopCount = count;
    m_loopsDone = 0;
    wake();
}

void CO2DAnim::setFrame(int frame) {
    const int count = m_data ? m_data->getFrameCount() : 0;
    if (frame < 0 || frame >= count) {
        KZLOG_ERROR("setFrame: frame %d is outside the %d frames of %s", frame, count,
                    m_resourceName.c_str());
        return;
    }
    m_currentFrame = frame;
    m_frameTime = 0.0f;
    COMouse::noteChange(owner());
    wake();
}

void CO2DAnim::wake() {
    owner()->eventUpdate.wakeListener(m_updateId);
}

// Nothing changes on the updates of a stopped or finished sprite, nor on those of a still
// picture with no delay once it is back on its frame: each such update only returns, or
// steps over the delay onto the same frame and time. Any call that changes that wakes it.
bool CO2DAnim::idle() const {
    if (!m_playing || (m_loopCount != 0 && m_loopsDone == m_loopCount)) {
        return true;
    }
    return m_data && m_data->getFrameCount() == 1 && m_data->getFrameDelay(0) == 0 &&
           m_loopCount == 0 && m_loopsDone == 1 && m_currentFrame == 0 && m_frameTime == 0.0f;
}

void CO2DAnim::onUpdate(KZEntity*, float step) {
    if (idle() && step >= 0.0f) {
        owner()->eventUpdate.restListener(m_updateId);
        return;
    }
    if (!m_playing || (m_loopCount != 0 && m_loopsDone == m_loopCount)) {
        return;
    }
    const int count = m_data ? m_data->getFrameCount() : 0;
    // A picture that could not be decoded has no frames to advance through; a counted play of
    // it is over at once, so whatever waits for its end is not held.
    if (count == 0) {
        if (m_loopCount != 0) {
            m_loopsDone = m_loopCount;
            finish();
        }
        return;
    }
    m_frameTime += step;
    if (m_frameTime <= m_data->getFrameDelay(m_currentFrame) / 1000.0) {
        return;
    }
    if (m_currentFrame < count - 1) {
        COMouse::noteChange(owner());
        ++m_currentFrame;
        m_frameTime = 0.0f;
        return;
    }
    m_loopsDone = m_loopCount == 0 ? 1 : m_loopsDone + 1;
    if (m_loopCount != 0 && m_loopsDone == m_loopCount) {
        COMouse::noteChange(owner());
        finish();
        return;
    }
    // A still picture loops onto its own frame every update: nothing under the pointer
    // changed, and saying so would make the pointer look under itself again each frame.
    const int loopBegin = m_data->getLoopBeginFrame();
    if (loopBegin != m_currentFrame) {
        COMouse::noteChange(owner());
    }
    m_currentFrame = loopBegin;
    m_frameTime = 0.0f;
}

bool CO2DAnim::hitTest(int x, int y) {
    CO2DNode* box = node.get();
    if (!m_data || !box) {
        return false;
    }
    if (x < 0 || y < 0 || static_cast<float>(x) >= box->getWidth() ||
        static_cast<float>(y) >= box->getHeight()) {
        return false;
    }
    if (m_data->getFrameAlpha(m_currentFrame, x, y) == 0) {
        return false;
    }
    return containsPoint(static_cast<float>(x), static_cast<float>(y));
}

void CO2DAnim::draw(PLGraphics& graphics) {
    if (m_data) {
        m_data->drawFrame(graphics, m_currentFrame);
    }
}
