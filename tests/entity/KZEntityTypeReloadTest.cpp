/*
 * Checks what happens to live entities when a type's definition file changes under them. A test
 * writes definitions as assets, makes entities from them, rewrites a file and then looks at three
 * things: the entities that already exist, entities made afterwards, and the change lists the type
 * raised. ChangeSpy gathers those lists and has to be connected before the rewrite it is meant to
 * see. Values set on an entity by hand stand for values the game set, which a reload must leave
 * alone. The last test delivers the edit through the watcher thread and its pump.
 */
#include "EntityTypesTestSupport.h"

#include "entity/KZEntityTypeChange.h"
#include "files/PLWatchThread.h"

#include <chrono>
#include <thread>

namespace {

using ::testing::HasSubstr;

// Records every list a type raises.
class ChangeSpy : public KZEventListener {
public:
    // Lists raised before this connection are not recorded, so a test builds the spy after loading
    // the type and before the rewrite it measures.
    explicit ChangeSpy(KZEntityType* type) {
        type->eventChanged.connect(this, &ChangeSpy::onChanged);
    }
    // The list is copied, so a test can read it after the reload has returned. An empty list is
    // stored too, which lets a test tell "nothing changed" from "no event raised".
    void onChanged(KZEntityType*, const KZEntityTypeChangeList& changes) {
        lists.push_back(changes);
    }
    std::vector<KZEntityTypeChangeList> lists;
};

class ReloadTest : public EntityTypesTest {};

TEST_F(ReloadTest, UnchangedFileRaisesAnEmptyList) {
    // The child is there to show whether a reload rebuilds children: a rebuilt one would have
    // another address than the pointer taken below.
    writeType("t", R"({"TNode": {"width": 3}, "children": [{"TOther": {}}]})");
    KZEntityPtr entity = make("t");
    KZEntity* child = entity->getChildAt(0);
    ChangeSpy spy(types()->acquire("t", true));
    rewrite("t", R"({"TNode": {"width": 3}, "children": [{"TOther": {}}]})");
    // The event comes even when nothing differs, once per rewrite. A failed count has to stop the
    // test here, because the next line indexes the list.
    ASSERT_EQ(spy.lists.size(), 1u);
    EXPECT_TRUE(spy.lists[0].empty());
    EXPECT_EQ(entity->getChildAt(0), child);
    EXPECT_EQ(node(entity.get())->width, 3);
}

TEST_F(ReloadTest, PropertyChangesRespectValuesTheGameSet) {
    writeType("t", R"({"TNode": {"width": 3, "height": 4}})");
    KZEntityPtr untouched = make("t");
    KZEntityPtr changed = make("t");
    // Both values now differ from the type's 3 and 4, and that difference marks them as set by the
    // game. The label is left alone so that it can still follow the type.
    node(changed.get())->width = 50;
    node(changed.get())->height = 60;

    // width changed, height removed, label added.
    rewrite("t", R"({"TNode": {"width": 8, "label": "new"}})");
    EXPECT_EQ(node(untouched.get())->width, 8);
    EXPECT_EQ(node(untouched.get())->height, 5); // the class default
    EXPECT_EQ(node(untouched.get())->label, "new");
    // Width stays 50 although the type went from 3 to 8, and height stays 60 although the type no
    // longer gives one. The untouched entity takes 8 and falls back to 5.
    EXPECT_EQ(node(changed.get())->width, 50);
    EXPECT_EQ(node(changed.get())->height, 60);
    EXPECT_EQ(node(changed.get())->label, "new");

    // Entities made after the reload get the new definition.
    KZEntityPtr later = make("t");
    EXPECT_EQ(node(later.get())->width, 8);
}

TEST_F(ReloadTest, ComponentBlocksAddedAndRemoved) {
    writeType("t", R"({"TNode": {}})");
    KZEntityPtr entity = make("t");
    rewrite("t", R"({"TNode": {}, "TOther": {"value": 4}})");
    ASSERT_NE(other(entity.get()), nullptr);
    EXPECT_EQ(other(entity.get())->value, 4);
    // Dropping the TNode block takes the component off the live entity, while the TOther block
    // that stayed the same keeps its component.
    rewrite("t", R"({"TOther": {"value": 4}})");
    EXPECT_EQ(node(entity.get()), nullptr);
    EXPECT_NE(other(entity.get()), nullptr);
}

// A slot that now names another class of the same interface replaces the component: the old
// one goes first, so the new one finds the interface free. Run-time values go with the old one.
TEST_F(ReloadTest, ASlotChangingItsClassReplacesTheComponent) {
    writeType("t", R"({"TSprite": {"width": 3}})");
    // Three ways to get the slot: the block itself, a plain include, and an include beside an own
    // block for the interface. The last must keep its height of 2 whatever class fills the slot.
    writeType("user", R"({"includes": "t"})");
    writeType("boxed", R"({"includes": "t", "TNode": {"height": 2}})");
    KZEntityPtr own = make("t");
    KZEntityPtr including = make("user");
    KZEntityPtr boxed = make("boxed");
    // This value belongs to the TSprite that is about to go. Since it is lost with that component,
    // the case for this entity below expects the default 5 and not 60.
    node(own.get())->height = 60;
    captureLog();
    rewrite("t", R"({"TLabel": {"text": "x"}})");
    // This message would mean that the new component was created while the old one still held the
    // interface.
    EXPECT_EQ(capturedLog().find("Trying to create component"), std::string::npos);
    struct Case {
        KZEntity* entity;
        int height; // an own interface block keeps its values on the new class
    };
    for (const Case& c : {Case{own.get(), 5}, Case{including.get(), 5}, Case{boxed.get(), 2}}) {
        SCOPED_TRACE(c.entity->name());
        auto* label = dynamic_cast<TLabel*>(node(c.entity));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, "x");
        // 7 is the class default. The old block's width of 3 went away with TSprite and must not
        // leak into the TLabel.
        EXPECT_EQ(label->width, 7);
        EXPECT_EQ(label->height, c.height);
    }
    KZEntityPtr later = make("boxed");
    ASSERT_NE(dynamic_cast<TLabel*>(node(later.get())), nullptr);
    EXPECT_EQ(node(later.get())->height, 2);

