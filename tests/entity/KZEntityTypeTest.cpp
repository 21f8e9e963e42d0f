/*
 * Checks how JSON definitions become entity types and how those types shape the entities made from
 * them. Some tests hand parsed JSON straight to interpret and read the collected errors; others
 * write asset files, load them through acquire or make, and read the log instead. Together they
 * cover key and z-order conversion, merging of includes, child order, cycles and the limits on
 * depth and length. The last tests go one level down, to the component settings, the differences
 * between two of them, and the class defaults that decide whether a value counts as changed.
 */
#include "EntityTypesTestSupport.h"
#include "support/LogCapture.h"

#include <climits>

namespace {

using ::testing::HasSubstr;

TEST_F(EntityTypesTest, BothFileShapesGiveTheSameType) {
    writeType("flat", R"({"TNode": {"width": 3}, "zorder": 4, "key": "k"})");
    // When the definition is wrapped in "type", the z-order beside the wrapper beats the one
    // inside it, so 4 and not 1 is expected. The unknown outer member causes no failure.
    writeType("wrapped", R"({"type": {"TNode": {"width": 3}, "zorder": 1}, "zorder": 4,
                             "key": "k", "ignored": 1})");
    for (const char* name : {"flat", "wrapped"}) {
        SCOPED_TRACE(name);
        KZEntityType* type = types()->acquire(name, true);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getComponentOrder(), std::deque<int>{TNode::classId()});
        EXPECT_TRUE(type->hasChildZOrder());
        EXPECT_EQ(type->getChildZOrder(), 4);
        EXPECT_EQ(type->getKey(), "k");
        KZEntityPtr entity = make(name);
        ASSERT_NE(node(entity.get()), nullptr);
        EXPECT_EQ(node(entity.get())->width, 3);
        EXPECT_EQ(node(entity.get())->height, 5);
        // An entity made from a named type is called by the type name followed by its id, for
        // example "flat12" for id 12.
        EXPECT_EQ(entity->name(), name + std::to_string(entity->id()));
    }
}

TEST_F(EntityTypesTest, ZOrderValues) {
    struct Case {
        const char* json;
        bool ok;
        int32_t zOrder;
    };
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3. Booleans and null count as
    // numbers. The bounds are those of a 32-bit integer, and a value one past the top is refused,
    // not wrapped, whether it is written as an integer or as a fraction.
    const Case cases[] = {
        {"2.9", true, 2},
        {"-2.9", true, -2},
        {"true", true, 1},
        {"false", true, 0},
        {"null", true, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"2147483648.0", false, 0},
        {"\"3\"", false, 0},
        {"[1]", false, 0},
        {"{}", false, 0},
    };
    // The result is dropped; the call is made for its effect, before a type is interpreted without
    // going through a file.
    types();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        KZEntityTypePtr type(new KZEntityType());
        KZErrorList errors;
        const bool ok =
            type->interpret(parse(std::string(R"({"zorder": )") + c.json + "}"), nullptr, errors);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(type->getChildZOrder(), c.zOrder);
        } else {
            // Compares the whole list, so a second message about the same value would fail as
            // well.
            EXPECT_EQ(errors, KZErrorList{"zorder in file is not a number!"});
        }
    }
}

TEST_F(EntityTypesTest, KeyValues) {
    struct Case {
        const char* json;
        bool ok;
        const char* key;
    };
    // Booleans turn into their text and null into an empty key, but a number is refused. This is
    // stricter than z-order in one direction: 5 is no key, just as "3" is no z-order.
    const Case cases[] = {{"\"abc\"", true, "abc"}, {"true", true, "true"},
                          {"false", true, "false"}, {"null", true, ""},
                          {"5", false, ""},         {"[]", false, ""},
                          {"{}", false, ""}};
    types();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        KZEntityTypePtr type(new KZEntityType());
        KZErrorList errors;
        EXPECT_EQ(
            type->interpret(parse(std::string(R"({"key": )") + c.json + "}"), nullptr, errors),
            c.ok);
        if (c.ok) {
            // Holds for null too: an empty key that was given is still a given key, which is
            // different from a definition without one.
            EXPECT_TRUE(type->hasChildKey());
            EXPECT_EQ(type->getKey(), c.key);
        } else {
            EXPECT_EQ(errors, KZErrorList{"key in file is not a string!"});
        }
    }
}

