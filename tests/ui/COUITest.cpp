/*
 * Checks how an element's name, read as parts between underscores, decides which components its
 * entity gets and how they are set up. The fixture first writes the images and fonts the names
 * refer to; element() then names a detached entity and attaches it to the holder. The tests look
 * the element up by its key, read back its node, picture, text or button, and move it through
 * COUI's setters.
 */
#include "ui/COUI.h"

#include "UITestSupport.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <gtest/gtest.h>

namespace {

class UIElementTest : public uitest::UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        for (const char* name : {"pic_logo", "glow", "okUp"}) {
            writeOpaqueStrip(name, 1, 30, 10);
        }
        writeFonts({"big", "small"});
    }
    // Named while detached, then attached, as an entity type's child is.
    KZEntity* element(const std::string& name) {
        KZEntityPtr entity = system->createEntity("");
        entity->addComponent<COUI>()->setName(name);
        holder->appendChild(entity);
        // The raw pointer stays usable after the local KZEntityPtr is gone because the holder
        // keeps its child.
        return entity.get();
    }
    static CO2DNode* node(KZEntity* e) { return e->getComponent<CO2DNode>(); }
    static CO2DAnim* anim(KZEntity* e) { return e->getComponent<CO2DAnim>(); }
    static CO2DPLText* text(KZEntity* e) { return e->getComponent<CO2DPLText>(); }
};

