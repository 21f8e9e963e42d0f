/*
 * Drives cutscene playback through small JSON files that each test writes into the test assets,
 * then checks the entities, timing, log lines and screens that result. The first two tests cover
 * the pure parsing of channel names and properties; the rest share a fixture that creates a
 * cinematic under the root, advances it in fixed steps and raises mouse or key events. Files have
 * to be written before the step that loads them, because playing only names the cinematic and its
 * first update reads scene 1. Scene, animation and sequence files carry the same scene number, and
 * a scene ends when its longest channel ends or a click moves it on. Many tests run table rows in
 * one fixture, so each row removes its cinematic or the screen it opened before the next begins.
 */
#include "game/ScreenTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZClassSerializer.h"
#include "entity/KZEntityType.h"
#include "frontend/COCinematic.h"
#include "os/test/TestWindowBackend.h"
#include "platform/PLWindow.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"
#include "support/LogCapture.h"
#include "ui/CO2DButton.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The last piece of a channel name is the property and the piece before it names the node, without
// its leading '/' or '#'. In "::#bird::y" the empty pieces are ignored, giving bird and y. A bare
// property, or one behind a lone "@" type, belongs to the scene root.
TEST(CinematicChannels, NamesSplitIntoNodeAndProperty) {
    const struct {
        const char* name;
        bool sceneRoot, found;
        const char* node;
        // The last row differs from the first only by its colon: "x" is the scene root's x, while
        // ":x" names an empty node, so it is neither root nor found. Its property is still split
        // off.
        const char* property;
    } cases[] = {
        {"x", true, true, "", "x"},
        {"@kz.KZEntity:alpha", true, true, "", "alpha"},
        {"@kz.KZEntity:sceneRoot:@kz.KZEntity:/bird:rotation", false, true, "bird", "rotation"},
        {"a:/bird:scaleX", false, true, "bird", "scaleX"},
        {"::#bird::y", false, true, "bird", "y"},
        {"sceneRoot:/deep:/er:x", false, true, "er", "x"},
        {":x", false, false, "", "x"},
    };
    for (const auto& c : cases) {
        const CinematicChannelTarget target = parseCinematicChannel(c.name);
        EXPECT_EQ(target.sceneRoot, c.sceneRoot) << c.name;
        EXPECT_EQ(target.found, c.found) << c.name;
        EXPECT_EQ(target.node, c.node) << c.name;
        EXPECT_EQ(target.property, c.property) << c.name;
    }
}

// Rotation is the one property whose sign flips, so a file's 30 becomes -30 on the node. Scaling
// is a single number fed by scaleX. That is why scaleY is marked as skip, a known property to pass
// over, while an unknown one such as colour is neither usable nor skip.
TEST(CinematicChannels, PropertiesMapToNodeAndRenderablePaths) {
    const struct {
        const char* property;
        bool usable, skip;
        // Alpha targets the renderable and the other usable properties target the node, so the
        // class id has to travel with the path. Rows that map to nothing expect class id 0 and an
        // empty path.
        int classId;
        const char* path;
        float sign;
    } cases[] = {
        {"x", true, false, CO2DNode::classId(), "pos.x", 1},
        {"y", true, false, CO2DNode::classId(), "pos.y", 1},
        {"rotation", true, false, CO2DNode::classId(), "rotation", -1},
        {"scaleX", true, false, CO2DNode::classId(), "scaling", 1},
        {"alpha", true, false, CO2DRenderable::classId(), "opacity", 1},
        {"scaleY", false, true, 0, "", 1},
        {"colour", false, false, 0, "", 1},
    };
    for (const auto& c : cases) {
        const CinematicPropertyMapping mapping = mapCinematicProperty(c.property);
        EXPECT_EQ(mapping.usable, c.usable) << c.property;
        EXPECT_EQ(mapping.skip, c.skip) << c.property;
        EXPECT_EQ(mapping.classId, c.classId) << c.property;
        EXPECT_EQ(mapping.path, c.path) << c.property;
        EXPECT_EQ(mapping.sign, c.sign) << c.property;
    }
}

