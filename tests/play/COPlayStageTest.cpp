// The stage's life cycle: names, the current-stage global, what joining the tree does and what
// construction alone must not do, a hot reload of the stage's type, the customer unlock and the
// Escape key.
#include "PlayTestSupport.h"

#include "base/FrontEnd.h"

#include "entity/KZComponentDefaults.h"
#include "entity/KZEntityTypeMgr.h"

using play::PlayStageTest;
using play::table;

namespace {

// A child component that looks for its stage once it is attached, never in its constructor.
class StageFinder : public KZComponent {
    KZ_REFLECTED_OBJECT(StageFinder)

    explicit StageFinder(KZEntity* owner) : KZComponent(owner) {
        // At construction the owner is not attached yet, so the search for the stage is put off
        // until the parent notifier fires.
        owner->parentNotifier.connect(this, &StageFinder::onParentSet);
    }
    void onParentSet(KZEntity*, KZEntity* parent) {
        // Being detached reports a null parent; found then keeps the stage from the last
        // attachment.
        if (parent) {
            found = findPlayStage(owner());
        }
    }
    // The mark has no effect of its own. It is a value the type's JSON can set, so that the reload
    // test can see whether a living child received the new one.
    int getMark() const { return mark; }
    void setMark(int value) { mark = value; }

    COPlayStage* found = nullptr;
    int mark = 0;
};

void StageFinder::registerClass() {
    declareComponentClass<StageFinder, KZComponent>("StageFinder")
        .addProperty("mark", &StageFinder::getMark, &StageFinder::setMark);
}

} // namespace

TEST(PlayStageNames, TheTutorialPiecesComeOutOfTheName) {
    // The tutorial part may follow the stage name or come before it. Once it is cut out, a doubled
    // underscore shrinks to one: tutorial_3_Rio__Sport gives Rio_Sport and 3.
    const struct {
        const char* entity;
        const char* stage;
        int tutorial;
    } cases[] = {{"China_Decor", "China_Decor", 0},
                 {"China_Decor_tutorial_5", "China_Decor", 5},
                 {"Rio_Fruit_tutorial_2", "Rio_Fruit", 2},
                 {"tutorial_3_Rio__Sport", "Rio_Sport", 3},
                 {"", "", 0}};
    for (const auto& c : cases) {
        std::string stage;
        // The number is the return value, with 0 for no tutorial, and the stage name comes back
        // through the second argument.
        EXPECT_EQ(parseStageName(c.entity, stage), c.tutorial) << c.entity;
        EXPECT_EQ(stage, c.stage) << c.entity;
    }
}

TEST_F(PlayStageTest, ATutorialStageWaitsForItsTutorial) {
    writeType("China_Decor_tutorial_5", "{\"COPlayStage\": {}}");
    COPlayStagePrivate* d = makeStage("China_Decor_tutorial_5")->priv();
    EXPECT_EQ(d->stageName, "China_Decor");
    EXPECT_EQ(d->tutorialNumber, 5);
    EXPECT_TRUE(d->tutorialPending);
    // The script's name is put together from the number and the cleaned stage name, so 5 and
    // China_Decor give tutorial5_China_Decor.
    EXPECT_EQ(d->tutorialName, "tutorial5_China_Decor");
    COPlayStagePrivate* plain = makeStage()->priv();
    EXPECT_EQ(plain->tutorialNumber, 0);
    EXPECT_FALSE(plain->tutorialPending);
    EXPECT_EQ(plain->tutorialName, "");
}

TEST_F(PlayStageTest, AStageTakesOverWhenItJoinsTheTreeNotWhenItIsMade) {
    // All locks start set, so the test can tell that making a stage leaves them alone and that
    // joining the tree clears them.
    tutorialLockDrag = tutorialLockClick = tutorialLockServe = tutorialLockRightClick = true;
    // The smart pointer keeps the entity alive while it has no parent.
    KZEntityPtr loose = KZEntitySystem::instance()->createEntity("Rio_Fruit");
    COPlayStage* stage = loose->getComponent<COPlayStage>();
    ASSERT_TRUE(stage);
    EXPECT_EQ(g_playStageEntity, nullptr);
    EXPECT_EQ(g_playStageStatic, nullptr);
    EXPECT_TRUE(tutorialLockDrag);
    EXPECT_EQ(stage->priv()->stageName, "");
    // Its own pieces are there from the start: node, sprite, mouse, and the clock it follows.
    EXPECT_TRUE(loose->getComponent<CO2DNode>());
    EXPECT_TRUE(loose->getComponent<CO2DAnim>());
    EXPECT_TRUE(stage->priv()->dayTimer.get());

    // Joining the tree is the moment of takeover: the globals are set, the name is parsed and the
    // locks are lifted here.
    root->appendChild(loose);
    EXPECT_EQ(g_playStageEntity, loose.get());
    EXPECT_TRUE(g_playStageStatic);
    EXPECT_EQ(stage->priv()->stageName, "Rio_Fruit");
    EXPECT_FALSE(tutorialLockDrag || tutorialLockClick || tutorialLockServe ||
                 tutorialLockRightClick);
    EXPECT_EQ(currentPlayStage(), stage);
}