    // Without the include's specialization the own interface block stands alone again.
    captureLog();
    // With no block left in the include, "boxed" falls back to a plain TNode built from its own
    // block, and "user", which has no block of its own, ends with no such component at all.
    rewrite("t", R"({})");
    EXPECT_EQ(capturedLog().find("different types"), std::string::npos);
    ASSERT_NE(node(boxed.get()), nullptr);
    EXPECT_EQ(node(boxed.get())->getClassName(), "TNode");
    EXPECT_EQ(node(boxed.get())->height, 2);
    EXPECT_EQ(node(including.get()), nullptr);
}

TEST_F(ReloadTest, ZOrderAndKeyChangesHaveNoEffect) {
    writeType("t", R"({"zorder": 1, "children": [{"key": "a", "zorder": 2}]})");
    KZEntityPtr entity = make("t");
    KZEntity* child = entity->getChildAt(0);
    // Only key and z-order differ here, so a child matched to its old definition keeps its
    // address, its key "a" and its z-order 2.
    rewrite("t", R"({"zorder": 7, "children": [{"key": "b", "zorder": 9}]})");
    EXPECT_EQ(entity->getChildAt(0), child);
    EXPECT_EQ(child->getKey(), "a");
    EXPECT_EQ(child->zOrder(), 2);
    KZEntityPtr later = make("t");
    // Unlike property values, these are not taken into the loaded type either: an entity made
    // after the reload still gets key "a", and the type still answers 1, not 7.
    EXPECT_EQ(later->getChildAt(0)->getKey(), "a");
    EXPECT_EQ(types()->acquire("t", true)->getChildZOrder(), 1);
}