class CinematicTest : public ScreenTest {
protected:
    // Besides the skip button, this writes the screens that the ending tests expect to open: the
    // main menu, the credits and one map. A test that reaches an ending needs its target type
    // here, or it sees the fallback screen instead.
    void SetUp() override {
        ScreenTest::SetUp();
        writeType("cinematicSkipButton", R"({"CO2DNode": {"width": 10, "height": 10},
                                             "CO2DAnim": {}, "COMouse": {}, "CO2DButton": {}})");
        std::string buttons;
        // The separator is empty only while the string is, so the four objects join into a valid
        // JSON list without a leading or trailing comma.
        for (const char* key : {"play", "option", "help", "exit"}) {
            buttons += std::string(buttons.empty() ? "" : ", ") + "{\"key\": \"" + key +
                       "\", \"CO2DNode\": {}, \"COMouse\": {}, \"CO2DButton\": {}}";
        }
        writeType("mainMenu",
                  "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [" + buttons + "]}");
        // No shop day: its stage has no COPlayStage.
        writeType("Rio_Fruit", "{}");
        writeType("creditsPad", "{\"CO2DNode\": {}, \"COCredit\": {}, \"children\": [{\"key\": "
                                "\"container\", \"CO2DNode\": {}}, {\"key\": \"ok\", "
                                "\"CO2DNode\": {}, \"COMouse\": {}, \"CO2DButton\": {}}]}");
        // Mall 4 has a map; mall 3 has no row in the world table.
        writeType("Snowpeak_Map", "{}");
        // The first row holds the column names. The data row ties mall 4 to the world Snowpeak,
        // and the tests expect Snowpeak_Map to open for that mall. Mall 3 finds no row and ends in
        // the main menu.
        writeAsset("floor/world.xml",
                   "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                   "<Row><Cell><Data>mall</Data></Cell><Cell><Data>world</Data></Cell></Row>"
                   "<Row><Cell><Data>4</Data></Cell><Cell><Data>Snowpeak</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>");
        // The map is entered only with a department table to show.
        writeAsset("floor/stageDB.xml",
                   "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                   "<Row><Cell><Data>department</Data></Cell><Cell><Data>mall</Data></Cell></Row>"
                   "<Row><Cell><Data>Snowpeak_Ice</Data></Cell><Cell><Data>4</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>");
    }

    // The format must hold exactly one %d, which takes the scene number: "anim_%d.kzfa" with 2
    // gives anim_2.kzfa in the cinematic's own folder. The three writers below are the only
    // callers and pass fixed patterns.
    void writeFile(const std::string& name, const char* format, int scene,
                   const std::string& json) {
        char file[64];
        std::snprintf(file, sizeof(file), format, scene);
        writeAsset("Cinematics/" + name + "/" + file, json);
    }
    void writeScene(const std::string& name, int n, const std::string& json) {
        writeFile(name, "scene_%d.kzfe", n, json);
    }
    void writeAnim(const std::string& name, int n, const std::string& json) {
        writeFile(name, "anim_%d.kzfa", n, json);
    }
    void writeSeq(const std::string& name, int n, const std::string& json) {
        writeFile(name, "seq_%d.kzfq", n, json);
    }
    // A scene with one sprite "a" whose opacity runs from 0 to 1 over ten seconds, so "a"
    // times the scene.
    void writeTenSecondScene(const std::string& name, int n) {
        writeScene(name, n, R"({"name": "sceneRoot", "children": [{"name": "a"}]})");
        // The channel ends at 10 s, far beyond what the click tests run, so these scenes do not
        // end by themselves while a test is still clicking. The seconds in a sequence file then
        // compare directly with t().
        writeAnim(name, n, R"({"channels": [{"name": "sceneRoot:/a:alpha",
                                             "keyFrames": [[0, 0], [10, 1]]}]})");
    }

    // Each call replaces the cinematic and keep members, so a test that makes several has to
    // remove the earlier one through keep first. After this returns nothing is loaded yet; a
    // steps(1) is needed before the scene, waits or timing entity can be read.
    COCinematic* makeCinematic(const std::string& name) {
        KZEntity* entity = root->appendNewChild("");
        CO2DNode* node = entity->addComponent<CO2DNode>();
        node->setWidth(1280);
        node->setHeight(768);
        cinematic = entity->addComponent<COCinematic>();
        keep = entity->selfRef();
        // The component is on an entity already placed under the root when it starts, and the node
        // has its 1280 by 768 size by then.
        cinematic->play(name);
        return cinematic;
    }

    // Valid only while a timing entity exists. Scenes without a key after time 0 have none, so
    // callers check for it first or use a scene that has one.
    float t() const { return cinematic->timingEntity()->getComponent<COAnimate>()->elapsed(); }
    // Runs until the timing animation has passed seconds.
    void runTo(float seconds) {
        // The timing entity is tested before t() reads through it; swapping the two conditions
        // would dereference null in a scene without timing.
        while (cinematic->timingEntity() && t() < seconds && !cinematic->isPaused()) {
            steps(1);
        }
    }
    // Raises the global mouse-up event, not the skip button's own click, so it exercises the jump,
    // resume and next-scene handling.
    void click() { KZCOInputSystem::instance()->eventLeftMouseUp.raise(nullptr, 10, 10); }

    // Looks only at direct children of the root, where the next screen is placed, and returns the
    // first match or null. Screens nested deeper are not found.
    KZEntity* under(const std::string& typeName) const {
        for (int i = 0; i < root->getNumChildren(); ++i) {
            if (root->getChildAt(i)->entityTypeName() == typeName) {
                return root->getChildAt(i);
            }
        }
        return nullptr;
    }

    COCinematic* cinematic = nullptr;
    // Keeps the entity referenced after it leaves the tree, so that a test can still ask the
    // finished cinematic for its state and check that its parent is null.
    KZEntityPtr keep;
};

