// A seeded "monkey" player for long randomised runs of the real game: each frame it may queue
// a click, a drag, a right-click, a pointer move, Escape, Enter or a typed letter, aimed at the
// live entities that take the mouse, and it tells the host how many fixed steps the frame's
// clock should cover. Header-only: the soak test and the soak tool under bench/ share it.
#pragma once

#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "platform/PLInputSystem.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace monkey {

constexpr int kEscapeKey = 128;
constexpr int kEnterKey = 115;
constexpr int kScreenWidth = 1280, kScreenHeight = 768;

// A live entity that would take a click, with its box on the screen.
struct Target {
    KZEntity* entity;
    int x0, y0, x1, y1;
};

// The pad that asks whether to close the program, when it is up. Its "OK" would end the run, and
// a point aimed at anything under the pad's own buttons may land on it.
inline KZEntity* findExitConfirm(KZEntity* entity) {
    if (entity->entityTypeName() == "mainMenuExitConfirm") {
        return entity;
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        if (KZEntity* found = findExitConfirm(entity->getChildAt(i))) {
            return found;
        }
    }
    return nullptr;
}

inline void collectTargets(KZEntity* entity, std::vector<Target>& out) {
    if (auto* renderable = entity->getComponent<CO2DRenderable>()) {
        if (!renderable->getOwnVisible()) {
            return;
        }
    }
    auto* mouse = entity->getComponent<COMouse>();
    if (mouse && !mouse->getPickEnabled()) {
        return;
    }
    CO2DNode* node = entity->getComponent<CO2DNode>();
    if (mouse && node && node->getWidth() > 0 && node->getHeight() > 0) {
        const KZ2DVec a = node->localToScreen(KZ2DVec(0.0f, 0.0f));
        const KZ2DVec b = node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
        Target target{entity, std::max(0, int(std::min(a.x, b.x))),
                      std::max(0, int(std::min(a.y, b.y))),
                      std::min(kScreenWidth - 1, int(std::max(a.x, b.x))),
                      std::min(kScreenHeight - 1, int(std::max(a.y, b.y)))};
        if (target.x0 < target.x1 && target.y0 < target.y1) {
            out.push_back(target);
        }
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        collectTargets(entity->getChildAt(i), out);
    }
}

// Every live entity under the root that takes the mouse, on screen, in tree order.
inline std::vector<Target> liveTargets() {
    std::vector<Target> targets;
    collectTargets(KZEntitySystem::instance()->getRoot(), targets);
    return targets;
}

// Every entity alive, in the tree or not: ids are handed out in order, so a scratch entity's
// id bounds them. Costs a look-up per id ever handed out; for reports, not for every frame.
inline int entitiesAlive() {
    KZEntitySystem* system = KZEntitySystem::instance();
    const int last = system->createEntity("")->id();
    int count = 0;
    for (int id = 1; id < last; ++id) {
        count += system->getById(id) != nullptr;
    }
    return count;
}