TEST_F(ReloadTest, ChildrenAddedRemovedAndClosestMatchChangedInPlace) {
    writeType("t", R"({"children": [{"TNode": {"label": "a"}}, {"TNode": {"label": "b"}},
                                    {"TOther": {"value": 9}}]})");
    KZEntityPtr entity = make("t");
    ASSERT_EQ(entity->getNumChildren(), 3);
    KZEntity* a = entity->getChildAt(0);
    KZEntity* b = entity->getChildAt(1);
    // A hand-set width serves as a marker: if the reload made this child anew, 70 would be lost.
    node(a)->width = 70;

    // a: label changed; b: unchanged; the TOther child removed.
    rewrite("t", R"({"children": [{"TNode": {"label": "a2"}}, {"TNode": {"label": "b"}}]})");
    ASSERT_EQ(entity->getNumChildren(), 2);
    // The first new child differs from the old one in its label, yet it is paired with it and
    // altered in place. The child without a counterpart is the one removed, so the two addresses
    // hold.
    EXPECT_EQ(entity->getChildAt(0), a);
    EXPECT_EQ(entity->getChildAt(1), b);
    EXPECT_EQ(node(a)->label, "a2");
    EXPECT_EQ(node(a)->width, 70);
    EXPECT_EQ(node(b)->label, "b");

    rewrite("t", R"({"children": [{"TNode": {"label": "a2"}}, {"TNode": {"label": "b"}},
                                  {"TNode": {"label": "new"}, "key": "n"}]})");
    ASSERT_EQ(entity->getNumChildren(), 3);
    ASSERT_NE(entity->getByKey("n"), nullptr);
    EXPECT_EQ(node(entity->getByKey("n"))->label, "new");
    // The type itself has taken the additions as well, so a fresh entity gets all three children.
    KZEntityPtr later = make("t");
    EXPECT_EQ(later->getNumChildren(), 3);
}

TEST_F(ReloadTest, IncludingTypesFollowUnlessTheySetThePropertyThemselves) {
    writeType("base", R"({"TNode": {"width": 1, "height": 2}, "children": [{}]})");
    // "user" sets height but not width, so its height is its own while its width comes from
    // "base".
    writeType("user", R"({"includes": "base", "TNode": {"height": 3}})");
    KZEntityPtr entity = make("user");
    ASSERT_EQ(entity->getNumChildren(), 1);
    EXPECT_EQ(node(entity.get())->width, 1);

    rewrite("base", R"({"TNode": {"width": 10, "height": 20}, "children": [{}, {}],
                       "TOther": {"value": 6}})");
    EXPECT_EQ(node(entity.get())->width, 10);
    // "base" went from 2 to 20, but the block in "user" says 3 and wins. Width has no such
    // override and follows from 1 to 10.
    EXPECT_EQ(node(entity.get())->height, 3);
    ASSERT_NE(other(entity.get()), nullptr);
    EXPECT_EQ(other(entity.get())->value, 6);
    // Children added to an include do not reach entities of including types.
    EXPECT_EQ(entity->getNumChildren(), 1);

    rewrite("base", R"({"TNode": {"height": 20}})");
    // Nobody gives a width any more, so it returns to the class default 7. TOther goes as well,
    // because "base" alone had brought it.
    EXPECT_EQ(node(entity.get())->width, 7);
    EXPECT_EQ(other(entity.get()), nullptr);
}

// "t" includes "a" and "b", each with a TNode and a TOther block; "b" is rewritten. Each case
// gives the lists "t" raises, in short form; its live entity always ends with a's values.
struct IncludeReloadCase {
    // Also the stem of the asset names: "ownBlock" includes "ownBlock_a" and "ownBlock_b".
    const char* name;
    const char* own; // t's own blocks, or ""
    const char* rewritten;
    // The outer vector has one entry for each event raised, the inner one the changes within that
    // event, in order.
    std::vector<std::vector<std::string>> lists;
    bool sameOther; // the entity keeps the TOther it was built with
};

// Turns a change into text such as "TOther added" or "TNode.width changed" by trying its concrete
// classes. Property changes share a base class, so that is tested first and the added and cleared
// kinds are told apart after it; what remains counts as changed. A kind not covered here gives
// "other", which makes the comparison fail visibly.
std::string describe(const KZEntityTypeChangePtr& change) {
    if (auto* added = dynamic_cast<KZETComponentAdded*>(change.get())) {
        return added->settings()->getClassName() + " added";
    }
    if (auto* removed = dynamic_cast<KZETComponentRemoved*>(change.get())) {
        return removed->settings()->getClassName() + " removed";
    }
    if (auto* prop = dynamic_cast<KZETComponentPropChange*>(change.get())) {
        const char* kind = dynamic_cast<KZETComponentPropAdded*>(prop)     ? " added"
                           : dynamic_cast<KZETComponentPropCleared*>(prop) ? " cleared"
                                                                           : " changed";
        return KZTypeRegistry::instance()->getClassType(prop->classId())->getName() + "." +
               prop->propertyName() + kind;
    }
    return "other";
}