TEST_F(EntityTypesTest, DefinitionErrors) {
    // Exists so that the list ["base", "nope"] can fail on its second item alone.
    writeType("base", R"({"TOther": {"value": 2}})");
    struct Case {
        const char* json;
        const char* error;
    };
    // A bare string, or a string under "type", refers to another type by name, which is why both
    // give the same message as a missing type. Item numbers count from 0.
    const Case cases[] = {
        {R"({"includes": [3, "base"]})", "includes item 0 is not a string!"},
        {R"({"includes": ["base", "nope"]})", "include nope doesn't exist!"},
        {R"({"includes": {}})", "includes is invalid!"},
        {R"({"includes": 1})", "includes is invalid!"},
        {R"("nope")", "type nope doesn't exist!"},
        {R"({"type": "nope", "zorder": 1})", "type nope doesn't exist!"},
        {"12", "typeInfo is not a valid type"},
        {"[1]", "typeInfo is not a valid type"},
        {R"({"children": {}})", "children is not an array!"},
    };
    types();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        KZEntityTypePtr type(new KZEntityType());
        KZErrorList errors;
        EXPECT_FALSE(type->interpret(parse(c.json), nullptr, errors));
        ASSERT_FALSE(errors.empty());
        // Just the first message is compared; further ones may follow it.
        EXPECT_EQ(errors.front(), c.error);
    }
}

TEST_F(EntityTypesTest, IncludesAsStringOrArrayAndUnknownComponentsTold) {
    // A string in a children list stands for a type by name, so the child gets its label from
    // "leaf".
    writeType("base", R"({"TOther": {"value": 2}, "children": ["leaf"]})");
    writeType("leaf", R"({"TNode": {"label": "leaf"}})");
    writeType("one", R"({"includes": "base", "NoSuchComponent": {"x": 1}, "comment": "hi"})");
    writeType("many", R"({"includes": ["base"]})");
    // The whole file is one string, which makes "ref" behave as "base" does, children included.
    writeType("ref", R"("base")");
    // Set up before the loop because the message about the unknown block is raised while "one" is
    // loading.
    LogCapture log;
    for (const char* name : {"one", "many", "ref"}) {
        SCOPED_TRACE(name);
        KZEntityPtr entity = make(name);
        ASSERT_NE(other(entity.get()), nullptr);
        EXPECT_EQ(other(entity.get())->value, 2);
        ASSERT_EQ(entity->getNumChildren(), 1);
        EXPECT_EQ(node(entity->getChildAt(0))->label, "leaf");
    }
    // A block under a name that is no component is told, naming the file; a comment is not.
    EXPECT_EQ(log.count("one.kze: NoSuchComponent is no component; it is left out"), 1)
        << log.text();
    // One error for all three types together, so neither the "comment" member nor the other two
    // files added a line.
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
}

TEST_F(EntityTypesTest, LoadErrorsNameEveryLevelOutermostFirst) {
    // Children 0 and 1 are valid, so the reported index 2 shows that counting starts at 0 and
    // takes in children given by name.
    writeType("bad", R"({"children": [{}, "x", {"TNode": {"nosuch": 1}}]})");
    writeType("x", "{}");
    writeType("broken", R"({"TNode": )");
    captureLog();
    EXPECT_EQ(types()->acquire("bad", true), nullptr);
    EXPECT_EQ(types()->acquire("broken", true), nullptr);
    const std::string log = capturedLog();
    // The expected text runs from the file to the child, the component and finally the property,
    // one line for each level.
    EXPECT_THAT(log, HasSubstr("Error parsing /assets/bad.kze:\nerror parsing child 2\n"
                               "error parsing component TNode\nTNode: there is no prop named: "
                               "nosuch"));
    EXPECT_THAT(log, HasSubstr("Error parsing /assets/broken.kze:\n* Line 1"));

    // A type that failed to load gives entities no type.
    KZEntityPtr entity = make("bad");
    EXPECT_EQ(entity->entityType(), nullptr);
}