// One scene covers three kinds of node: a sprite, a text node and a plain node with values of the
// wrong type. The scene root's own x, y and scaleX are given too, and must be ignored.
TEST_F(CinematicTest, ASceneBuildsItsNodesSpritesAndTextEntities) {
    writeType("txtHello", R"({"CO2DNode": {"width": 5}})");
    writeScene("story", 1, R"({"name": "sceneRoot", "x": 50, "y": 60, "scaleX": 3, "children": [
        {"name": "bird", "x": 10, "y": 20, "refX": 2, "refY": 3, "rotation": 30, "scaleX": 2,
         "components": [{"class": "kz.co.COImage", "resourceName": "birdPic"},
                        {"class": "kz.co.Other", "resourceName": "nothing"}]},
        {"name": "txtHello", "x": 99, "children": [{"name": "hidden"}]},
        {"name": "plain", "x": "not a number", "children": 7}]})");
    makeCinematic("story");
    EXPECT_EQ(cinematic->sceneRoot(), nullptr); // nothing loads before the first update
    steps(1);
    KZEntity* scene = cinematic->sceneRoot();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getParent(), cinematic->owner());
    EXPECT_EQ(scene->zOrder(), 10);
    CO2DNode* sceneNode = scene->getComponent<CO2DNode>();
    // The file gives the root 50, 60 and scale 3, yet it starts at the origin with scale 1. Only
    // channels move it, as the next test does with its x channel.
    EXPECT_EQ(sceneNode->getPos().x, 0.0f);
    EXPECT_EQ(sceneNode->getPos().y, 0.0f);
    EXPECT_EQ(sceneNode->getScaling(), 1.0f);

    KZEntity* bird = cinematic->entityByName("bird");
    ASSERT_NE(bird, nullptr);
    // Nodes are registered under their file name in the entity system as well, so lookup by name
    // works from outside the cinematic.
    EXPECT_EQ(KZEntitySystem::instance()->getByName("bird"), bird);
    CO2DNode* birdNode = bird->getComponent<CO2DNode>();
    EXPECT_EQ(birdNode->getPos().x, 10.0f);
    EXPECT_EQ(birdNode->getPos().y, 20.0f);
    EXPECT_EQ(birdNode->getRefPos().x, 2.0f);
    EXPECT_EQ(birdNode->getRefPos().y, 3.0f);
    // The file's 30 is negated, the same flip as for rotation channels, so static and animated
    // angles agree.
    EXPECT_EQ(birdNode->getRotation(), -30.0f);
    EXPECT_EQ(birdNode->getScaling(), 2.0f);
    ASSERT_NE(bird->getComponent<CO2DAnim>(), nullptr);
    // Of the two components only kz.co.COImage makes a sprite; the other class is passed over and
    // its resource name must not replace birdPic.
    EXPECT_EQ(bird->getComponent<CO2DAnim>()->getResourceName(), "birdPic");
    EXPECT_NE(bird->getComponent<COAnimate>(), nullptr);

    // The text node: an untyped holder with one child of the named type, nothing else read.
    KZEntity* holderOfText = scene->getChildAt(1);
    EXPECT_EQ(holderOfText->getComponent<CO2DNode>(), nullptr);
    ASSERT_EQ(holderOfText->getNumChildren(), 1);
    EXPECT_EQ(holderOfText->getChildAt(0)->entityTypeName(), "txtHello");
    EXPECT_EQ(cinematic->entityByName("txtHello"), nullptr);
    EXPECT_EQ(cinematic->entityByName("hidden"), nullptr);

    // Values of the wrong type read as their defaults.
    KZEntity* plain = cinematic->entityByName("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getComponent<CO2DNode>()->getPos().x, 0.0f);
    EXPECT_EQ(plain->getNumChildren(), 0);
}

// The scene has to last exactly 2 s. The later keys, at 9 s on scaleY and at 5 s on the missing
// ghost, must not stretch it, since neither channel animates anything.
TEST_F(CinematicTest, ChannelsAnimateTheirNodesAndTheLatestKeyTimesTheScene) {
    writeScene("story", 1, R"({"name": "sceneRoot", "children": [{"name": "bird",
        "components": [{"class": "kz.co.COImage", "resourceName": "birdPic"}]}, {"name": "b"}]})");
    writeAnim("story", 1, R"({"channels": [
        {"name": "@kz.KZEntity:x", "keyFrames": [[0, 0], [1, 100]]},
        {"name": "sceneRoot:/bird:rotation", "keyFrames": [[0, 30], [2, 30]]},
        {"name": "sceneRoot:/bird:alpha", "keyFrames": [[0, 0], [2, 1]]},
        {"name": "sceneRoot:/bird:scaleY", "keyFrames": [[9, 5]]},
        {"name": "sceneRoot:/b:colour", "keyFrames": [[1.5, 5]]},
        {"name": "sceneRoot:/b:y", "keyFrames": [[0, 0], [2, 40]]},
        {"name": "sceneRoot:/ghost:x", "keyFrames": [[5, 1]]}]})");
    writeScene("story", 2, R"({"name": "sceneRoot"})");
    // The capture starts before the cinematic is made, because the message about the missing
    // entity is logged during the first step, when the channels are bound.
    LogCapture log;
    makeCinematic("story");
    steps(1);
    EXPECT_NE(log.text().find("couldn't find entity ghost"), std::string::npos);
    KZEntity* bird = cinematic->entityByName("bird");
    // Ties keep the earlier channel's entity; the skipped scaleY channel does not count.
    EXPECT_EQ(cinematic->timingEntity(), bird);
    steps(60);
    // 61 steps of 1/60 s have passed, so x has reached its last key at 1 s and holds 100. Alpha,
    // halfway through its 2 s, is about 0.508, within the tolerance around 0.5.
    EXPECT_NEAR(cinematic->sceneRoot()->getComponent<CO2DNode>()->getPos().x, 100.0f, 0.5f);
    EXPECT_NEAR(bird->getComponent<CO2DAnim>()->getOpacity(), 0.5f, 0.02f);
    EXPECT_EQ(bird->getComponent<CO2DNode>()->getRotation(), -30.0f);
    // The scaleY key of 5 must leave the single scaling value alone.
    EXPECT_EQ(bird->getComponent<CO2DNode>()->getScaling(), 1.0f);
    EXPECT_NEAR(cinematic->entityByName("b")->getComponent<CO2DNode>()->getPos().y, 20.0f, 0.5f);
    EXPECT_EQ(cinematic->sceneNumber(), 1);
    // This makes 123 steps in all, just past the 120 that 2 s take, so the scene change comes from
    // the timing animation and not from a click.
    steps(62);
    EXPECT_EQ(cinematic->sceneNumber(), 2); // the timing animation's end moved on
}