TEST_F(ReloadTest, AnIncludeDroppingABlockRebuildsTheSlotOfIncludingTypes) {
    // One rewrite of "_b" raises two events on the including type, and the order of both the
    // events and the changes inside them is part of what is checked.
    const IncludeReloadCase cases[] = {
        // Without an own block the slot is dropped and rebuilt from the remaining include:
        // the component is made anew, last in creation order.
        {"noOwnBlock",
         "",
         R"({"TNode": {}})",
         {{"TOther removed", "TOther added"}, {"TNode.width changed"}},
         false},
        {"ownBlock",
         R"("TOther": {})",
         R"({"TNode": {}})",
         {{"TOther.value changed"}, {"TNode.width changed"}},
         true},
        // Cleared values fall back to the other include's in place.
        {"valuesCleared",
         "",
         R"({"TNode": {}, "TOther": {}})",
         {{"TNode.width changed"}, {"TOther.value changed"}},
         true},
        {"everyBlockGone",
         "",
         R"({})",
         {{"TNode removed", "TNode added"}, {"TOther removed", "TOther added"}},
         false},
    };
    for (const IncludeReloadCase& c : cases) {
        const std::string prefix = c.name;
        // The later include wins, so an entity starts with width 2 and value 4 from "_b" and must
        // end with 1 and 3 from "_a".
        writeType(prefix + "_a", R"({"TNode": {"width": 1}, "TOther": {"value": 3}})");
        writeType(prefix + "_b", R"({"TNode": {"width": 2}, "TOther": {"value": 4}})");
        // Gives {"includes": ["ownBlock_a", "ownBlock_b"], "TOther": {}} for the second case; the
        // comma is added only when there is an own block, as the JSON would not parse otherwise.
        writeType(prefix, "{\"includes\": [\"" + prefix + "_a\", \"" + prefix + "_b\"]" +
                              (*c.own ? std::string(", ") + c.own : "") + "}");
    }
    for (const IncludeReloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        KZEntityPtr entity = make(c.name);
        ASSERT_NE(other(entity.get()), nullptr);
        ASSERT_EQ(other(entity.get())->value, 4);
        // Holding a reference keeps the old component's memory in use. Without it a replacement
        // could be allocated at the same address, and the comparison of pointers below would call
        // it the same component.
        boost::intrusive_ptr<KZComponent> before(other(entity.get()));
        KZEntityType* type = types()->acquire(c.name, true);
        ChangeSpy spy(type);
        rewrite(std::string(c.name) + "_b", c.rewritten);

        std::vector<std::vector<std::string>> lists;
        for (const KZEntityTypeChangeList& list : spy.lists) {
            lists.emplace_back();
            for (const KZEntityTypeChangePtr& change : list) {
                lists.back().push_back(describe(change));
            }
        }
        EXPECT_EQ(lists, c.lists);
        ASSERT_NE(node(entity.get()), nullptr);
        EXPECT_EQ(node(entity.get())->width, 1);
        ASSERT_NE(other(entity.get()), nullptr);
        EXPECT_EQ(other(entity.get())->value, 3);
        EXPECT_EQ(other(entity.get()) == before.get(), c.sameOther);
        // TOther stands last whether its slot was rebuilt or changed in place, and two entries
        // show that a rebuild left no duplicate behind.
        EXPECT_EQ(type->getComponentOrder().back(), TOther::classId());
        EXPECT_EQ(type->getComponentOrder().size(), 2u);
    }
}

