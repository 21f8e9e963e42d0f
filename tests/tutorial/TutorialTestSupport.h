// A shop floor with a tutorial host: small tutorial, blocker, balloon and light types written as
// JSON fixtures, scripts written into the tutorial folder, and a tutorial started as the play
// stage starts it (an entity of type "tutorial" under the stage, then COTutorial::start).
#pragma once

#include "play/ShopFloorTestSupport.h"

#include "play/COCustomerBalloon.h"
#include "scene/CO2DAnim.h"
#include "tutorial/COTutorial.h"

#include <string>

namespace tut {

using frontend::box;
using frontend::rgb;

class TutorialTest : public play::ShopFloorTest {
protected:
    void SetUp() override {
        play::ShopFloorTest::SetUp();
        d->dayBuilt = true;
        d->tutorialPending = true;
    }
    void TearDown() override {
        tutorialEntity = nullptr;
        tutorial = nullptr;
        play::ShopFloorTest::TearDown();
    }

    void writeFloorAssets() override {
        writeType("tutorial", "{\"CO2DNode\": {}, \"COTutorial\": {}}");
        writeType("tutorialBlocker", "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, "
                                     "\"CO2DAnim\": {}, \"COMouse\": {}}");
        auto arrow = [](const std::string& key, float x, float y) {
            return box(key, x, y, 12, 12, rgb(1, 0, 0), "\"COAnimate\": {}");
        };
        writeType("smallTutorialBalloon",
                  "{\"CO2DNode\": {\"width\": 200, \"height\": 80}, \"CO2DAnim\": "
                  "{\"resourceName\": \"balloonPic\"}, \"children\": [" +
                      frontend::text("text", 10, 10, "kept") +
                      ", {\"key\": \"pic\", \"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                      "\"typePic\"}}, " +
                      frontend::button("ok", "btn", 150, 50) + ", " + arrow("arrowSE", 100, 60) +
                      ", " + arrow("arrowW", 0, 30) + ", " + arrow("tip", 50, 0) + "]}");
        writeType("plainTutorialBalloon", "{\"CO2DNode\": {\"width\": 200, \"height\": 80}, "
                                          "\"CO2DAnim\": {\"resourceName\": \"balloonPic\"}}");
        // The balloon of a step without a size: a step the player cannot see ends its tutorial.
        writeType("TutorialBalloon",
                  "{\"CO2DNode\": {\"width\": 200, \"height\": 80}, \"CO2DAnim\": {}}");
        for (const char* light :
             {"tutorialLight", "tutorialLightSmall", "tutorialLightBig", "tutorialLight3BT"}) {
            writeType(light, box("", 0, 0, 20, 20, rgb(1, 1, 0)));
        }
        writePicture("balloonPic", 200, 80, 250, 250, 240);
        writePicture("typePic", 8, 8, 1, 2, 3);
        writePicture("picA", 8, 8, 10, 20, 30);
        writePicture("picB_Rio_Fruit", 8, 8, 40, 50, 60);
        writePicture("dimA", 16, 16, 0, 0, 0);
        writePicture("dimB", 16, 16, 0, 0, 0);
        writeAsset("strings.xml",
                   play::table({{"id", "text"},
                                {"currency.unit", "$"},
                                {"mall.1", "Rio"},
                                {"Rio_Fruit", "Fruit"},
                                {"t.plain", "Plain"},
                                {"t.both_Rio_Fruit", "Underscore"},
                                {"t.both.Rio_Fruit", "Dot too"},
                                {"t.dot.Rio_Fruit", "Dot"}}));
    }

    // Written and announced as the asset watcher announces a changed file: damage is told
    // once per file until it changes.
    void script(const std::string& name, const std::string& text) {
        writeAsset("entityTypes/tutorial/" + name + ".kzc", text);
        KZFileSystem::instance()->onFileChanged("/assets/entityTypes/tutorial/" + name + ".kzc",
                                                false);
    }

    // The play stage's way: a child of the stage, started without a parent.
    COTutorial* start(const std::string& name, KZEntity* parent = nullptr) {
        tutorialEntity = stageEntity->appendNewChild("tutorial");
        tutorial = tutorialEntity->getComponent<COTutorial>();
        tutorial->eventFinished.connect(this, &TutorialTest::onFinished);
        COTutorial::start(name, tutorial, parent);
        return tutorial;
    }
    void onFinished(KZEntity*) { ++finishedCount; }

    // One update of the tutorial entity: a success becomes the next step.
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            tutorialEntity->update(1.0f / 60.0f);
        }
    }

    // A waiting customer whose balloon reports its slot.
    KZEntity* addCustomer(int slot) {
        KZEntity* balloon = addBalloon(slot);
        COCustomerBalloon* customer = balloon->getComponent<COCustomerBalloon>();
        customer->setSlotIndex(slot);
        customer->priv()->maxHeart = 5;
        customer->priv()->decreaseRate = 4.5f;
        customer->priv()->patience = 4.0f;
        return balloon;
    }

    KZEntity* balloonChild(const std::string& key) {
        return tutorial->balloon() ? tutorial->balloon()->getByKey(key) : nullptr;
    }
    static std::string pictureOf(KZEntity* entity) {
        CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "<no picture>";
    }
    static KZ2DVec posOf(KZEntity* entity) {
        return entity->getComponent<CO2DNode>()->getPos();
    }

    KZEntity* tutorialEntity = nullptr;
    COTutorial* tutorial = nullptr;
    int finishedCount = 0;
};

} // namespace tut
