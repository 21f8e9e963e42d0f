/*
 * Keeps a layout current by listening to the entity and its children. The constructor hooks the
 * component and child notifications, and as nodes appear their width and height events are hooked
 * too. Size events, new nodes, removed children and the padding setters all end in runLayout,
 * which calls the virtual layout of the derived class. Connections to children are kept by child
 * id, so a removal cuts just that child's.
 */
#include "scene/CO2DContainer.h"

#include "scene/CO2DNode.h"

namespace {

bool isNode(KZComponent* component) {
    return component && component->getClassType()->isKindOf(CO2DNode::classType());
}

// A missing id is normal: a child that never got a node has a notifier connection but no size
// connections.
void cut(std::map<int, KZEventConnectionRef>& connections, int childId) {
    auto found = connections.find(childId);
    if (found == connections.end()) {
        return;
    }
    found->second->disconnect();
    connections.erase(found);
}

} // namespace

void CO2DContainer::registerClass() {
    declareComponentClass<CO2DContainer, KZComponent>("CO2DContainer")
        .addProperty("leftPadding", &CO2DContainer::getLeftPadding, &CO2DContainer::setLeftPadding)
        .addProperty("rightPadding", &CO2DContainer::getRightPadding,
                     &CO2DContainer::setRightPadding)
        .addProperty("topPadding", &CO2DContainer::getTopPadding, &CO2DContainer::setTopPadding)
        .addProperty("bottomPadding", &CO2DContainer::getBottomPadding,
                     &CO2DContainer::setBottomPadding);
}

CO2DContainer::CO2DContainer(KZEntity* owner) : KZComponent(owner) {
    owner->componentNotifier.connect(this, &CO2DContainer::onOwnComponentAdded);
    owner->childNotifier.connect(this, &CO2DContainer::onChildAdded);
    owner->eventChildRemoved.connect(this, &CO2DContainer::onChildRemoved);
}

void CO2DContainer::setLeftPadding(int padding) {
    m_leftPadding = padding;
    runLayout();
}

void CO2DContainer::setRightPadding(int padding) {
    m_rightPadding = padding;
    runLayout();
}

void CO2DContainer::setTopPadding(int padding) {
    m_topPadding = padding;
    runLayout();
}

void CO2DContainer::setBottomPadding(int padding) {
    m_bottomPadding = padding;
    runLayout();
}

void CO2DContainer::runLayout() {
    // A size that a pass changes asks for another pass; running it after this one instead of
    // inside it, and only a few times, ends layouts that would grow for ever.
    if (m_inLayout) {
        // Reached when layout resizes a watched node: its size event comes back through
        // onSizeChanged while the outer loop is still running. The flag makes that loop go round
        // once more.
        m_layoutAgain = true;
        return;
    }
    m_inLayout = true;
    int passes = 0;
    do {
        m_layoutAgain = false;
        layout();
        ++passes;
    } while (m_layoutAgain && passes < maxLayoutPasses);
    m_inLayout = false;
    // A request left over from the last permitted pass is dropped here.
    m_layoutAgain = false;
}

void CO2DContainer::onOwnComponentAdded(KZEntity*, KZComponent* component) {
    if (!isNode(component)) {
        return;
    }
    auto* node = static_cast<CO2DNode*>(component);
    node->eventWidthChanged.connect(this, &CO2DContainer::onSizeChanged);
    node->eventHeightChanged.connect(this, &CO2DContainer::onSizeChanged);
    runLayout();
}

// No layout yet: it waits until the child's notifier reports a node, since only a node has a size
// to watch.
void CO2DContainer::onChildAdded(KZEntity*, KZEntity* child) {
    m_childNotifierConnections[child->id()] =
        child->componentNotifier.connect(this, &CO2DContainer::onChildComponentAdded);
}

void CO2DContainer::onChildComponentAdded(KZEntity* child, KZComponent* component) {
    if (!isNode(component)) {
        return;
    }
    auto* node = static_cast<CO2DNode*>(component);
    m_childWidthConnections[child->id()] =
        node->eventWidthChanged.connect(this, &CO2DContainer::onSizeChanged);
    m_childHeightConnections[child->id()] =
        node->eventHeightChanged.connect(this, &CO2DContainer::onSizeChanged);
    runLayout();
}

void CO2DContainer::onChildRemoved(KZEntity*, KZEntity* child) {
    cut(m_childNotifierConnections, child->id());
    cut(m_childWidthConnections, child->id());
    cut(m_childHeightConnections, child->id());
    // The connections are cut in either case, but an owner that is itself being destroyed is not
    // laid out again.
    if (!owner()->isBeingDestroyed()) {
        runLayout();
    }
}

void CO2DContainer::onSizeChanged(KZEntity*, float) {
    runLayout();
}