TEST_F(PlayStageTest, TheOldestStageGoingDoesNotClearTheNewerOne) {
    COPlayStage* first = makeStage();
    // makeStage points stageEntity at the newest stage, so the first entity has to be remembered
    // before the second is made.
    KZEntity* firstEntity = stageEntity;
    captureLog();
    COPlayStage* second = makeStage();
    EXPECT_NE(capturedLog().find("Duplicate Game Stage Found"), std::string::npos);
    EXPECT_NE(first, second);
    // The duplicate is only reported; the newer stage takes over all the same.
    EXPECT_EQ(currentPlayStage(), second);
    // removeFromParent hands back a reference. Dropping it and updating the root lets the old
    // stage go, and it may clear the global only if that still points to itself.
    KZEntityPtr gone = firstEntity->removeFromParent();
    gone = nullptr;
    root->update(0.0f);
    EXPECT_EQ(currentPlayStage(), second);
    KZEntityPtr last = stageEntity->removeFromParent();
    last = nullptr;
    root->update(0.0f);
    EXPECT_EQ(g_playStageEntity, nullptr);
}

TEST_F(PlayStageTest, ChildrenFindTheirStageAlsoAfterAHotReloadOfItsType) {
    // Makes the component class known before the type written below names it.
    StageFinder::classType();
    writeType("Rio_Fruit", "{\"COPlayStage\": {}, \"COTimer\": {}, "
                           "\"children\": [{\"key\": \"a\", \"StageFinder\": {\"mark\": 1}}]}");
    COPlayStage* stage = makeStage();
    StageFinder* a = findKeyedComponent<StageFinder>(stageEntity, "a", "test");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->found, stage);

    // The reload builds its defaults on a scratch stage outside the tree: that one must not
    // take over, and the new child finds the live stage.
    captureLog();
    // The changed type alters the mark of child a from 1 to 2 and adds child b.
    fs->onFileChanged(writeAsset("Rio_Fruit.kze",
                                 "{\"COPlayStage\": {}, \"COTimer\": {}, "
                                 "\"children\": [{\"key\": \"a\", \"StageFinder\": {\"mark\": 2}}, "
                                 "{\"key\": \"b\", \"StageFinder\": {}}]}"),
                      false);
    const std::string log = capturedLog();
    EXPECT_EQ(log.find("Duplicate Game Stage Found"), std::string::npos) << log;
    EXPECT_EQ(currentPlayStage(), stage);
    // The pointer from before the reload is used again: child a was updated in place, not
    // replaced.
    EXPECT_EQ(a->getMark(), 2);
    StageFinder* b = findKeyedComponent<StageFinder>(stageEntity, "b", "test");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->found, stage);
}

TEST_F(PlayStageTest, ADayWithAnUnlockRowUnlocksItsCustomerAtOnce) {
    // He comes to this floor: picked at all, with a weight here.
    writeAsset("customer/customerData.xml",
               table({{"name", "speciality", "maxHeart", "decreaseRate", "goodsPoint", "shadowX",
                       "shadowY", "x", "y", "available"},
                      {"richMan", "richMan", "4", "3", "8", "0", "0", "0", "0", "1"}}));
    MRK3Save::setNumPlay(3);
    // Establishes that the customer is still locked, so the unlock seen afterwards can only come
    // from making the stage.
    EXPECT_FALSE(MRK3Save::isCustomerUnlocked("richMan"));
    // Play number and customer table must be in place by now, because the unlock happens while the
    // stage is set up and no day is built here.
    COPlayStage* stage = makeStage();
    EXPECT_TRUE(MRK3Save::isCustomerUnlocked("richMan"));
    EXPECT_EQ(stage->priv()->unlockedCustomer, "richMan");
}

TEST_F(PlayStageTest, EscapeOpensAndClosesThePausePadButNotUnderAnOptionPad) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    pressKey(128);
    EXPECT_EQ(d->pauseCount, 0) << "no pad before the day is built";
    // A bare hidden renderable serves as the pause pad, since without a built day the stage has
    // none to toggle.
    d->subMenu = stageEntity->appendNewChild("");
    d->subMenu->addComponent<CO2DRenderable>()->setVisible(false);
    pressKey(128);
    EXPECT_TRUE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_TRUE(globalPause);
    // While the option pad is up the key must do nothing: neither hide the pause pad nor change
    // the one hold it has on the day.
    d->optionPadShown = true;
    pressKey(128);
    EXPECT_TRUE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 1);
    d->optionPadShown = false;
    pressKey(128);
    EXPECT_FALSE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(globalPause);
    // The stage answers to key code 128. The ASCII escape code 27 leaves the pad closed.
    pressKey(27);
    EXPECT_FALSE(isVisible(d->subMenu));
}