TEST_F(EntityTypesTest, LaterIncludeWinsAndOwnValuesWinOverAll) {
    writeType("first", R"({"TNode": {"width": 1, "height": 11}, "TOther": {"value": 3}})");
    writeType("second", R"({"TNode": {"width": 2}})");
    // Merging goes property by property, not block by block: "second" gives the width 2, but since
    // it names no height, the 11 from "first" shows through.
    writeType("both", R"({"includes": ["first", "second"]})");
    writeType("own", R"({"includes": ["first", "second"], "TNode": {"width": 9}})");

    KZEntityPtr both = make("both");
    EXPECT_EQ(node(both.get())->width, 2);
    EXPECT_EQ(node(both.get())->height, 11);
    KZEntityPtr own = make("own");
    EXPECT_EQ(node(own.get())->width, 9);
    EXPECT_EQ(node(own.get())->height, 11);

    // Includes' components come first, grouped by include; a class several bring stands with
    // the last of them; own components follow.
    EXPECT_EQ(types()->acquire("both", true)->getComponentOrder(),
              (std::deque<int>{TOther::classId(), TNode::classId()}));
}

TEST_F(EntityTypesTest, InterfaceBlockCombinesWithIncludedSpecialization) {
    writeType("sprite", R"({"TSprite": {"image": "a.png", "width": 1, "height": 2}})");
    writeType("boxed", R"({"includes": "sprite", "TNode": {"width": 5}})");
    KZEntityPtr entity = make("boxed");
    // One component results, not two: TNode is the interface that TSprite fills, so the own block
    // sets values on the included sprite. Its width 5 beats the 1, while image and height stay as
    // included.
    auto* sprite = dynamic_cast<TSprite*>(node(entity.get()));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->image, "a.png");
    EXPECT_EQ(sprite->width, 5);
    EXPECT_EQ(sprite->height, 2);
}

TEST_F(EntityTypesTest, TwoSpecializationsOfOneInterfaceConflict) {
    writeType("sprite", R"({"TSprite": {"image": "a.png"}})");
    writeType("label", R"({"includes": "sprite", "TLabel": {"text": "hi"}})");
    captureLog();
    // Two classes for one interface can't be combined the way an interface block can, so the load
    // fails as a whole and gives no type. The message is matched letter for letter below; a change
    // to its wording has to be made here as well.
    EXPECT_EQ(types()->acquire("label", true), nullptr);
    EXPECT_THAT(capturedLog(), HasSubstr("component TLabel conficts with a specialized component "
                                         "type in included type sprite"));
}

TEST_F(EntityTypesTest, ChildrenOrderZOrderKeysAndIncludedChildren) {
    writeType("inner", R"({"children": [{"key": "deep"}]})");
    writeType("base", R"({"includes": "inner", "children": [{"key": "fromBase"}]})");
    writeType("screen", R"({"includes": "base", "children": [
        {"TNode": {"label": "a"}},
        {"type": {"TNode": {"label": "b"}}, "zorder": -1, "key": "back"},
        {"TNode": {"label": "c"}, "key": "third"}]})");
    KZEntityPtr screen = make("screen");
    // One child from "base" and three of the type's own. "deep" sits two includes away and is not
    // among them.
    ASSERT_EQ(screen->getNumChildren(), 4);
    // The include's own child comes first; the include's include's child is not created.
    EXPECT_EQ(screen->getChildAt(0)->getKey(), "back");
    EXPECT_EQ(screen->getChildAt(1)->getKey(), "fromBase");
    EXPECT_EQ(node(screen->getChildAt(2))->label, "a");
    EXPECT_EQ(node(screen->getChildAt(3))->label, "c");
    EXPECT_EQ(screen->getByKey("third"), screen->getChildAt(3));
    // A child defined inline belongs to no named type, so there is nothing to build a name from.
    EXPECT_EQ(screen->getChildAt(2)->name(), "");
    EXPECT_EQ(screen->getChildAt(2)->entityTypeName(), "");
}