// Events 2 and 4 form one wait interval. A click before it jumps to its start, a click inside it
// jumps just past its end, and without a click the scene pauses once the end is passed.
TEST_F(CinematicTest, WaitIntervalsPauseAndClicksJumpOrResume) {
    writeTenSecondScene("story", 1);
    writeSeq("story", 1, R"({"events": [[2], [4]]})");
    struct Row {
        float clickAt; // < 0: no click
        float after;   // timing time right after the click
        // Clicking at 1 s lands on 2.0 and the wait stays next. Clicking at 3 s lands on 4.01,
        // slightly past the end so that the pause does not trigger, and leaves no wait, which
        // reads as -1.
        int nextWait;
    } rows[] = {{1.0f, 2.0f, 0}, {3.0f, 4.01f, -1}};
    for (const Row& row : rows) {
        makeCinematic("story");
        steps(1);
        ASSERT_EQ(cinematic->waits().size(), 1u);
        EXPECT_EQ(cinematic->nextWait(), 0);
        runTo(row.clickAt);
        click();
        EXPECT_NEAR(t(), row.after, 0.02f) << row.clickAt;
        EXPECT_EQ(cinematic->nextWait(), row.nextWait) << row.clickAt;
        EXPECT_FALSE(cinematic->isPaused());
        keep->removeFromParent();
    }
    // Jumped past its end, the scene runs on without pausing.
    makeCinematic("story");
    steps(1);
    runTo(3.0f);
    click();
    steps(60);
    EXPECT_FALSE(cinematic->isPaused());
    // From 4.01 s, 60 steps lead to about 5.01 s. A scene still held at the end of the wait would
    // stay near 4.
    EXPECT_GT(t(), 4.9f);

    // Without a click the scene pauses on the first update after the end; a click resumes.
    makeCinematic("story");
    steps(1);
    runTo(4.5f);
    // runTo was asked for 4.5 s but comes back at the pause. The wait already counts as used at
    // that point, so the click below only resumes instead of jumping again.
    EXPECT_TRUE(cinematic->isPaused());
    const float held = t();
    EXPECT_GT(held, 4.0f);
    EXPECT_LT(held, 4.05f);
    EXPECT_EQ(cinematic->nextWait(), -1);
    // Two seconds of updates must not move the timing animation while paused, so exact equality is
    // meant here.
    steps(120);
    EXPECT_EQ(t(), held);
    click();
    EXPECT_FALSE(cinematic->isPaused());
    steps(6);
    EXPECT_GT(t(), held);
    // No wait left: a click inside the scene goes to the next scene (none: the end).
    click();
    EXPECT_TRUE(cinematic->isFinished());
}

// Only the first number of each event counts, and events are paired in order: 1, 2, 5, 6 gives 1
// to 2 and 5 to 6.
TEST_F(CinematicTest, SequenceFilesFormPairsOfEvents) {
    const struct {
        const char* json;
        std::vector<std::pair<float, float>> waits;
        int nextWait;
    } cases[] = {
        {R"({"events": [[1, "x"], [2], [5], [6]]})", {{1, 2}, {5, 6}}, 0},
        {R"({"events": [[1], [2], [3]]})", {{1, 2}, {3, 0}}, 0},
        {R"({"events": []})", {}, -1},
        {R"({"events": [)", {}, -1},
        {R"([1, 2])", {}, -1},
    };
    for (const auto& c : cases) {
        writeTenSecondScene("story", 1);
        writeSeq("story", 1, c.json);
        makeCinematic("story");
        steps(1);
        EXPECT_EQ(cinematic->waits(), c.waits) << c.json;
        EXPECT_EQ(cinematic->nextWait(), c.nextWait) << c.json;
        keep->removeFromParent();
    }
}

// Follows the waits 1 to 2 and 3 to 4 in order: the scene pauses at the end of the first, and each
// click then takes the next step. Asking for 2.5 s stops at about 2 s for that reason.
TEST_F(CinematicTest, AfterTheLastWaitAClickGoesToTheNextScene) {
    writeTenSecondScene("story", 1);
    writeSeq("story", 1, R"({"events": [[1], [2], [3], [4]]})");
    writeTenSecondScene("story", 2);
    makeCinematic("story");
    steps(1);
    runTo(2.5f);
    EXPECT_TRUE(cinematic->isPaused());
    click(); // resume
    click(); // jump to the second wait's start
    EXPECT_NEAR(t(), 3.0f, 0.01f);
    click(); // past its end
    EXPECT_EQ(cinematic->nextWait(), -1);
    EXPECT_EQ(cinematic->sceneNumber(), 1);
    click();
    // With no wait left the click leaves the scene. The new scene's timing entity is already
    // there, so t() reads about 0 without another step.
    EXPECT_EQ(cinematic->sceneNumber(), 2);
    EXPECT_NEAR(t(), 0.0f, 0.01f);
}

// A single key at time 0 gives the scene no length, so no entity times it. Even 600 steps, or 10
// s, must not move it on.
TEST_F(CinematicTest, AScenesWithoutKeysWaitsForAClick) {
    writeScene("story", 1, R"({"name": "sceneRoot", "children": [{"name": "a"}]})");
    writeAnim("story", 1, R"({"channels": [{"name": "sceneRoot:/a:alpha",
                                             "keyFrames": [[0, 1]]}]})");
    writeTenSecondScene("story", 2);
    makeCinematic("story");
    steps(600);
    EXPECT_EQ(cinematic->sceneNumber(), 1);
    EXPECT_EQ(cinematic->timingEntity(), nullptr);
    click();
    EXPECT_EQ(cinematic->sceneNumber(), 2);
}

// A scene that does not parse still gets an empty scene root. With nothing to time it, the
// cinematic stays open for a click instead of ending at once.
TEST_F(CinematicTest, FilesThatDoNotParseContributeNothing) {
    writeScene("story", 1, R"({"name": "sceneRoot", "children": [)");
    writeAnim("story", 1, "not json");
    LogCapture log;
    makeCinematic("story");
    steps(1);
    EXPECT_NE(log.text().find("cannot parse"), std::string::npos);
    ASSERT_NE(cinematic->sceneRoot(), nullptr);
    EXPECT_EQ(cinematic->sceneRoot()->getNumChildren(), 0);
    EXPECT_EQ(cinematic->timingEntity(), nullptr);
    EXPECT_FALSE(cinematic->isFinished());
}