TEST_F(UIElementTest, PicturesByWholeNameDuplicateOrNone) {
    struct Case {
        const char* name;
        const char* key;
        const char* resource;
    };
    // The first part is the kind and the next one the key. An extra underscore is skipped for the
    // key but kept in the resource name, a hyphen in the key becomes an underscore, and "dup"
    // takes the picture named after it. With "noPic" the node and the anim are still made.
    const Case cases[] = {
        {"pic_logo", "logo", "pic_logo"},
        {"pic__logo", "logo", "pic__logo"},
        {"pic_back-light_dup_glow", "back_light", "glow"},
        {"pic_frame_noPic", "frame", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KZEntity* e = element(c.name);
        EXPECT_EQ(holder->getByKey(c.key), e);
        EXPECT_EQ(e->getComponent<COUI>()->getName(), c.key);
        ASSERT_NE(node(e), nullptr);
        ASSERT_NE(anim(e), nullptr);
        EXPECT_EQ(anim(e)->getResourceName(), c.resource);
    }
}

TEST_F(UIElementTest, TextsWithFontKeyAlignmentAndWrapping) {
    KZEntity* title = element("txt_title_big_strTitle_align_center");
    ASSERT_NE(text(title), nullptr);
    EXPECT_EQ(text(title)->getFont(), "big");
    EXPECT_EQ(text(title)->getAlignMode(), ALIGN_CENTER);
    // Alignment also picks the node's reference point, so centred text hangs from its top centre.
    EXPECT_EQ(node(title)->getRefPosType(), CO2D_TOPCENTER);
    EXPECT_EQ(holder->getByKey("title"), title);

    KZEntity* right = element("txt_r_small_strR_align_right");
    EXPECT_EQ(text(right)->getAlignMode(), ALIGN_RIGHT);
    EXPECT_EQ(node(right)->getRefPosType(), CO2D_TOPRIGHT);
    // An alignment value that isn't known falls back to left, and the reference point to the top
    // left.
    KZEntity* odd = element("txt_o_small_strO_align_middle");
    EXPECT_EQ(text(odd)->getAlignMode(), ALIGN_LEFT);
    EXPECT_EQ(node(odd)->getRefPosType(), CO2D_TOPLEFT);

    KZEntity* info = element("txt_info_small_strInfo_wordwrapped_300");
    EXPECT_NE(info->getComponent<CO2DPLWordWrappedText>(), nullptr);
    // The text lays out in the 300 pixels (its texture may round that up to an odd width).
    EXPECT_NEAR(node(info)->getWidth(), 300.0f, 1.0f);
    EXPECT_EQ(text(info)->getFont(), "small");
    // The width is read as a leading number: the space before 42 and the "px" after it do no harm.
    KZEntity* junk = element("txt_j_small_strJ_wordwrapped_ 42px");
    EXPECT_NEAR(node(junk)->getWidth(), 42.0f, 1.0f);
}

TEST_F(UIElementTest, ButtonsGetTheClickSoundPressedOffsetAndTheirOptions) {
    // Options follow the key: "textST" and "btnNormal" each take the next part as their value,
    // while "refPosCenter" stands alone.
    KZEntity* ok = element("btn_ok_textST_strOk_btnNormal_okUp_refPosCenter");
    CO2DButton* button = ok->getComponent<CO2DButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_NE(ok->getComponent<COMouse>(), nullptr);
    // The sound and the pressed text offset appear nowhere in the name; every button built here
    // gets them by default.
    EXPECT_EQ(button->getSoundName(), "defaultClick");
    EXPECT_EQ(button->getNormalImage(), "okUp");
    EXPECT_EQ(anim(ok)->getResourceName(), "okUp");
    EXPECT_EQ(button->getDownTextPos(), KZ2DVec(0, 2));
    EXPECT_EQ(node(ok)->getRefPosType(), CO2D_CENTER);
    EXPECT_EQ(ok->getComponent<COUI>()->getName(), "ok");
    EXPECT_EQ(holder->getByKey("ok"), ok);

    KZEntity* styled = element("btn_s_font_big_btnOver_glow_btnDown_glow_btnDisabled_okUp");
    CO2DButton* second = styled->getComponent<CO2DButton>();
    EXPECT_EQ(second->getFont(), "big");
    EXPECT_EQ(second->getOverImage(), "glow");
    EXPECT_EQ(second->getDownImage(), "glow");
    EXPECT_EQ(second->getDisabledImage(), "okUp");
}

TEST_F(UIElementTest, PositionsAreOffsetsAndThePivotMovesWithoutMovingTheElement) {
    KZEntity* e = element("pic_logo");
    COUI* ui = e->getComponent<COUI>();
    ui->setX(100);
    // Setting the same value twice is deliberate: each call adds to the node's position, giving
    // 200, while getX() returns the last value set, 100.
    ui->setX(100);
    EXPECT_EQ(node(e)->getPos().x, 200.0f);
    EXPECT_EQ(ui->getX(), 100.0f);
    ui->setY(7);
    EXPECT_EQ(node(e)->getPos().y, 7.0f);
    EXPECT_EQ(ui->getY(), 7.0f);

    KZEntity* f = element("pic_logo");
    COUI* other = f->getComponent<COUI>();
    other->setX(100);
    other->setRefPosX(50);
    other->setRefPosY(4);
    // Moving the pivot shifts position and reference point by the same amount: 100 + 50 = 150,
    // less the pivot's 50, is still 100 on screen.
    EXPECT_EQ(node(f)->getPos(), KZ2DVec(150, 4));
    EXPECT_EQ(node(f)->getRefPos(), KZ2DVec(50, 4));
    EXPECT_EQ(other->getRefPosX(), 50.0f);
    // The element's left edge stays at 100 on screen.
    EXPECT_EQ(node(f)->localToScreen(KZ2DVec(0, 0)).x, 100.0f);
}

TEST_F(UIElementTest, BadNamesAndUnknownKindsPlaceNothing) {
    LogCapture log;
    // The first name ends before its key, the other three end at an option that needs a value,
    // which gives the counts of 1 and 3 below.
    for (const char* name : {"pic", "pic_logo_dup", "txt_t_big_strT_align", "btn_b_textST"}) {
        SCOPED_TRACE(name);
        KZEntity* e = element(name);
        EXPECT_EQ(node(e), nullptr);
        EXPECT_EQ(e->getComponent<CO2DRenderable>(), nullptr);
        COUI* ui = e->getComponent<COUI>();
        // The setters are called without a node to show that they do nothing then, rather than
        // fail.
        ui->setX(5);
        ui->setRefPosX(5);
        EXPECT_EQ(ui->getRefPosX(), 0.0f);
    }
    EXPECT_EQ(log.count("has no key"), 1);
    EXPECT_EQ(log.count("has no value"), 3);

    KZEntity* unknown = element("box_thing_refPosCenter");
    // An unknown kind gets its key and can be found by it, but "refPosCenter" doesn't bring a node
    // into being.
    EXPECT_EQ(node(unknown), nullptr);
    EXPECT_EQ(unknown->getComponent<COUI>()->getName(), "thing");
    EXPECT_EQ(holder->getByKey("thing"), unknown);
}

} // namespace
