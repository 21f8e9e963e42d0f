/*
 * Checks how keys given to children resolve as dotted paths, and which keyPathSet events an
 * assignment raises. The fixture builds a small tree under the inherited holder and connects one
 * recorder to several of its entities, so a single log shows the order of events across them. The
 * tests key children in different orders, then compare that log or the result of getByKey.
 */
#include "EntityTestSupport.h"

#include <gmock/gmock.h>

using namespace entitytest;
using ::testing::ElementsAre;

namespace {

// holder -> pad -> button, with a sibling of the pad.
class KZEntityKeyTest : public EntityTest {
public:
    void SetUp() override {
        EntityTest::SetUp();
        pad = named("pad");
        button = named("button");
        sibling = named("sibling");
        holder->appendChild(pad);
        holder->appendChild(sibling);
        pad->appendChild(button);
        holder->eventKeyPathSet.connect(&recorder, &Recorder::keyPathSet);
        pad->eventKeyPathSet.connect(&recorder, &Recorder::keyPathSet);
        button->eventKeyPathSet.connect(&recorder, &Recorder::keyPathSet);
        // The holder is unnamed, so its label depends on its id and the expected lines have to be
        // built from it at run time.
        h = label(holder);
    }

    KZEntityPtr pad, button, sibling;
    Recorder recorder;
    std::string h;
};

TEST_F(KZEntityKeyTest, KeyingAnAncestorAnnouncesTheKeyedSubtree) {
    pad->setKeyToChild("B", button.get());
    // By now button is reachable from holder, so holder announces pad as P and then button as P.B.
    holder->setKeyToChild("P", pad.get());
    EXPECT_THAT(recorder.log, ElementsAre("keyPath pad button B", "keyPath " + h + " pad P",
                                          "keyPath " + h + " button P.B"));
}

TEST_F(KZEntityKeyTest, KeyingADescendantNotifiesEachKeyedAncestor) {
    holder->setKeyToChild("P", pad.get());
    // Drops the line raised by keying pad, leaving only what the next call adds.
    recorder.log.clear();
    pad->setKeyToChild("B", button.get());
    EXPECT_THAT(recorder.log, ElementsAre("keyPath pad button B", "keyPath " + h + " button P.B"));
    EXPECT_EQ(holder->getByKey("P.B"), button.get());
}

TEST_F(KZEntityKeyTest, AnUnkeyedAncestorEndsTheWalkUp) {
    // holder has given pad no key, so no path leads from holder to button and only pad announces
    // it.
    pad->setKeyToChild("B", button.get());
    EXPECT_THAT(recorder.log, ElementsAre("keyPath pad button B"));
}

TEST_F(KZEntityKeyTest, RekeyingTheSameKeyAnnouncesAgain) {
    pad->setKeyToChild("B", button.get());
    pad->setKeyToChild("B", button.get());
    EXPECT_EQ(recorder.log.size(), 2u);
    EXPECT_EQ(pad->getByKey("B"), button.get());
}

TEST_F(KZEntityKeyTest, OneKeyPerChildAndOneChildPerKey) {
    holder->setKeyToChild("K", pad.get());
    // Reusing K displaces pad, which loses its key in both directions: lookup by child and its own
    // getKey.
    holder->setKeyToChild("K", sibling.get());
    EXPECT_EQ(holder->getByKey("K"), sibling.get());
    EXPECT_EQ(holder->getChildKey(pad.get()), "");
    EXPECT_EQ(pad->getKey(), "");
    // A second key replaces the first, so K is free again.
    holder->setKeyToChild("K2", sibling.get());
    EXPECT_EQ(holder->getByKey("K"), nullptr);
    EXPECT_EQ(sibling->getKey(), "K2");
}

TEST_F(KZEntityKeyTest, KeyingANonChildIsRefused) {
    // button is a grandchild of holder, and only direct children can be keyed.
    holder->setKeyToChild("B", button.get());
    EXPECT_EQ(holder->getByKey("B"), nullptr);
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(KZEntityKeyTest, PathLookups) {
    holder->setKeyToChild("P", pad.get());
    holder->setKeyToChild("S", sibling.get());
    pad->setKeyToChild("B", button.get());
    struct Case {
        KZEntity* from;
        const char* path;
        KZEntity* expected;
    };
    // "parent" steps up one level but must be followed by a key: from button, parent.parent.S goes
    // to pad, then holder, then sibling. Empty segments, unknown keys, wrong case and stepping
    // above the root all give nullptr.
    const Case cases[] = {
        {holder, "P", pad.get()},
        {holder, "P.B", button.get()},
        {pad.get(), "parent.S", sibling.get()},
        {button.get(), "parent.parent.S", sibling.get()},
        {button.get(), "parent", nullptr},
        {system->getRoot(), "parent.S", nullptr},
        {holder, "P.", nullptr},
        {holder, ".P", nullptr},
        {holder, "P..B", nullptr},
        {holder, "X.B", nullptr},
        {holder, "p", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from->getByKey(c.path), c.expected) << label(c.from) << " " << c.path;
    }
}

TEST_F(KZEntityKeyTest, DetachingOrMovingDropsTheKey) {
    holder->setKeyToChild("P", pad.get());
    holder->setKeyToChild("S", sibling.get());
    // Changing the order detaches and reattaches pad, so its key is lost although holder is still
    // its parent.
    pad->changeZOrder(50, false);
    EXPECT_EQ(holder->getByKey("P"), nullptr);
    EXPECT_EQ(pad->getKey(), "");
    sibling->removeFromParent();
    EXPECT_EQ(holder->getByKey("S"), nullptr);
    holder->setKeyToChild("P", pad.get());
    EXPECT_EQ(holder->getByKey("P"), pad.get());
}

} // namespace