// An include or a child that would close a cycle is left out with one error line naming both
// types; every type on the cycle keeps the rest of its definition.
TEST_F(EntityTypesTest, IncludeCyclesLeaveOutTheClosingIncludeOrChild) {
    // a -> b -> c, and c lists a among its children.
    writeType("a", R"({"includes": "b", "TNode": {"label": "a"}})");
    writeType("b", R"({"includes": ["c"], "TNode": {"width": 2}})");
    writeType("c", R"({"TNode": {"height": 3}, "children": ["a", {"key": "kept"}]})");
    writeType("self", R"({"includes": "self", "TNode": {"width": 4}})");
    // Both child forms of the type itself, and a child that includes it beside its own block.
    writeType("dimmer", R"({"TNode": {"label": "dim"}, "children": [{"type": "dimmer"},
        "dimmer", {"includes": "dimmer", "key": "own", "TNode": {"width": 6}}]})");
    writeType("buttonBase", R"({"includes": "menuButton", "TNode": {"width": 8}})");
    writeType("menuButton", R"({"includes": "buttonBase", "TNode": {"label": "menu"}})");
    struct Case {
        const char* name;
        const char* message;
        // Counts all error lines of a load, while the message above is expected once. For "dimmer"
        // that means three lines, one for each child that leads back, of which one has the include
        // wording.
        int errorLines; // one for each cycle closed
        int width, height;
        const char* label;
        std::vector<std::string> childKeys;
    };
    // Width 7, height 5 and label "none" are the class defaults, so other numbers show which types
    // contributed. For "a", the 2 comes from "b" and the 3 from "c". It has no children, because
    // the one "c" keeps is two includes away.
    const Case cases[] = {
        {"a",
         "Entity type c: child 0 is the type a, which forms a cycle; it is left out",
         1,
         2,
         3,
         "a",
         {}},
        {"self",
         "Entity type self: include self forms a cycle; it is left out",
         1,
         4,
         5,
         "none",
         {}},
        {"dimmer",
         "Entity type dimmer: include dimmer forms a cycle; it is left out",
         3,
         7,
         5,
         "dim",
         {"own"}},
        {"menuButton",
         "Entity type buttonBase: include menuButton forms a cycle; it is left out",
         1,
         8,
         5,
         "menu",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capture starts before make, since the cycle is found and reported while the type loads.
        captureLog();
        KZEntityPtr entity = make(c.name);
        const std::string log = capturedLog();
        EXPECT_EQ(countOf(log, c.message), 1) << log;
        EXPECT_EQ(unexpectedErrorLines(log), c.errorLines) << log;
        TNode* shown = node(entity.get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->width, c.width);
        EXPECT_EQ(shown->height, c.height);
        EXPECT_EQ(shown->label, c.label);
        std::vector<std::string> keys;
        for (int i = 0; i < entity->getNumChildren(); ++i) {
            keys.push_back(entity->getChildAt(i)->getKey());
        }
        EXPECT_EQ(keys, c.childKeys);
    }
    // The types met on the way keep all but the closing piece.
    KZEntityPtr c = make("c");
    ASSERT_EQ(c->getNumChildren(), 1);
    EXPECT_EQ(c->getChildAt(0)->getKey(), "kept");
    EXPECT_EQ(types()->acquire("b", true)->getIncludes(), std::vector<std::string>{"c"});
    // "menuButton" was loaded first, so the ring was closed inside "buttonBase". That type keeps
    // its own width 8 but lacks the label "menu", which it would have received through the dropped
    // include.
    KZEntityPtr base = make("buttonBase");
    EXPECT_EQ(node(base.get())->width, 8);
    EXPECT_EQ(node(base.get())->label, "none");
}