// Text nested past the reader's limit is a file that does not parse, for every JSON reader:
// one error line, and nothing thrown out of the reader.
TEST_F(CinematicTest, EveryJsonReaderRefusesTextNestedPastItsLimit) {
    // The array text is 1024 levels deep and the object text 1100, each wrapped around the one
    // before. Both are well-formed JSON, so the depth is the only reason to refuse them.
    const std::string arrays = std::string(1024, '[') + std::string(1024, ']');
    std::string objects = "1";
    for (int i = 0; i < 1100; ++i) {
        objects = "{\"a\": " + objects + "}";
    }
    struct Reader {
        const char* name;
        std::function<bool(const std::string&)> read; // true: parsed
        // Null for the two readers that hand their messages back through a parameter; only the
        // cinematic's own readers are checked for a log line.
        const char* error;
    };
    const Reader readers[] = {
        {"entity type",
         [](const std::string& text) {
             Json::Value value;
             std::string messages;
             return parseEntityTypeJson(text, value, messages);
         },
         nullptr},
        {"reflected object",
         [](const std::string& text) {
             Json::Value value;
             KZErrorList errors;
             return parseJsonText(text, value, "deep", errors);
         },
         nullptr},
        {"cinematic scene",
         [this](const std::string& text) {
             writeScene("deep", 1, text);
             makeCinematic("deep");
             steps(1);
             // The scene root is read without a null check because a scene that fails to parse
             // still creates one; having no children is what shows the text was refused.
             const bool built = cinematic->sceneRoot()->getNumChildren() > 0;
             keep->removeFromParent();
             return built;
         },
         "COCinematic: cannot parse /assets/Cinematics/deep/scene_1.kzfe"},
        {"cinematic animation",
         [this](const std::string& text) {
             // Puts back a good scene first, since the reader above left its nested text in the
             // same folder. Only then is the animation overwritten, so a failure can come from
             // that file alone. The sequence reader does the same.
             writeTenSecondScene("deep", 1);
             writeAnim("deep", 1, text);
             makeCinematic("deep");
             steps(1);
             const bool timed = cinematic->timingEntity() != nullptr;
             keep->removeFromParent();
             return timed;
         },
         "COCinematic: cannot parse /assets/Cinematics/deep/anim_1.kzfa"},
        {"cinematic sequence",
         [this](const std::string& text) {
             writeTenSecondScene("deep", 1);
             writeSeq("deep", 1, text);
             makeCinematic("deep");
             steps(1);
             const bool waits = !cinematic->waits().empty();
             keep->removeFromParent();
             return waits;
         },
         "COCinematic: cannot parse /assets/Cinematics/deep/seq_1.kzfq"},
    };
    for (const Reader& reader : readers) {
        // The cast gives both pointers the same const type; without it the braced list could not
        // deduce one element type.
        for (const std::string* text : {&arrays, static_cast<const std::string*>(&objects)}) {
            SCOPED_TRACE(std::string(reader.name) + (text == &arrays ? ", arrays" : ", objects"));
            LogCapture log;
            // Starts as true so that a reader that throws before assigning fails the second check
            // as well.
            bool parsed = true;
            EXPECT_NO_THROW(parsed = reader.read(*text));
            EXPECT_FALSE(parsed);
            if (reader.error) {
                EXPECT_EQ(log.count(reader.error), 1) << log.text();
                EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
            }
        }
    }
}

// Key-frame and node values a cinematic cannot mean are reported once per file and bounded:
// a scale the renderer could not draw, times past any scene or before its start, times that
// are no numbers, and more keys than any scene holds.
TEST_F(CinematicTest, ValuesOutsideTheirRangeAreReportedOncePerFileAndBounded) {
    writeColour("pics/sun.png", 10, 10, 255, 220, 0);
    std::string manyKeys = "[";
    // 5000 keys with the value 2 throughout and times running 0 to 9 over and over. Whichever keys
    // survive the cut at 4096, the scale reads 2.
    for (int i = 0; i < 5000; ++i) {
        manyKeys += std::string(i ? "," : "") + "[" + std::to_string(i % 10) + ", 2]";
    }
    manyKeys += "]";
    const struct {
        const char* what;
        std::string node; // members of the sprite's node
        std::string property;
        std::string keys;
        const char* error; // the file's one error line
        float scaling;     // the sprite's, one step in
        float opacity;
    } cases[] = {
        {"huge key scale", "", "scaleX", "[[0, 300000], [1, 300000]]",
         "anim_1.kzfa: channel 0 key 0 value 300000 is outside -4..4; using 4 (and 1 more "
         "damaged values)",
         4, 1},
        {"huge node scale", R"("scaleX": 300000, )", "x", "[[0, 0], [1, 0]]",
         "scene_1.kzfe: node \"a\" scaleX 300000 is outside -4..4; using 4", 4, 1},
        {"far time", "", "scaleX", "[[0, 2], [1e308, 2]]",
         "anim_1.kzfa: channel 0 key 1 time 1e+308 is outside 0..600; using 600", 2, 1},
        {"negative time", "", "scaleX", "[[-5, 2], [1, 2]]",
         "anim_1.kzfa: channel 0 key 0 time -5 is outside 0..600; using 0", 2, 1},
        {"time no number", "", "scaleX", R"([["soon", 2], [1, 2]])",
         "anim_1.kzfa: channel 0 key 0 time is \"soon\", not a number; using 0", 2, 1},
        // The key without a pair is 0 at 0 s: two steps into the rise to 2 at 1 s.
        {"key no pair", "", "scaleX", R"([7, [1, 2]])",
         "anim_1.kzfa: channel 0 key 0 time is nothing, not a number; using 0", 2.0f / 30, 1},
        {"opacity", "", "alpha", "[[0, 7], [1, 7]]",
         "anim_1.kzfa: channel 0 key 0 value 7 is outside 0..1; using 1 (and 1 more damaged "
         "values)",
         1, 1},
        {"many keys", "", "scaleX", manyKeys,
         "anim_1.kzfa: more than 4096 key frames; the rest are left out", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The node text of a row is spliced in before "components", so it has to bring its own
        // trailing comma or be empty.
        writeScene("story", 1,
                   R"({"name": "sceneRoot", "children": [{"name": "a", )" + c.node +
                       R"("components": [{"class": "kz.co.COImage",
                                                      "resourceName": "sun"}]}]})");
        writeAnim("story", 1,
                  R"({"channels": [{"name": "sceneRoot:/a:)" + c.property + R"(", "keyFrames": )" +
                      c.keys + "}]}");
        LogCapture log;
        makeCinematic("story");
        // The scale without a pair depends on this count: after two steps of 1/60 s a rise from 0
        // to 2 over 1 s has reached 2/30.
        steps(2);
        KZEntity* a = cinematic->entityByName("a");
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(a->getComponent<CO2DNode>()->getScaling(), c.scaling, 0.001f);
        EXPECT_FLOAT_EQ(a->getComponent<CO2DAnim>()->getOpacity(), c.opacity);
        render("cinematic-bounded", 80, 40);
        EXPECT_EQ(log.count(std::string("COCinematic: /assets/Cinematics/story/") + c.error), 1)
            << log.text();
        EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
        keep->removeFromParent();
        root->update(0);
    }
}