// The error lines of a log text: random play that finds no fault logs none.
inline std::vector<std::string> unexpectedErrors(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find("[error]") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A screen's entity type, or for the screens made without one the component that runs them.
inline std::string screenName(KZEntity* screen) {
    if (!screen->entityTypeName().empty()) {
        return screen->entityTypeName();
    }
    for (const char* component : {"COSplash", "COCinematic"}) {
        if (screen->getCO(component)) {
            return component;
        }
    }
    return "(untyped)";
}

// The window's point of a point of the layout: input records come in the window's pixels and
// the root's node maps them onto the layout, which differs when the window is not 1280 x 768.
inline void toWindow(int& x, int& y) {
    CO2DNode* root = KZEntitySystem::instance()->getRoot()->getComponent<CO2DNode>();
    if (!root) {
        return;
    }
    const KZ2DVec origin = root->parentToLocal(KZ2DVec(0.0f, 0.0f));
    const KZ2DVec unit = root->parentToLocal(KZ2DVec(1000.0f, 1000.0f));
    const float sx = (unit.x - origin.x) / 1000.0f, sy = (unit.y - origin.y) / 1000.0f;
    if (sx > 0.0f && sy > 0.0f) {
        x = int((float(x) - origin.x) / sx + 0.5f);
        y = int((float(y) - origin.y) / sy + 0.5f);
    }
}

class Monkey {
public:
    explicit Monkey(uint32_t seed) : m_random(seed) {}

    // Queues this frame's input and returns the fixed steps the frame's clock should cover:
    // mostly a few, now and then a burst of up to a second.
    int frame() {
        if (m_pending.empty()) {
            plan();
        }
        for (const Input& input : m_pending.front()) {
            INEVENTPtr event(new INEVENT);
            event->device = input.device;
            event->action = input.action;
            event->x = event->prevX = input.x;
            event->y = event->prevY = input.y;
            event->code = input.code;
            PLInputSystem::instance()->pushEvent(event);
        }
        m_pending.pop_front();
        recordScreens();
        ++m_frames;
        return roll(20) == 0 ? 30 + roll(31) : 2 + roll(5);
    }

    long frames() const { return m_frames; }
    long actions() const { return m_actions; }
    // The types of the root's children seen so far: the screens visited.
    const std::set<std::string>& screens() const { return m_screens; }

private:
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    struct Input {
        int32_t device, action, x, y;
        uint32_t code;
    };
    static Input mouse(int32_t action, int x, int y, uint32_t button = 0) {
        return Input{INEVENT::DEVICE_MOUSE, action, x, y, button};
    }
    static Input key(int32_t action, uint32_t code) {
        return Input{INEVENT::DEVICE_KEYBOARD, action, 0, 0, code};
    }

    // A point of a live target (its middle or anywhere in its box), or anywhere on the screen
    // when none is live.
    void aim(int& x, int& y) {
        const std::vector<Target> targets = liveTargets();
        if (targets.empty() || roll(10) == 0) {
            x = roll(kScreenWidth);
            y = roll(kScreenHeight);
            toWindow(x, y);
            return;
        }
        // Later targets are drawn on top: favour them, as pads and pop-ups come last.
        const int n = static_cast<int>(targets.size());
        const int index = roll(2) == 0 ? n - 1 - roll(std::min(n, 8)) : roll(n);
        const Target& t = targets[index];
        if (roll(2) == 0) {
            x = (t.x0 + t.x1) / 2;
            y = (t.y0 + t.y1) / 2;
        } else {
            x = t.x0 + roll(t.x1 - t.x0);
            y = t.y0 + roll(t.y1 - t.y0);
        }
        toWindow(x, y);
    }

    // The next action, as the input of one or more frames.
    void plan() {
        ++m_actions;
        int x = 0, y = 0;
        if (KZEntity* exitPad = findExitConfirm(KZEntitySystem::instance()->getRoot())) {
            // Only its cancel button, in the middle.
            KZEntity* cancel = exitPad->getByKey("pad.cancel");
            CO2DNode* node = cancel ? cancel->getComponent<CO2DNode>() : nullptr;
            if (node) {
                const KZ2DVec centre =
                    node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
                x = int(centre.x);
                y = int(centre.y);
                toWindow(x, y);
                m_pending.push_back({mouse(INEVENT::ACTION_MOVE, x, y),
                                     mouse(INEVENT::ACTION_DOWN, x, y)});
                m_pending.push_back({mouse(INEVENT::ACTION_UP, x, y)});
            } else {
                m_pending.push_back({key(INEVENT::ACTION_DOWN, kEscapeKey)});
                m_pending.push_back({key(INEVENT::ACTION_UP, kEscapeKey)});
            }
            return;
        }
        const int choice = roll(100);
        if (choice < 45) { // click
            aim(x, y);
            m_pending.push_back({mouse(INEVENT::ACTION_MOVE, x, y),
                                 mouse(INEVENT::ACTION_DOWN, x, y)});
            m_pending.push_back({mouse(INEVENT::ACTION_UP, x, y)});
        } else if (choice < 62) { // drag from one target to another
            aim(x, y);
            int x1 = 0, y1 = 0;
            aim(x1, y1);
            m_pending.push_back({mouse(INEVENT::ACTION_MOVE, x, y),
                                 mouse(INEVENT::ACTION_DOWN, x, y)});
            const int moves = 2 + roll(4);
            for (int i = 1; i <= moves; ++i) {
                m_pending.push_back({mouse(INEVENT::ACTION_MOVE, x + (x1 - x) * i / moves,
                                           y + (y1 - y) * i / moves)});
            }
            m_pending.push_back({mouse(INEVENT::ACTION_UP, x1, y1)});
        } else if (choice < 72) { // right-click
            aim(x, y);
            m_pending.push_back({mouse(INEVENT::ACTION_MOVE, x, y),
                                 mouse(INEVENT::ACTION_DOWN, x, y, 1)});
            m_pending.push_back({mouse(INEVENT::ACTION_UP, x, y, 1)});
        } else if (choice < 84) { // pointer moves
            aim(x, y);
            m_pending.push_back({mouse(INEVENT::ACTION_MOVE, x, y)});
        } else if (choice < 87) {
            m_pending.push_back({key(INEVENT::ACTION_DOWN, kEscapeKey)});
            m_pending.push_back({key(INEVENT::ACTION_UP, kEscapeKey)});
        } else if (choice < 90) {
            m_pending.push_back({key(INEVENT::ACTION_DOWN, kEnterKey)});
            m_pending.push_back({key(INEVENT::ACTION_UP, kEnterKey)});
        } else if (choice < 93) { // a letter, for the name boxes
            m_pending.push_back({key(INEVENT::ACTION_CHAR, uint32_t('a' + roll(26)))});
        } else { // a pause of a few frames
            for (int i = roll(10); i >= 0; --i) {
                m_pending.push_back({});
            }
        }
    }

    void recordScreens() {
        KZEntity* root = KZEntitySystem::instance()->getRoot();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            m_screens.insert(screenName(root->getChildAt(i)));
        }
    }

    std::mt19937 m_random;
    std::deque<std::vector<Input>> m_pending;
    std::set<std::string> m_screens;
    long m_frames = 0;
    long m_actions = 0;
};

} // namespace monkey
