// Shared pieces of the scene tests: a fresh entity under the root per test, nodes made in one
// call, and float comparisons of points.
#pragma once

#include "entity/EntityTestSupport.h"
#include "scene/CO2DNode.h"

#include <gtest/gtest.h>

namespace scenetest {

using entitytest::EntityTest;

// Everything a node is set up with, in the order tests give it.
struct NodeSetup {
    NodeSetup(float x = 0, float y = 0, float width = 0, float height = 0, float rotation = 0,
              float scaling = 1, CO2DPosType posType = CO2D_TOPLEFT,
              CO2DPosType refPosType = CO2D_TOPLEFT, KZ2DVec refPos = {})
        : x(x), y(y), width(width), height(height), rotation(rotation), scaling(scaling),
          posType(posType), refPosType(refPosType), refPos(refPos) {}

    float x, y, width, height, rotation, scaling;
    CO2DPosType posType, refPosType;
    KZ2DVec refPos;
};

inline CO2DNode* addNode(KZEntity* entity, const NodeSetup& setup) {
    CO2DNode* node = entity->addComponent<CO2DNode>();
    node->setPos(setup.x, setup.y);
    node->setWidth(setup.width);
    node->setHeight(setup.height);
    node->setRotation(setup.rotation);
    node->setScaling(setup.scaling);
    node->setPosType(setup.posType);
    node->setRefPosType(setup.refPosType);
    node->setRefPos(setup.refPos);
    return node;
}

// A new child of parent at z-order 0 carrying a node.
inline CO2DNode* childNode(KZEntity* parent, const NodeSetup& setup, int zOrder = 0) {
    return addNode(parent->addNewChild(zOrder, ""), setup);
}

inline void expectNear(const KZ2DVec& actual, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

} // namespace scenetest