TEST_F(ReloadTest, AValueAnIncludeGainsIsMergedOnByTypesLoadedLater) {
    writeType("base", R"({"TNode": {}})");
    writeType("mid", R"({"includes": "base"})");
    writeType("late", R"({"includes": "mid", "TNode": {"height": 1}})");
    // Loads "mid" before the rewrite, while "late" is left unloaded until after it. That order is
    // the point of the test.
    KZEntityPtr early = make("mid");
    rewrite("base", R"({"TNode": {"width": 9}})");
    EXPECT_EQ(node(early.get())->width, 9);
    // "mid" has no block of its own, so its merged settings must have learned "width" from the
    // change in "base". "late" builds on these settings and would miss the value otherwise.
    KZComponentSettings* mid = types()->acquire("mid", true)->getMergedSettings(TNode::classId());
    ASSERT_NE(mid, nullptr);
    EXPECT_THAT(mid->getPropertyNames(), ::testing::Contains("width"));

    KZEntityPtr late = make("late");
    EXPECT_EQ(node(late.get())->width, 9);
    EXPECT_EQ(node(late.get())->height, 1);
    // A component that the include's change brings later sets the value too.
    KZEntityPtr bare = KZEntitySystem::instance()->createEntity("");
    // The entity has no TNode yet; applying the settings creates the component and then sets the
    // width on it.
    mid->applyToEntity(bare.get());
    ASSERT_NE(node(bare.get()), nullptr);
    EXPECT_EQ(node(bare.get())->width, 9);
}

TEST_F(ReloadTest, IncludedSpecializationChangesReachAnOwnInterfaceBlock) {
    writeType("sprite", R"({"TSprite": {"image": "a.png", "width": 1}})");
    writeType("boxed", R"({"includes": "sprite", "TNode": {"width": 5}})");
    KZEntityPtr entity = make("boxed");
    captureLog();
    rewrite("sprite", R"({"TSprite": {"image": "b.png", "width": 2, "height": 8}})");
    EXPECT_EQ(capturedLog().find("mergedComponent"), std::string::npos);
    auto* sprite = dynamic_cast<TSprite*>(node(entity.get()));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->image, "b.png");
    // The include moved from 1 to 2, but the TNode block in "boxed" holds 5. Image and height are
    // not in that block, so both arrive from the include.
    EXPECT_EQ(sprite->width, 5);
    EXPECT_EQ(sprite->height, 8);
}

TEST_F(ReloadTest, FailedReloadsLeaveTheTypeAsItWas) {
    writeType("a", R"({"TNode": {"width": 2}})");
    writeType("b", R"({"includes": "a"})");
    KZEntityPtr entity = make("b");
    captureLog();
    // The first text is broken JSON, the second parses but names an unknown property. Both are
    // reported under b.kze, hence the count of 2 below.
    rewrite("b", R"({"TNode": )");
    rewrite("b", R"({"TNode": {"nosuch": 1}})");
    // Now a would include b, which includes a.
    rewrite("a", R"({"includes": "b", "TNode": {"width": 3}})");
    const std::string log = capturedLog();
    EXPECT_EQ(countOf(log, "Error parsing /assets/b.kze"), 2);
    EXPECT_THAT(log, HasSubstr("Error parsing /assets/a.kze:\ninclude b forms a cycle!"));
    // The refused text for "a" also carried width 3. Still seeing 2 shows that no part of a
    // failing definition is applied, for live and for new entities alike.
    EXPECT_EQ(node(entity.get())->width, 2);
    KZEntityPtr later = make("b");
    EXPECT_EQ(node(later.get())->width, 2);

    // A deleted file leaves the type loaded as it was.
    fs->onFileChanged(deleteAsset("a.kze"), true);
    KZEntityPtr afterDelete = make("b");
    EXPECT_EQ(node(afterDelete.get())->width, 2);
}

TEST_F(ReloadTest, WatcherThreadDeliversAnEditedFile) {
    writeType("live", R"({"TNode": {"width": 1}})");
    KZEntityPtr entity = make("live");
    // The monitor starts after the entity exists and before the edit, so the second write happens
    // while it is watching.
    ASSERT_TRUE(PLWatchThread::startAssetsMonitor(assets));
    writeType("live", R"({"TNode": {"width": 2}})");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Pumping on this thread applies what the watcher found. A steady clock bounds the wait, so a
    // change of the system time can't stretch or cut it.
    while (node(entity.get())->width != 2 && std::chrono::steady_clock::now() < deadline) {
        PLWatchThread::pumpAssetChanges();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PLWatchThread::stopAssetsMonitor();
    // Reaching the deadline ends the loop without a failure, so this check is what reports an edit
    // that did not arrive.
    EXPECT_EQ(node(entity.get())->width, 2);
}

} // namespace
