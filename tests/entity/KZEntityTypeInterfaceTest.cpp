// Component blocks of one interface, from a type's own file and from its includes, share one
// component slot: at load, at reload and on live entities.
#include "EntityTypesTestSupport.h"

#include "entity/KZEntityTypeChange.h"

namespace {

using ::testing::HasSubstr;

class InterfaceSlotTest : public EntityTypesTest {};

// A type "t" with an optional own block and up to two includes "a" and "b"; either the class
// and values of its one TNode-interface component, or the error its load gives.
struct MergeCase {
    // Serves as the type name and as the prefix of the include files, so it must be unique among
    // the cases.
    const char* name;
    // Members without the surrounding braces, because the test splices them into the type's
    // object. The include blocks are complete objects.
    const char* own;    // the own block, or ""
    const char* first;  // include a's block, or nullptr when there is no include a
    // Needs first to be set as well: its name is added to the include list behind a comma.
    const char* second; // include b's block, or nullptr
    // When null, only error is compared and the image and size fields are ignored.
    const char* klass;  // the resulting class, or nullptr when loading fails
    const char* image;  // TSprite's image, when klass is TSprite
    int width;
    // A value that none of the blocks sets comes from the component itself, such as the height 5
    // in ownAndIncludedSameSpecialization.
    int height;
    // Must end in the bare include name, a or b, as its last word, because the test puts the
    // prefix in front of that word.
    const char* error; // the message of a failed load
};

// The rows follow a few rules: own values win over included ones, a later include wins over an
// earlier one, and a specialized class replaces the plain interface wherever it stands. In
// interfaceThenSpecializedInclude, a gives width 2 and height 3 and b gives a TSprite of width 4,
// so the result is a TSprite of 4 by 3. Two different specializations cannot share the slot, and
// loading fails.
const MergeCase mergeCases[] = {
    {"ownSpecializedIncludedInterface", R"("TSprite": {"image": "own", "width": 1})",
     R"({"TNode": {"width": 2, "height": 3}})", nullptr, "TSprite", "own", 1, 3, nullptr},
    {"ownInterfaceIncludedSpecialized", R"("TNode": {"width": 1})",
     R"({"TSprite": {"image": "a", "width": 2, "height": 3}})", nullptr, "TSprite", "a", 1, 3,
     nullptr},
    {"ownAndIncludedSameSpecialization", R"("TSprite": {"width": 1})",
     R"({"TSprite": {"image": "a", "width": 2}})", nullptr, "TSprite", "a", 1, 5, nullptr},
    {"ownAndIncludedOtherSpecialization", R"("TSprite": {"width": 1})",
     R"({"TLabel": {"text": "a"}})", nullptr, nullptr, nullptr, 0, 0,
     "component TSprite conficts with a specialized component type in included type a"},
    {"interfaceThenSpecializedInclude", "", R"({"TNode": {"width": 2, "height": 3}})",
     R"({"TSprite": {"image": "b", "width": 4}})", "TSprite", "b", 4, 3, nullptr},
    {"specializedThenInterfaceInclude", "",
     R"({"TSprite": {"image": "a", "width": 2, "height": 3}})", R"({"TNode": {"width": 4}})",
     "TSprite", "a", 4, 3, nullptr},
    {"twoIncludedSpecializations", "", R"({"TSprite": {"image": "a"}})",
     R"({"TLabel": {"text": "b"}})", nullptr, nullptr, 0, 0,
     "component TLabel conflicts with component TSprite in include a"},
    {"ownInterfaceTwoIncludedSpecializations", R"("TNode": {"width": 1})",
     R"({"TLabel": {"text": "a"}})", R"({"TSprite": {"image": "b"}})", nullptr, nullptr, 0, 0,
     "component TSprite conflicts with component TLabel in include a"},
    {"ownSpecializedTwoIncludedInterfaces", R"("TSprite": {"image": "own"})",
     R"({"TNode": {"width": 2, "height": 3}})", R"({"TNode": {"width": 4}})", "TSprite", "own", 4,
     3, nullptr},
};

TEST_F(InterfaceSlotTest, OwnAndIncludedBlocksMergeByInterface) {
    // The manager scans once: every case's files first, each case under its own prefix.
    for (const MergeCase& c : mergeCases) {
        const std::string prefix = c.name;
        std::string includes;
        if (c.first) {
            writeType(prefix + "_a", c.first);
            includes = "\"" + prefix + "_a\"";
        }
        if (c.second) {
            writeType(prefix + "_b", c.second);
            includes += ", \"" + prefix + "_b\"";
        }
        std::string own = std::string(c.own);
        // With the own block "TNode": {"width": 1} and one include, this gives {"includes":
        // ["<prefix>_a"], "TNode": {"width": 1}}. An empty own block drops its comma too, which
        // keeps the JSON valid.
        writeType(prefix,
                  "{\"includes\": [" + includes + "]" + (own.empty() ? "" : ", " + own) + "}");
    }
    for (const MergeCase& c : mergeCases) {
        SCOPED_TRACE(c.name);
        // A failed load returns only nullptr, so its reason has to be read from the log.
        captureLog();
        KZEntityType* type = types()->acquire(c.name, true);
        KZEntityPtr entity = type ? make(c.name) : nullptr;
        std::string log = capturedLog();
        if (!c.klass) {
            EXPECT_EQ(type, nullptr);
            // Only the last word is rewritten: in the case twoIncludedSpecializations, "in include
            // a" becomes "in include twoIncludedSpecializations_a".
            std::string message = c.error;
            // Include names carry the case's prefix.
            message.replace(message.rfind(' ') + 1, std::string::npos,
                            std::string(c.name) + "_" + message.substr(message.rfind(' ') + 1));
            EXPECT_THAT(log, HasSubstr(message));
            continue;
        }
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(log.find("Trying to create component"), std::string::npos) << log;
        // However many blocks took part, the type and the entity must each end up with one
        // component.
        EXPECT_EQ(type->getComponentOrder().size(), 1u);
        EXPECT_EQ(entity->getComponents().size(), 1u);
        TNode* component = node(entity.get());
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getClassName(), c.klass);
        EXPECT_EQ(component->width, c.width);
        EXPECT_EQ(component->height, c.height);
        // Only TSprite has an image to compare.
        if (auto* sprite = dynamic_cast<TSprite*>(component)) {
            EXPECT_EQ(sprite->image, c.image);
        }
        // The settings are found under the id of the interface although they carry the name of the
        // specialized class, so the slot belongs to the interface.
        ASSERT_NE(type->findComponentSettings(TNode::classId()), nullptr);
        EXPECT_EQ(type->findComponentSettings(TNode::classId())->getClassName(), c.klass);
    }
}

