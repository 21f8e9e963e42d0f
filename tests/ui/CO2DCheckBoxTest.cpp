/*
 * Checks that CO2DCheckBox shows its checked state by adding and removing a child entity, the
 * mark, and that hovering switches the picture of the box itself. makeBox builds the box and
 * stores it with its picture in the fixture, where mark() and markCount() look at its children. A
 * click flips the state and tells listeners, while setChecked changes it without an event. Mark
 * settings are read when a mark is made, so their order relative to checking matters.
 */
#include "ui/CO2DCheckBox.h"

#include "UITestSupport.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class ToggleLog : public uitest::Recorder {
public:
    void toggled(bool state) { log.push_back(state ? "toggled on" : "toggled off"); }
};

class CheckBoxTest : public uitest::UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        // The mark is created from this entity type, which gives it the node and the picture that
        // the position and resource name are applied to. markCount also recognises marks by this
        // type name.
        writeType("KZ2DAnim", R"({"CO2DNode": {}, "CO2DAnim": {}})");
        // "boxD" is used below without being written here, which works because that test only
        // stores and reads back the name.
        for (const char* name : {"boxN", "boxO", "mark", "mark2"}) {
            writeOpaqueStrip(name, 1, 20, 20);
        }
    }
    CO2DCheckBox* makeBox() {
        box = boxed("box", 50, 50, 20, 20);
        picture = box->addComponent<CO2DAnim>();
        box->addComponent<COMouse>();
        CO2DCheckBox* check = box->addComponent<CO2DCheckBox>();
        check->setResourceNameCheckBoxNormal("boxN");
        check->setResourceNameCheckBoxMark("mark");
        check->setMarkPos(KZ2DVec(3, 4));
        check->eventToggled.connect(&log, &ToggleLog::toggled);
        return check;
    }
    // Finds the mark by the key it is added under; null while the box is unchecked.
    KZEntity* mark() { return box->getByKey("checkBoxMark"); }
    // Children of the box other than marks that were taken away.
    int markCount() {
        // Counting by type as well as looking up by key shows up a second mark left behind, which
        // the key lookup alone would not reveal.
        int count = 0;
        for (int i = 0; i < box->getNumChildren(); ++i) {
            count += box->getChildAt(i)->entityTypeName() == "KZ2DAnim";
        }
        return count;
    }

    ToggleLog log;
    KZEntity* box = nullptr;
    CO2DAnim* picture = nullptr;
};

// The two clicks cover both directions: the first adds one mark at the configured (3, 4) with
// picture "mark", the second takes it away, and each raises one event.
TEST_F(CheckBoxTest, ClicksToggleTheMarkAndTellListeners) {
    CO2DCheckBox* check = makeBox();
    click(55, 55);
    EXPECT_TRUE(check->getChecked());
    ASSERT_NE(mark(), nullptr);
    EXPECT_EQ(markCount(), 1);
    EXPECT_EQ(mark()->getComponent<CO2DNode>()->getPos(), KZ2DVec(3, 4));
    EXPECT_EQ(mark()->getComponent<CO2DAnim>()->getResourceName(), "mark");
    click(55, 55);
    EXPECT_FALSE(check->getChecked());
    EXPECT_EQ(mark(), nullptr);
    EXPECT_EQ(markCount(), 0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"toggled on", "toggled off"}));
}

