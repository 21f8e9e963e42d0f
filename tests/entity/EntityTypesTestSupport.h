// Fixture of the entity-type tests: test component classes, an asset folder the tests write
// "kze" files into before the manager scans it, and helpers to build entities of a type.
#pragma once

#include "TypesTestComponents.h"
#include "TypesTestSupport.h"

#include "entity/KZComponentDefaults.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"

#include <json/json.h>

class EntityTypesTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        KZEntityTypeMgr::destroy();
        registerTypeTestComponents();
    }
    void TearDown() override {
        KZEntityTypeMgr::destroy();
        KZComponentDefaults::destroy();
        KZEntitySystem::destroy();
        AssetsTest::TearDown();
    }

    // The manager scans the asset folder once, at its creation: write the files first.
    KZEntityTypeMgr* types() { return KZEntityTypeMgr::instance(); }

    std::string writeType(const std::string& name, const std::string& json) {
        return writeAsset(name + ".kze", json);
    }

    KZEntityPtr make(const std::string& typeName) {
        return KZEntitySystem::instance()->createEntity(typeName);
    }

    // Rewrites a type's file and passes the change notice, as the watcher would.
    void rewrite(const std::string& name, const std::string& json) {
        fs->onFileChanged(writeType(name, json), false);
    }

    static Json::Value parse(const std::string& text) {
        Json::Value value;
        std::string messages;
        EXPECT_TRUE(parseEntityTypeJson(text, value, messages)) << messages;
        return value;
    }

    static TNode* node(KZEntity* entity) {
        return dynamic_cast<TNode*>(entity->getComponent(TNode::classId()));
    }
    static TOther* other(KZEntity* entity) {
        return dynamic_cast<TOther*>(entity->getComponent(TOther::classId()));
    }
};