// The opening hides the button through its own visibility but still creates it, so skipButton() is
// not null there. The button's z order of 100 is above the scene root's 10.
TEST_F(CinematicTest, TheSkipButtonIsHiddenOnlyForTheOpeningAndMovesInANarrowWindow) {
    makeCinematic("cinematicMainMenu");
    KZEntity* skip = cinematic->skipButton();
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->zOrder(), 100);
    EXPECT_FALSE(skip->getComponent<CO2DRenderable>()->getOwnVisible());
    EXPECT_EQ(skip->getComponent<CO2DNode>()->getPos().x, 0.0f);
    keep->removeFromParent();

    // A 1024-wide game area.
    os::TestWindowState window;
    window.desktop = {1280, 1024, 32};
    // The old window has to go before the backend is replaced, and the settings are applied to the
    // instance created afterwards. In the other order the existing window would keep its size.
    PLWindow::destroy();
    PLWindow::useBackend(std::make_unique<os::TestWindowBackend>(window));
    PLWindow::instance()->initSettings(PLWindowSettings());
    ASSERT_EQ(PLWindow::instance()->getGameWidth(), 1024);
    makeCinematic("cinematic3");
    skip = cinematic->skipButton();
    EXPECT_TRUE(skip->getComponent<CO2DRenderable>()->getOwnVisible());
    // 150 columns into the visible part of the layout, which starts at 128.
    EXPECT_EQ(skip->getComponent<CO2DNode>()->getPos().x, 278.0f);
    // Its click ends the cinematic at once.
    steps(1);
    skip->getComponent<CO2DButton>()->eventClick.raise(skip);
    EXPECT_TRUE(cinematic->isFinished());
    // Checked before any further update: finishing takes the cinematic out of the tree within the
    // click itself.
    EXPECT_EQ(keep->getParent(), nullptr);
    root->update(0);
    // The window is a global instance, so the narrow one is dropped here rather than left for the
    // tests that follow.
    PLWindow::destroy();
}

// The end of a cinematic opens the next screen once, leaves the tree and saves the profile.
TEST_F(CinematicTest, TheEndOpensTheNextScreen) {
    const struct {
        const char* name;
        int reachedMall;
        const char* next; // entity type under the root, "" for none
    } cases[] = {
        {"cinematicMainMenu", 3, "mainMenu"},
        {"cinematic1", 1, "mainMenu"}, // the day cannot open: the main menu instead
        {"cinematicEnd", 6, "creditsPad"},
        {"cinematicMall", 4, "Snowpeak_Map"},
        {"cinematicMall", 3, "mainMenu"}, // no map to show: the main menu instead
    };
    ASSERT_TRUE(PLProfileSystem::instance()->addUser("anna"));
    // The same cinematic name can lead to different screens: cinematicMall opens the map for mall
    // 4 and the main menu for mall 3, so the save state is set before each run.
    for (const auto& c : cases) {
        MRK3Save::setReachedMall(c.reachedMall);
        MRK3Save::setMall(c.reachedMall);
        writeScene(c.name, 1, R"({"name": "sceneRoot", "children": [{"name": "a"}]})");
        writeAnim(c.name, 1, R"({"channels": [{"name": "sceneRoot:/a:x",
                                               "keyFrames": [[0, 0], [0.5, 1]]}]})");
        makeCinematic(c.name);
        // The only channel ends at 0.5 s, or 30 steps, so 40 are enough to load the scene and pass
        // its end.
        steps(40);
        EXPECT_TRUE(cinematic->isFinished()) << c.name;
        EXPECT_EQ(keep->getParent(), nullptr) << c.name;
        if (*c.next) {
            KZEntity* next = under(c.next);
            ASSERT_NE(next, nullptr) << c.name;
            // Removed so that the lookup after onSkip can only find a screen opened a second time.
            next->removeFromParent();
        }
        // Skipping after the end has no second effect.
        cinematic->onSkip(nullptr);
        if (*c.next) {
            EXPECT_EQ(under(c.next), nullptr) << c.name;
        }
    }
    std::vector<std::string> files;
    fs->listRecursive(files, "/saves/", "kzs");
    EXPECT_FALSE(files.empty());
}

