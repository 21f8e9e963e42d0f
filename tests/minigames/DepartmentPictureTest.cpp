// The department picture shared by the jigsaw and the swap game: which objects it keeps, that
// nothing in it reacts, that the globals a department build touches are put back, and the
// choice of the department.
#include "PictureGamesSupport.h"

#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "minigames/DepartmentPicture.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"
#include "scene/KZAnimDataMgr.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

using namespace minitest;

namespace {

constexpr NodeRect kWindow{128, 0, 545, 255};

class DepartmentPictureTest : public PictureGameTest {};

std::set<std::string> picturesOf(const DepartmentPicture& picture) {
    std::set<std::string> names;
    for (const KZEntityPtr& object : picture.scenery) {
        names.insert(object->getComponent<CO2DAnim>()->getResourceName());
    }
    return names;
}

bool anyMouse(KZEntity* entity) {
    if (entity->getComponent<COMouse>()) {
        return true;
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        if (anyMouse(entity->getChildAt(i))) {
            return true;
        }
    }
    return false;
}

TEST_F(DepartmentPictureTest, KeepsOnlySceneryInsideTheWindowStrippedOfEverythingButPictures) {
    for (const char* department : {"Rio_Fruit", "Rio_Sport"}) {
        DepartmentPicture picture;
        ASSERT_TRUE(buildDepartmentPicture(department, kWindow, picture)) << department;
        EXPECT_EQ(picture.background, "deptGrid");
        // Upgrades other than 1, temporary and running-out pictures, an object touching the
        // window's edge, one outside and one without picture are left out.
        EXPECT_EQ(picturesOf(picture),
                  (std::set<std::string>{"shelfA", "mall1_upgrade_1_rack", "counter"}))
            << department;
        for (const KZEntityPtr& object : picture.scenery) {
            EXPECT_FALSE(object->getParent());
            EXPECT_FALSE(anyMouse(object.get()));
            EXPECT_TRUE(object->getComponent<CO2DNode>());
        }
    }
}

TEST_F(DepartmentPictureTest, FilterRules) {
    const struct {
        const char* picture;
        bool kept;
    } cases[] = {
        {"shelf", true},           {"mall1_upgrade_1_rack", true}, {"mall1_upgrade_2_rack", false},
        {"mall1_upgrade", false},  {"rack_upgrade_10", false},     {"shelf_tmp", false},
        {"goods_runOut_2", false}, {"goods_almostRunOut", false},  {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isPictureScenery(c.picture), c.kept) << c.picture;
    }
    EXPECT_EQ(stringAfter({"a", "upgrade", "1"}, "upgrade"), "1");
    EXPECT_EQ(stringAfter({"a", "upgrade"}, "upgrade"), "");
    EXPECT_EQ(stringAfter({"a"}, "upgrade"), "");
}

TEST_F(DepartmentPictureTest, PlayStagePointerAndPauseAreAsBeforeTheBuild) {
    // None current, and a live stage that outlives the build.
    KZEntityPtr live = KZEntitySystem::instance()->createEntity("");
    live->addComponent<COPlayStage>();
    for (KZEntity* before : {static_cast<KZEntity*>(nullptr), live.get()}) {
        for (bool pause : {false, true}) {
            g_playStageEntity = before;
            globalPause = pause;
            DepartmentPicture picture;
            ASSERT_TRUE(buildDepartmentPicture("Rio_Sport", kWindow, picture));
            EXPECT_EQ(g_playStageEntity, before);
            EXPECT_EQ(globalPause, pause);
        }
    }
    g_playStageEntity = nullptr;
    globalPause = false;
}

TEST_F(DepartmentPictureTest, NothingOfTheBuildReachesAStageAfterwards) {
    {
        DepartmentPicture picture;
        ASSERT_TRUE(buildDepartmentPicture("Rio_Sport", kWindow, picture));
        for (const KZEntityPtr& object : picture.scenery) {
            root->appendChild(object);
        }
    }
    EXPECT_FALSE(currentPlayStage());
    // Clicks and right clicks over the kept scenery reach nothing and break nothing.
    click(300, 140);
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, 300, 140, 1);
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, 300, 140, 1);
    input->update();
    steps(2);
    EXPECT_FALSE(currentPlayStage());
}