TEST_F(CheckBoxTest, SetCheckedReplacesTheMarkSilentlyAndLateSettingsWaitForIt) {
    CO2DCheckBox* check = makeBox();
    check->setChecked(false);
    EXPECT_FALSE(check->getChecked());
    check->setChecked(true);
    KZEntity* first = mark();
    // The id is saved while the mark is alive and compared instead of the pointer, because a new
    // mark could be allocated at the address of the old one and look the same.
    const int firstId = first->id();
    // Neither setter touches the existing mark, which stays at (3, 4) with "mark". Checking again,
    // though already checked, replaces it by one at (9, 9) with "mark2".
    check->setMarkPos(KZ2DVec(9, 9));
    check->setResourceNameCheckBoxMark("mark2");
    EXPECT_EQ(first->getComponent<CO2DNode>()->getPos(), KZ2DVec(3, 4));
    EXPECT_EQ(first->getComponent<CO2DAnim>()->getResourceName(), "mark");
    check->setChecked(true);
    EXPECT_NE(mark()->id(), firstId) << "a new mark, not one made where the old one lay";
    EXPECT_EQ(markCount(), 1);
    EXPECT_EQ(mark()->getComponent<CO2DNode>()->getPos(), KZ2DVec(9, 9));
    EXPECT_EQ(mark()->getComponent<CO2DAnim>()->getResourceName(), "mark2");
    EXPECT_TRUE(log.take().empty());
}

TEST_F(CheckBoxTest, HoverSwitchesTheBoxPicture) {
    CO2DCheckBox* check = makeBox();
    EXPECT_EQ(picture->getResourceName(), "boxN");
    // No hover picture: entering leaves the picture, leaving shows the normal one.
    picture->setResourceName("mark2");
    move(55, 55);
    route();
    EXPECT_EQ(picture->getResourceName(), "mark2");
    move(200, 200);
    route();
    EXPECT_EQ(picture->getResourceName(), "boxN");
    check->setResourceNameCheckBoxOver("boxO");
    EXPECT_EQ(check->getResourceNameCheckBoxOver(), "boxO");
    move(55, 55);
    route();
    EXPECT_EQ(picture->getResourceName(), "boxO");
    // Stores the name only: the pointer is over the box and the hover picture stays.
    check->setResourceNameCheckBoxDisable("boxD");
    EXPECT_EQ(check->getResourceNameCheckBoxDisable(), "boxD");
    EXPECT_EQ(picture->getResourceName(), "boxO");
}

TEST_F(CheckBoxTest, MissingPicturesAndMarkTypeAreLoggedAndSkipped) {
    KZEntity* plain = boxed("plain", 0, 0, 10, 10);
    plain->addComponent<COMouse>();
    CO2DCheckBox* check = plain->addComponent<CO2DCheckBox>();
    // Hides the fixture's ToggleLog of the same name. The counts below are of logged messages, not
    // of toggle events.
    LogCapture log;
    check->setResourceNameCheckBoxNormal("boxN");
    EXPECT_EQ(check->getResourceNameCheckBoxNormal(), "boxN");
    EXPECT_EQ(log.count("Check box entity has no CO2DAnim"), 1);
    // Both the type manager and the type's file go, so that the mark cannot be built as a
    // KZ2DAnim. It is still added under its key, but without a node or picture, hence one message
    // for each.
    KZEntityTypeMgr::destroy();
    deleteAsset("KZ2DAnim.kze");
    click(5, 5);
    EXPECT_TRUE(check->getChecked());
    EXPECT_EQ(log.count("Check box mark has no CO2DNode"), 1);
    EXPECT_EQ(log.count("Check box mark has no CO2DAnim"), 1);
    EXPECT_NE(plain->getByKey("checkBoxMark"), nullptr);
}

TEST_F(CheckBoxTest, PropertiesAreReflected) {
    CO2DCheckBox* check = makeBox();
    KZClassType* type = CO2DCheckBox::classType();
    KZValueHolderPtr self = check->makeTypedHolder();
    // Setting the property has the full effect of setChecked: a mark appears, not just a stored
    // flag.
    type->setPropertyValue("checked", self, makeValueHolder<bool>(true));
    EXPECT_NE(mark(), nullptr);
    EXPECT_EQ(type->getPropertyValue(self, "markPos")->as<KZ2DVec>(), KZ2DVec(3, 4));
    EXPECT_EQ(type->ownProperties().size(), 6u);
}

} // namespace