// Escape on a cinematic does what its Skip button does: the same next screen, the same keys
// owed by the end of the game and the same save files. The opening has no Skip: Escape leaves it
// playing.
TEST_F(CinematicTest, EscapeDoesWhatTheSkipButtonDoes) {
    constexpr int kEscape = 128;
    const struct {
        const char* name;
        int reachedMall;
        const char* next; // entity type under the root; "" for the cinematic playing on
    } cases[] = {
        {"cinematicMainMenu", 3, ""},
        {"cinematic1", 1, "mainMenu"}, // the day cannot open: the main menu instead
        {"cinematicMall", 4, "Snowpeak_Map"},
        {"cinematicEnd", 6, "creditsPad"},
    };
    ASSERT_TRUE(PLProfileSystem::instance()->addUser("anna"));
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    // What one run leaves behind, gathered the same way for the button and for Escape so that the
    // two can be compared field by field.
    struct Outcome {
        bool finished = false;
        std::vector<std::string> screens;
        bool cinematicDue = false, creditDue = false;
        std::vector<std::string> saves;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTenSecondScene(c.name, 1);
        Outcome outcomes[2];
        // The button runs first, and the flag is also the index, so outcomes[0] is the button's
        // run and outcomes[1] is Escape's.
        for (const bool escape : {false, true}) {
            MRK3Save::setReachedMall(c.reachedMall);
            // Caps the current mall at 4, which changes only the row that has reached mall 6.
            MRK3Save::setMall(std::min(c.reachedMall, 4));
            // Both flags are set again for each run and saved, so that the two runs start from the
            // same profile and a flag cleared by the first cannot hide a difference in the second.
            MRK3Save::setEndGameCinematicDue(true);
            MRK3Save::setEndGameCreditDue(true);
            PLProfileSystem::instance()->save();
            makeCinematic(c.name);
            steps(2);
            ASSERT_EQ(cinematic->sceneNumber(), 1);
            if (escape) {
                KZCOInputSystem::instance()->eventKeyUp.raise(nullptr, kEscape);
            } else if (c.next[0]) {
                KZEntity* skip = cinematic->skipButton();
                // Raises the click on the button's mouse component, so the path from there through
                // the button to the cinematic is covered, not just the handler.
                skip->getComponent<COMouse>()->eventLeftMouseClick.raise(skip);
            }
            steps(1);
            Outcome& out = outcomes[escape];
            out.finished = cinematic->isFinished();
            for (int i = 0; i < root->getNumChildren(); ++i) {
                out.screens.push_back(root->getChildAt(i)->entityTypeName());
            }
            out.cinematicDue = MRK3Save::isEndGameCinematicDue();
            out.creditDue = MRK3Save::isEndGameCreditDue();
            std::vector<std::string> files;
            for (const char* extension : {"kpf", "kzs"}) {
                fs->listRecursive(files, "/saves/", extension);
            }
            // Sorted because the two listings are made separately, and the comparison should
            // depend on names and contents, not on the order of listing.
            std::sort(files.begin(), files.end());
            for (const std::string& file : files) {
                out.saves.push_back(file + ":" + fs->readFileText(file));
            }
            // Taken away for the next run.
            for (int i = root->getNumChildren() - 1; i >= 0; --i) {
                if (root->getChildAt(i) != holder) {
                    root->removeChildAt(i);
                }
            }
            steps(1);
        }
        const Outcome& skip = outcomes[0];
        const Outcome& escape = outcomes[1];
        if (!c.next[0]) {
            EXPECT_FALSE(escape.finished) << "Escape ended the opening";
            continue;
        }
        EXPECT_TRUE(skip.finished);
        EXPECT_TRUE(escape.finished) << "Escape did not end the cinematic";
        EXPECT_NE(std::find(skip.screens.begin(), skip.screens.end(), c.next), skip.screens.end());
        EXPECT_EQ(escape.screens, skip.screens);
        EXPECT_EQ(escape.cinematicDue, skip.cinematicDue);
        EXPECT_EQ(escape.creditDue, skip.creditDue);
        EXPECT_FALSE(skip.saves.empty());
        EXPECT_EQ(escape.saves, skip.saves);
    }
}

// Playing a cinematic without files does not finish it yet; the first update finds scene 1
// missing, ends it and opens the main menu.
TEST_F(CinematicTest, AMissingFirstSceneFinishesAtTheFirstUpdate) {
    makeCinematic("cinematicMainMenu");
    EXPECT_FALSE(cinematic->isFinished());
    steps(1);
    EXPECT_TRUE(cinematic->isFinished());
    EXPECT_NE(under("mainMenu"), nullptr);
}