// The board that cuts the picture shows the background and the scenery's pictures again after
// the department is gone: they must not be freed and decoded a second time in between.
TEST_F(DepartmentPictureTest, ThePicturesTheDepartmentLoadedStayUntilThePictureGoes) {
    KZAnimDataMgr* pictures = KZAnimDataMgr::instance();
    auto loaded = [pictures](const char* name) {
        const auto* entry = pictures->getEntry(name);
        return entry && entry->resource != nullptr;
    };
    {
        DepartmentPicture picture;
        ASSERT_TRUE(buildDepartmentPicture("Rio_Sport", kWindow, picture));
        const KZAnimData* background = pictures->getEntry("deptGrid")->resource;
        picture.scenery.clear();
        // Nobody shows them now, yet they stay: the background, the dropped scenery's pictures
        // and the left-out objects'.
        for (const char* name : {"deptGrid", "shelfA", "farShelf", "shelf_tmp"}) {
            EXPECT_TRUE(loaded(name)) << name;
        }
        KZEntityPtr tile = KZEntitySystem::instance()->createEntity("");
        tile->addComponent<CO2DAnim>()->setResourceName("deptGrid");
        EXPECT_EQ(pictures->getEntry("deptGrid")->resource, background);
    }
    for (const char* name : {"deptGrid", "shelfA", "farShelf", "shelf_tmp"}) {
        EXPECT_FALSE(loaded(name)) << name;
    }
}

TEST_F(DepartmentPictureTest, MissingTypeIsAnErrorAndNoPicture) {
    LogCapture log;
    DepartmentPicture picture;
    EXPECT_FALSE(buildDepartmentPicture("Rio_Nowhere", kWindow, picture));
    EXPECT_EQ(log.count("Rio_Nowhere"), 1);
    EXPECT_TRUE(picture.scenery.empty());
}

TEST_F(DepartmentPictureTest, ChoosingTheDepartment) {
    gRandomGenerator.seed(99);
    std::string last;
    // One open department repeats.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chooseDepartment({"Rio_Fruit"}, last, "x"), "Rio_Fruit");
    }
    // Two alternate.
    std::string previous = chooseDepartment({"Rio_Fruit", "Rio_Sport"}, last, "x");
    for (int i = 0; i < 6; ++i) {
        const std::string next = chooseDepartment({"Rio_Fruit", "Rio_Sport"}, last, "x");
        EXPECT_NE(next, previous);
        previous = next;
    }
    // None open: the opener's department.
    LogCapture log;
    EXPECT_EQ(chooseDepartment({}, last, "Rio_Opened"), "Rio_Opened");
    EXPECT_EQ(log.count("no open department"), 1);
}

// The department a picture game's first board shows is drawn as its pictures begin decoding:
// asked again it stays the same, another game has its own, the board takes it once, and only
// while the same departments are open; a screen that opened drops what waits.
TEST_F(DepartmentPictureTest, TheDepartmentDrawnAheadIsTheFirstBoardsOnce) {
    openDepartments({"Rio_Fruit", "Rio_Sport"});
    const std::vector<std::string> open = MRK3Save::getOpenDepartments();
    ASSERT_EQ(open.size(), 2u);
    std::set<std::string> seen;
    for (int seed = 0; seed < 8; ++seed) {
        gRandomGenerator.seed(seed);
        const std::string drawn = drawDepartmentAhead("jigsawGame");
        seen.insert(drawn);
        for (int again = 0; again < 4; ++again) {
            EXPECT_EQ(drawDepartmentAhead("jigsawGame"), drawn);
        }
        EXPECT_EQ(takeDepartmentDrawnAhead("swapGame", open), "") << "another game's draw";
        EXPECT_EQ(takeDepartmentDrawnAhead("jigsawGame", open), drawn);
        EXPECT_EQ(takeDepartmentDrawnAhead("jigsawGame", open), "") << "taken once";
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Rio_Fruit", "Rio_Sport"})) << "a draw among the open";

    drawDepartmentAhead("jigsawGame");
    EXPECT_EQ(takeDepartmentDrawnAhead("jigsawGame", {"Rio_Fruit"}), "") << "the open ones changed";
    drawDepartmentAhead("jigsawGame");
    forgetDepartmentsDrawnAhead();
    EXPECT_EQ(takeDepartmentDrawnAhead("jigsawGame", open), "");

    // A department closed since the draw: asked again, the draw is among those open now.
    drawDepartmentAhead("jigsawGame");
    MRK3Save::setDepartmentOpen("Rio_Sport", false);
    EXPECT_EQ(drawDepartmentAhead("jigsawGame"), "Rio_Fruit");
    MRK3Save::setDepartmentOpen("Rio_Fruit", false);
    EXPECT_EQ(drawDepartmentAhead("jigsawGame"), "") << "nothing open, no draw";
    EXPECT_EQ(takeDepartmentDrawnAhead("jigsawGame", {}), "");
}

// What a department's picture shows: the background and the objects' pictures, each once.
TEST_F(DepartmentPictureTest, PictureFilesOfADepartment) {
    std::set<std::string> files;
    for (const std::string& path : departmentPictureFiles("Rio_Fruit")) {
        EXPECT_TRUE(files.insert(getFileBaseName(path)).second) << path << " twice";
    }
    for (const char* name :
         {"deptGrid", "shelfA", "mall1_upgrade_1_rack", "counter", "counterPoint"}) {
        EXPECT_TRUE(files.count(name)) << name;
    }
    EXPECT_TRUE(departmentPictureFiles("Rio_Nowhere").empty());
}

} // namespace