TEST_F(InterfaceSlotTest, AReloadedIncludeBringingAnotherSpecializationIsAConflict) {
    writeType("base", R"({"TNode": {"width": 2}})");
    writeType("t", R"({"includes": "base", "TSprite": {"image": "own"}})");
    KZEntityPtr entity = make("t");
    ASSERT_EQ(entity->getComponents().size(), 1u);
    // Starts after the first load, so the log holds only what the reload writes.
    captureLog();
    // base now brings TLabel, which clashes with the type's own TSprite. The reload reports this,
    // and both the type and the live entity keep the single TSprite they had.
    rewrite("base", R"({"TLabel": {"text": "x"}})");
    const std::string log = capturedLog();
    EXPECT_THAT(log,
                HasSubstr("component TSprite conflicts with component TLabel in include base"));
    EXPECT_EQ(log.find("Trying to create component"), std::string::npos) << log;
    EXPECT_EQ(types()->acquire("t", true)->getComponentOrder().size(), 1u);
    EXPECT_EQ(entity->getComponents().size(), 1u);
    auto* sprite = dynamic_cast<TSprite*>(node(entity.get()));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->image, "own");
}

TEST_F(InterfaceSlotTest, ReloadedIncludesReachTheSlotOfTheirInterface) {
    writeType("a", R"({"TNode": {"height": 3}})");
    writeType("b", R"({"TSprite": {"image": "b"}})");
    writeType("t", R"({"includes": ["a", "b"]})");
    // Shares include a with t but takes TSprite from its own block and not from b, so the reload
    // is seen through both kinds of merge.
    writeType("own", R"({"includes": "a", "TSprite": {"image": "own"}})");
    KZEntityPtr both = make("t");
    KZEntityPtr own = make("own");

    captureLog();
    // Changes one value and adds another in a plain TNode block. Both have to reach the TSprite
    // components that already exist on the two entities.
    rewrite("a", R"({"TNode": {"height": 9, "width": 4}})");
    rewrite("b", R"({"TSprite": {"image": "c"}})");
    const std::string log = capturedLog();
    EXPECT_EQ(log.find("Trying to create component"), std::string::npos) << log;
    EXPECT_EQ(log.find("mergedComponent"), std::string::npos) << log;
    for (KZEntity* entity : {both.get(), own.get()}) {
        SCOPED_TRACE(entity->name());
        EXPECT_EQ(entity->getComponents().size(), 1u);
        ASSERT_NE(dynamic_cast<TSprite*>(node(entity)), nullptr);
        EXPECT_EQ(node(entity)->height, 9);
        EXPECT_EQ(node(entity)->width, 4);
    }
    // Only t includes b and gets the new image. The other type's image comes from its own block.
    EXPECT_EQ(dynamic_cast<TSprite*>(node(both.get()))->image, "c");
    EXPECT_EQ(dynamic_cast<TSprite*>(node(own.get()))->image, "own");

    // An include that drops its block leaves the other include's part of the slot.
    rewrite("b", R"({})");
    // b was the only source of TSprite, so the live component goes back to the plain interface
    // class, while a still supplies height 9.
    EXPECT_EQ(node(both.get())->getClassName(), "TNode");
    EXPECT_EQ(node(both.get())->height, 9);
}

TEST_F(InterfaceSlotTest, ARemovedComponentRecordRemovesASiblingClassTheGameSwappedIn) {
    writeType("t", R"({"TSprite": {}})");
    KZEntityPtr entity = make("t");
    // Puts a TLabel where the type's TSprite was, so the entity's component no longer has the
    // class its type names.
    ASSERT_TRUE(entity->removeComponent(TSprite::classId()));
    ASSERT_NE(entity->addComponent(TLabel::classId()), nullptr);

    KZComponentSettingsPtr settings(new KZComponentSettings());
    KZErrorList errors;
    // Builds settings for an empty TSprite block by hand, so that the removal can be applied
    // directly without a reload.
    ASSERT_TRUE(settings->readBlock("TSprite", Json::Value(Json::objectValue), errors));
    // The record names TSprite but the entity holds TLabel. The removal must go by the shared
    // interface; matching the exact class would leave the label behind.
    KZETComponentRemoved(settings.get()).applyToEntity(entity.get());
    EXPECT_EQ(node(entity.get()), nullptr);
}

} // namespace