// A missing or wrong-typed scene or animation is told in one line naming the file, and the
// cinematic still goes on to its end.
TEST_F(CinematicTest, AMissingOrWrongTypedSceneOrAnimationIsToldNamingTheFile) {
    const char* scene = R"({"name": "sceneRoot", "children": [{"name": "a"}]})";
    const char* anim = R"({"channels": [{"name": "sceneRoot:/a:alpha", "keyFrames": [[0, 0]]}]})";
    const struct {
        const char* what;
        const char* scene; // null: no file
        const char* anim;  // null: no file
        const char* error;
        // Last and with a default, so that only the row about events has to give it; the other
        // rows run without a sequence file, which must not be reported.
        const char* seq = nullptr;
    } cases[] = {
        {"no scene", nullptr, nullptr, "scene_1.kzfe is missing; the cinematic ends"},
        {"scene list", "[1, 2]", anim, "scene_1.kzfe: the scene is no JSON object"},
        {"scene text", R"("sceneRoot")", anim, "scene_1.kzfe: the scene is no JSON object"},
        {"no animation", scene, nullptr, "anim_1.kzfa: the file is missing"},
        {"animation list", scene, "[]", "anim_1.kzfa: the animation is no JSON object"},
        {"channels object", scene, R"({"channels": {"name": "sceneRoot:/a:alpha"}})",
         "anim_1.kzfa: channels is no list"},
        // Members of another type than they must have.
        {"children object", R"({"name": "sceneRoot", "children": {"name": "a"}})", anim,
         "scene_1.kzfe: node \"sceneRoot\" children is {\"name\":\"a\"}, not a list"},
        {"name number", R"({"name": "sceneRoot", "children": [{"name": 7}]})", anim,
         "scene_1.kzfe: a node's name is 7, not a text"},
        {"x text", R"({"name": "sceneRoot", "children": [{"name": "a", "x": "10"}]})", anim,
         "scene_1.kzfe: node \"a\" x is \"10\", not a number"},
        {"components object",
         R"({"name": "sceneRoot", "children": [{"name": "a", "components": {"class": 1}}]})", anim,
         "scene_1.kzfe: node \"a\" components is {\"class\":1}, not a list"},
        {"picture number",
         R"({"name": "sceneRoot", "children": [{"name": "a", "components":
             [{"class": "kz.co.COImage", "resourceName": 3}]}]})",
         anim, "scene_1.kzfe: node \"a\" resourceName is 3, not a text"},
        {"channel name list", scene, R"({"channels": [{"name": ["a"], "keyFrames": [[0, 0]]}]})",
         "anim_1.kzfa: channel 0 name is [\"a\"], not a text"},
        {"key frames object", scene,
         R"({"channels": [{"name": "sceneRoot:/a:alpha", "keyFrames": {"0": 0}}]})",
         "anim_1.kzfa: channel 0 keyFrames is {\"0\":0}, not a list"},
        {"key value text", scene,
         R"({"channels": [{"name": "sceneRoot:/a:alpha", "keyFrames": [[0, "full"]]}]})",
         "anim_1.kzfa: channel 0 key 0 value is \"full\", not a number"},
        {"events object", scene, anim, "seq_1.kzfq: events is {\"at\":1}, not a list",
         R"({"events": {"at": 1}})"},
    };
    // The opening one, whose end opens the main menu.
    const std::string name = "cinematicMainMenu";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row uses the same folder, so files from the row before are deleted first.
        // Otherwise a row meant to lack its animation would pick up the previous one.
        deleteAsset("Cinematics/" + name + "/scene_1.kzfe");
        deleteAsset("Cinematics/" + name + "/anim_1.kzfa");
        deleteAsset("Cinematics/" + name + "/seq_1.kzfq");
        if (c.seq) {
            writeSeq(name, 1, c.seq);
        }
        if (c.scene) {
            writeScene(name, 1, c.scene);
        }
        if (c.anim) {
            writeAnim(name, 1, c.anim);
        }
        LogCapture log;
        makeCinematic(name);
        // The sole key is at time 0, so a loaded scene waits for a click. One step loads it and
        // one click asks for scene 2, which does not exist, so the cinematic ends. That missing
        // second scene is a normal end and adds no error line.
        for (int i = 0; i < 3 && !cinematic->isFinished(); ++i) {
            steps(1);
            click();
        }
        EXPECT_TRUE(cinematic->isFinished());
        EXPECT_EQ(log.count("COCinematic: /assets/Cinematics/" + name + "/" + c.error), 1)
            << log.text();
        EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
        KZEntity* menu = under("mainMenu");
        ASSERT_NE(menu, nullptr);
        menu->removeFromParent();
        root->update(0);
    }
}

TEST_F(CinematicTest, ASceneRendersItsSpritesWhereItsNodesPlaceThem) {
    writeColour("pics/sky.png", 80, 40, 0, 0, 160);
    writeColour("pics/sun.png", 10, 10, 255, 220, 0);
    writeScene("story", 1, R"({"name": "sceneRoot", "children": [
        {"name": "sky", "components": [{"class": "kz.co.COImage", "resourceName": "sky"}]},
        {"name": "sun", "x": 10, "y": 30,
         "components": [{"class": "kz.co.COImage", "resourceName": "sun"}]}]})");
    writeAnim("story", 1, R"({"channels": [{"name": "sceneRoot:/sun:y",
                                             "keyFrames": [[0, 30], [1, 5]]},
                                            {"name": "sceneRoot:/sun:x",
                                             "keyFrames": [[0, 10], [1, 60]]}]})");
    makeCinematic("story");
    steps(1);
    const std::vector<uint8_t> start = render("cinematic-start", 80, 40);
    expectPixel(start, 80, 2, 2, 0, 0, 160);
    // The 10 by 10 sun starts at (10, 30), so (14, 34) lies inside it while (2, 2) shows only sky.
    expectPixel(start, 80, 14, 34, 255, 220, 0);
    steps(54); // just before the end, which would close the cinematic
    // After 55 steps the time is about 0.917 s, which puts the sun near (55.8, 7.1). It then
    // covers (60, 12), and its old place shows the sky again.
    const std::vector<uint8_t> end = render("cinematic-end", 80, 40);
    expectPixel(end, 80, 14, 34, 0, 0, 160);
    expectPixel(end, 80, 60, 12, 255, 220, 0);
}

} // namespace
