/*
 * Runs the shared steps of a scripted playthrough: finding screens, pressing keys, checking what
 * is drawn and buying departments on the map. Each checked screen goes through checkScreen, which
 * looks at the tree, the new log lines and the picture, then hands the same pixels to
 * expectRetainedDrawingSame. That second drawing keeps its canvas from screen to screen, so its
 * result depends on the screens checked before. Alongside, a listener on the root's update event
 * collects a line about day summaries, printed at teardown.
 */
#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "files/KZPropertySet.h"

#include "scene/CO2DRenderable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void WholeGameTest::SetUp() {
    GeneratedAssetsTest::SetUp();
    log = std::make_unique<LogCapture>();
    // Connected after the base SetUp, since it needs the root entity; TearDown disconnects it
    // before the base class takes the game down.
    dayWatch = root()->eventUpdate.connect(this, &WholeGameTest::watchDays);
}

void WholeGameTest::TearDown() {
    // The frame was built on a reference to the canvas, so it goes first.
    keptFrame.reset();
    keptCanvas.reset();
    if (dayWatch) {
        dayWatch->disconnect();
        dayWatch.reset();
    }
    std::printf("Days of the run, takings against goal / expert / master:\n");
    for (const std::string& day : dayEarnings) {
        std::printf("  %s\n", day.c_str());
    }
    log.reset();
    GeneratedAssetsTest::TearDown();
}

void WholeGameTest::watchDays(KZEntity*, float) {
    COPlayStage* stage =
        g_playStageEntity ? g_playStageEntity->getComponent<COPlayStage>() : nullptr;
    COPlayStagePrivate* d = stage ? stage->priv() : nullptr;
    // A summary stays up over many updates, so its pointer is remembered and the same one adds no
    // second line. The pointer is only compared, never followed.
    if (!d || !d->summary || d->summary == ratedDay) {
        return;
    }
    ratedDay = d->summary;
    char line[200];
    std::snprintf(line, sizeof line, "%2zu %-15s mall %d play %2d: $%6d  (%d / %d / %d)%s",
                  dayEarnings.size() + 1, d->stageName.c_str(), MRK3Save::getMall(),
                  MRK3Save::getNumPlay(0), d->takings, d->goal, d->expert, d->master,
                  d->takings >= d->master ? "  master" : "");
    dayEarnings.push_back(line);
}

void WholeGameTest::checkScreen(const std::string& name, const std::vector<std::string>& types) {
    SCOPED_TRACE(name);
    for (const std::string& type : types) {
        EXPECT_NE(findType(root(), type), nullptr) << "no " << type << " in the tree";
    }
    const std::string& text = log->text();
    // substr throws when its start lies past the end, so the mark is capped at the log's present
    // length.
    const std::string fresh = text.substr(std::min(logChecked, text.size()));
    EXPECT_EQ(unexpectedErrorLines(fresh), 0) << fresh;
    // The mark moves on even after a failed check, so an error line is reported for one screen
    // only.
    logChecked = text.size();
    EXPECT_EQ(placeholdersShown(), std::vector<std::string>{}) << "missing pictures drawn";
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d", ++shots);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("wholegame-" + std::string(prefix) + "-" + name + ".png",
                                         kLayoutWidth, kLayoutHeight, pixels));
    // One flag per colour at five bits a channel, 32 * 32 * 32 = 32768. Red 255, green 128, blue 0
    // become 31, 16, 0 and the key 31 * 1024 + 16 * 32 = 32256. Near shades share a key, so faint
    // noise hardly raises the count.
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    // Four bytes a pixel, every seventh pixel sampled.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4 * 7) {
        const int key = (pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3;
        colours += !seen[key];
        seen[key] = true;
    }
    EXPECT_GT(colours, 50) << "nearly one flat colour";
    expectRetainedDrawingSame(name);
}

void WholeGameTest::expectRetainedDrawingSame(const std::string& name) {
    if (!keptFrame) {
        keptCanvas = os::createOffscreenCanvas(kLayoutWidth, kLayoutHeight);
        ASSERT_TRUE(keptCanvas);
        keptFrame = std::make_unique<os::RetainedFrame>(*keptCanvas);
    }
    std::vector<uint8_t> kept;
    // The first pass draws over what the previous screen left on the canvas; the second repeats
    // the same tree, so finish() must report nothing drawn.
    for (const char* pass : {"changes", "unchanged"}) {
        keptFrame->begin();
        {
            PLGraphics graphics(*keptFrame);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        const bool drewNothing = keptFrame->finish().empty();
        ASSERT_TRUE(keptCanvas->readPixels(kept));
        ASSERT_EQ(kept.size(), pixels.size());
        // Raw pointers and an equal-bytes shortcut: the run compares every screen it visits.
        size_t differing = 0, first = 0;
        const uint8_t* a = kept.data();
        const uint8_t* b = pixels.data();
        // Alpha counts in memcmp but not in the loop below, so pictures that differ in alpha alone
        // still pass.
        if (std::memcmp(a, b, kept.size()) != 0) {
            for (size_t i = 0; i < kept.size(); i += 4) {
                if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
                    // The old count decides: at zero the pixel index is stored, afterwards it is
                    // kept. A first difference at byte 4000 gives pixel 1000.
                    first = differing++ ? first : i / 4;
                }
            }
        }
        EXPECT_EQ(differing, 0u) << name << ", " << pass << ": first at " << first % kLayoutWidth
                                 << "," << first / kLayoutWidth;
        if (std::string(pass) == "unchanged") {
            EXPECT_TRUE(drewNothing) << name << ": the same tree drawn again drew something";
        }
    }
}