TEST_F(EntityTypesTest, DeepIncludeChainsAndDeepChildrenAreRefused) {
    // Derived from the limit itself, so the test stays past it if maxNesting changes.
    const int levels = KZEntityType::maxNesting + 5;
    for (int i = 0; i < levels; ++i) {
        writeType("t" + std::to_string(i), "{\"includes\": \"t" + std::to_string(i + 1) + "\"}");
    }
    // The chain ends in a valid empty type, which leaves depth as the only reason for "t0" to
    // fail.
    writeType("t" + std::to_string(levels), "{}");
    std::string nested = "{}";
    // Wraps the text from the inside out: after two rounds it reads {"children": [{"children":
    // [{}]}]}.
    for (int i = 0; i < levels; ++i) {
        nested = "{\"children\": [" + nested + "]}";
    }
    writeType("nested", nested);
    captureLog();
    EXPECT_EQ(types()->acquire("t0", true), nullptr);
    EXPECT_EQ(types()->acquire("nested", true), nullptr);
    const std::string log = capturedLog();
    EXPECT_THAT(log, HasSubstr("levels deep"));
    EXPECT_THAT(log, HasSubstr("children nested deeper than"));
    // A chain within the limit loads.
    EXPECT_NE(types()->acquire("t10", true), nullptr);
}

// No screen has a thousand children; a longer list is damage that would make a pad crawl:
// told with the file's name, and only the first thousand are made.
TEST_F(EntityTypesTest, AChildrenListPastAThousandIsCut) {
    // The limit itself, one past it, and far past it. The error expected is one line however long
    // the list is.
    const struct {
        int listed;
        int made;
        int errors;
    } cases[] = {{1000, 1000, 0}, {1001, 1000, 1}, {100000, 1000, 1}};
    for (const auto& c : cases) {
        // A key on the first child shows that the front of the list is kept and the tail is cut.
        std::string children = "{\"key\": \"first\"}";
        for (int i = 1; i < c.listed; ++i) {
            children += ",{}";
        }
        writeType("pad" + std::to_string(c.listed), "{\"children\": [" + children + "]}");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        const std::string name = "pad" + std::to_string(c.listed);
        captureLog();
        KZEntityPtr pad = make(name);
        const std::string log = capturedLog();
        ASSERT_TRUE(pad);
        EXPECT_EQ(pad->getNumChildren(), c.made);
        EXPECT_NE(pad->getByKey("first"), nullptr);
        const std::string line = "/assets/" + name + ".kze: a children list of " +
                                 std::to_string(c.listed) +
                                 " entries; only the first 1000 are made";
        // Works both ways: the line has to be there for the lists that are too long and has to be
        // absent for the list of exactly 1000.
        EXPECT_EQ(log.find(line) != std::string::npos, c.errors == 1) << log;
    }
}

TEST_F(EntityTypesTest, TextNestedPastTheReadersLimitIsAParseError) {
    // The brackets balance, so the text is well formed and can fail for its depth alone. The
    // result must be an ordinary parse error and not an exhausted stack.
    writeType("deep", std::string(5000, '[') + std::string(5000, ']'));
    captureLog();
    EXPECT_EQ(types()->acquire("deep", true), nullptr);
    EXPECT_THAT(capturedLog(), HasSubstr("Error parsing /assets/deep.kze:"));
}

TEST_F(EntityTypesTest, SettingsKeepPropertyNamesInByteOrder) {
    types();
    KZComponentSettingsPtr settings(new KZComponentSettings());
    KZErrorList errors;
    ASSERT_TRUE(settings->readBlock("TNode", parse(R"({"width": 10, "height": 20})"), errors));
    // The block gives width before height, and the names come back sorted.
    EXPECT_EQ(settings->getPropertyNames(), (std::vector<std::string>{"height", "width"}));
    // The name is refused before its empty block matters. The errors list is shared with the call
    // above, hence the look at its last entry.
    EXPECT_FALSE(settings->readBlock("KZEntity", parse("{}"), errors));
    EXPECT_EQ(errors.back(), "KZEntity is not a valid component name!");
}

TEST_F(EntityTypesTest, DiffListsClearedAddedAndChangedNames) {
    types();
    // The check inside is a non-fatal one because a lambda that returns a value can't use the
    // ASSERT macros.
    auto read = [](const char* json) {
        KZComponentSettingsPtr settings(new KZComponentSettings());
        KZErrorList errors;
        EXPECT_TRUE(settings->readBlock("TNode", parse(json), errors));
        return settings;
    };
    KZEntityTypeChangeList changes;
    // Called on the new settings with the old ones as argument. Height is only in the old block
    // and counts as cleared, label is only in the new one and counts as added, and the equal width
    // gives no entry. Cleared names come before added ones.
    read(R"({"label": "x", "width": 2})")->diff(*read(R"({"height": 1, "width": 2})"), changes);
    ASSERT_EQ(changes.size(), 2u);
    auto* cleared = dynamic_cast<KZETComponentPropCleared*>(changes[0].get());
    auto* added = dynamic_cast<KZETComponentPropAdded*>(changes[1].get());
    ASSERT_TRUE(cleared && added);
    EXPECT_EQ(cleared->propertyName(), "height");
    EXPECT_EQ(added->propertyName(), "label");

    changes.clear();
    read(R"({"width": 3, "height": 1})")->diff(*read(R"({"width": 2, "height": 1})"), changes);
    ASSERT_EQ(changes.size(), 1u);
    // A cast to a reference throws when the change is of another kind, so a wrong kind fails the
    // test instead of giving null.
    EXPECT_EQ(dynamic_cast<KZETComponentPropChanged&>(*changes[0]).propertyName(), "width");
}

TEST_F(EntityTypesTest, DefaultsAreMadeOncePerClassAndDroppedWithTheEntitySystem) {
    // The counter is static and may have been raised by earlier tests in the same process.
    TOther::constructed = 0;
    KZComponentDefaults* defaults = KZComponentDefaults::instance();
    EXPECT_EQ(defaults->getDefaultValue(TOther::classId(), "value")->as<int>(), 1);
    EXPECT_EQ(defaults->getDefaultValue(TOther::classId(), "value")->as<int>(), 1);
    // Two questions about the same class cost one construction; the instance made for the first
    // answers the second.
    EXPECT_EQ(TOther::constructed, 1);
    EXPECT_EQ(defaults->getDefaultValue(TNode::classId(), "label")->as<std::string>(), "none");

    KZEntitySystem::destroy();
    // The pointer taken before the entity system went away is still used here: the defaults object
    // outlives it, emptied of its instances and its scratch entity.
    EXPECT_EQ(defaults->instanceCount(), 0u);
    EXPECT_FALSE(defaults->hasScratchEntity());
}

TEST_F(EntityTypesTest, ApplyToEntityKeepsValuesTheGameChanged) {
    types();
    KZComponentSettingsPtr settings(new KZComponentSettings());
    KZErrorList errors;
    ASSERT_TRUE(settings->readBlock("TNode", parse(R"({"width": 10, "height": 20})"), errors));
    KZEntityPtr entity = make("");
    entity->addComponent(TNode::classId());
    // 99 differs from the class default 5 and is therefore taken as the game's own. Width still
    // has its default 7, so the settings may replace it with 10.
    node(entity.get())->height = 99;
    settings->applyToEntity(entity.get());
    EXPECT_EQ(node(entity.get())->width, 10);
    EXPECT_EQ(node(entity.get())->height, 99);
}

} // namespace