void WholeGameTest::drawWithoutClouds(KZEntity* map) {
    KZEntity* clouds = map ? map->getByKey("clouds") : nullptr;
    // Without a map or a "clouds" child this does nothing, and the tree is drawn as it stands.
    auto show = [clouds](bool shown) {
        for (int c = 0; clouds && c < clouds->getNumChildren(); ++c) {
            if (auto* cloud = clouds->getChildAt(c)->getComponent<CO2DRenderable>()) {
                cloud->setVisible(shown);
            }
        }
    };
    show(false);
    drawTree(1);
    show(true);
}

KZEntity* WholeGameTest::findType(KZEntity* from, const std::string& type) {
    if (!from) {
        return nullptr;
    }
    for (int i = 0; i < from->getNumChildren(); ++i) {
        KZEntity* child = from->getChildAt(i);
        if (child->entityTypeName() == type) {
            return child;
        }
        // A child's whole subtree is searched before its next sibling; the starting entity itself
        // is not tested.
        if (KZEntity* below = findType(child, type)) {
            return below;
        }
    }
    return nullptr;
}

KZEntity* WholeGameTest::screenWith(const std::string& component) {
    for (int i = root()->getNumChildren() - 1; i >= 0; --i) {
        if (root()->getChildAt(i)->getCO(component)) {
            return root()->getChildAt(i);
        }
    }
    return nullptr;
}

KZEntity* WholeGameTest::waitForScreen(const std::string& type, double seconds) {
    // Adding 0.5 rounds to the nearest frame, so 0.3 seconds gives 18. The look comes before each
    // frame, and once more after the last.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
        if (KZEntity* found = screenOfType(type)) {
            return found;
        }
        frame(1.0 / 60.0);
    }
    return screenOfType(type);
}

void WholeGameTest::pressKey(uint32_t code) {
    // Press and release are queued a frame apart, so the game meets the key held before it is let
    // go.
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, code);
    frame(1.0 / 60.0);
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, code);
    frame(1.0 / 60.0);
}

// ---- second run

std::map<std::string, std::string> WholeGameTest::playerKeys() {
    std::map<std::string, std::string> keys;
    // With no user set the result is an empty map.
    if (KZPropertySet* user = PLProfileSystem::instance()->getUserSet()) {
        for (const std::string& key : user->getKeyOrder()) {
            keys[key] = user->getString(key);
        }
    }
    return keys;
}

void WholeGameTest::buyDepartment(const std::string& buy,
                                  const std::function<std::string()>& nextDay,
                                  const std::string& shot, int& days) {
    KZEntity* stage = mapStage();
    COMapPrivate* m = mapState(stage);
    ASSERT_NE(m, nullptr);
    int price = 0;
    for (const DepartmentEntry& entry : m->departments) {
        // Keeps the matching entry's price; an unknown name leaves 0, which the check below
        // reports.
        price = entry.name == buy ? entry.starRequire : price;
    }
    EXPECT_GT(price, 0);
    if (MRK3Save::isDepartmentOpen(buy)) {
        return;
    }
    // Stops after six days even if the stars still fall short, so a run that earns too little
    // fails below instead of looping on.
    for (int day = 0; day < 6 && MRK3Save::getUpgradeStar() < price; ++day) {
        playDayFromMap(nextDay());
        ++days;
        // A fatal assertion in a called helper only leaves that helper, so it has to be asked for
        // here.
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_GE(MRK3Save::getUpgradeStar(), price);
    // Fetched again because the days played in between left the map and came back to it.
    stage = mapStage();
    m = mapState(stage);
    ASSERT_NE(m, nullptr);
    KZEntity* button = nullptr;
    for (const DepartmentEntry& entry : m->departments) {
        button = entry.name == buy ? entry.button : button;
    }
    ASSERT_NE(button, nullptr);
    const int starsBefore = MRK3Save::getUpgradeStar();
    clickOn(button);
    run(0.3);
    KZEntity* confirm = childOfType(stage, "mapConfirmPad");
    ASSERT_NE(confirm, nullptr);
    if (!shot.empty()) {
        checkScreen(shot, {stage->entityTypeName(), "mapConfirmPad"});
    }
    clickOn(confirm, "pad.ok");
    run(2.5);
    ASSERT_TRUE(MRK3Save::isDepartmentOpen(buy));
    EXPECT_EQ(MRK3Save::getUpgradeStar(), starsBefore - price);
}
