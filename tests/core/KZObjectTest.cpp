/*
 * Checks how reflected objects are turned into JSON and read back, as values, as text and as
 * property tables. Reading goes through the class's properties in name order, applies what it can
 * and appends messages to a KZErrorList, so a failed read may still have changed the object.
 * Writing can be given a second object whose equal values are left out. The last tests cover a
 * class whose KZObject part is not at its start, a class with no such part, and the joining of
 * messages.
 */
#include "core/KZObject.h"

#include "ReflectionFixtures.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>
#include <json/reader.h>

namespace {

struct KZObjectJsonTest : ::testing::Test {
    // The widget starts with its default values, and later checks rely on count being 0 and scale
    // 1. Messages pile up in errors, so a test that needs a clean list midway declares its own.
    boost::intrusive_ptr<TestWidget> widget{new TestWidget()};
    KZErrorList errors;
};

} // namespace

TEST_F(KZObjectJsonTest, RoundTripLeavesDefaultsOut) {
    widget->count = 3;
    widget->label = "hello";
    widget->align = TestAlign::Right;
    // An untouched widget to compare against. scale and visible were not changed, so they match
    // and stay out of the JSON.
    boost::intrusive_ptr<TestWidget> defaults(new TestWidget());

    Json::Value json;
    widget->toJson(json, defaults->makeTypedHolder());
    // Read-only properties (area, classId, className) never appear; equal values are left out.
    EXPECT_EQ(json.getMemberNames(), (std::vector<std::string>{"align", "count", "label"}));
    EXPECT_EQ(json["align"].asString(), "TA_RIGHT");
    EXPECT_EQ(json["count"].asInt(), 3);

    boost::intrusive_ptr<TestWidget> copy(new TestWidget());
    EXPECT_TRUE(copy->fromJson(json, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(copy->count, 3);
    EXPECT_EQ(copy->label, "hello");
    EXPECT_EQ(copy->align, TestAlign::Right);
    // scale was not in the JSON, so the copy keeps its own default; a missing member does not
    // reset or fail anything.
    EXPECT_EQ(copy->scale, 1.0f);

    Json::Value same;
    copy->toJson(same, widget->makeTypedHolder());
    // With nothing different the result is an empty object rather than the null a new Json::Value
    // starts as, so it can be read back like other output.
    EXPECT_TRUE(same.isObject());
    EXPECT_TRUE(same.empty());
}

TEST_F(KZObjectJsonTest, TextFormListsEveryWritablePropertyInNameOrder) {
    // No comparison object is given here, so properties at their default are written too.
    const std::string text = widget->toJsonString();
    EXPECT_LT(text.find("\"align\""), text.find("\"count\""));
    EXPECT_LT(text.find("\"label\""), text.find("\"scale\""));
    EXPECT_EQ(text.find("className"), std::string::npos);
    boost::intrusive_ptr<TestWidget> copy(new TestWidget());
    // A value other than the default shows that the text really carries scale: were it left out,
    // the copy would stay at 7.
    copy->scale = 7.0f;
    EXPECT_TRUE(copy->fromJsonString(text, errors));
    EXPECT_EQ(copy->scale, 1.0f);
    EXPECT_EQ(TestWidget::classType()->toString(widget->makeReferenceHolder()), text);
}

TEST_F(KZObjectJsonTest, ErrorListMessages) {
    struct Case {
        const char* json;
        bool ok;
        KZErrorList messages;
    };
    // Unknown names are reported in name order, a before b, although the text has b first. A bad
    // value leaves two messages, the converter's reason first and then the property it belongs to.
    // null counts as having no members and succeeds, while an array is refused.
    const Case cases[] = {
        {R"({"b": 2, "a": 1})",
         false,
         {"TestWidget: there is no prop named: a", "TestWidget: there is no prop named: b"}},
        {"[1, 2]", false, {"TestWidget: input is not a json object"}},
        {"null", true, {}},
        {R"({"className": "x"})", false, {"TestWidget: Cannot set read-only prop className"}},
        {R"({"count": "many", "label": "kept"})",
         false,
         {"value type is not integral", "TestWidget: error(s) setting prop count"}},
        {R"({"align": 8})",
         false,
         {"TestAlign: invalid value", "TestWidget: error(s) setting prop align"}},
        {R"({"align": "ta_left"})",
         false,
         {"TestAlign: ta_left is not a valid value", "TestWidget: error(s) setting prop align"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new target and list, so neither values nor messages carry over. count
        // must still be 0 afterwards, even where setting it was attempted.
        boost::intrusive_ptr<TestWidget> target(new TestWidget());
        KZErrorList messages;
        EXPECT_EQ(target->fromJson(parseJson(c.json), messages), c.ok) << c.json;
        EXPECT_EQ(messages, c.messages) << c.json;
        EXPECT_EQ(target->count, 0) << c.json;
    }
    // Members after a failed one are still applied.
    EXPECT_FALSE(widget->fromJson(parseJson(R"({"count": "many", "label": "kept"})"), errors));
    EXPECT_EQ(widget->label, "kept");
}

TEST_F(KZObjectJsonTest, TextThatIsNotJsonFailsWithAMessage) {
    EXPECT_FALSE(widget->fromJsonString("not json at all", errors));
    EXPECT_EQ(errors, KZErrorList{"TestWidget: input is not valid json"});
    KZErrorList more;
    EXPECT_FALSE(TestWidget::classType()->getSerializer()->readFromString(widget->makeTypedHolder(),
                                                                          "{", more));
    // For the cut-off "{" just the number of messages is checked, not the wording.
    EXPECT_EQ(more.size(), 1u);
    // Nesting deeper than the reader allows is bad data too, not an exception.
    KZErrorList deep;
    EXPECT_FALSE(widget->fromJsonString(std::string(5000, '['), deep));
    EXPECT_EQ(deep, KZErrorList{"TestWidget: input is not valid json"});
    // Failed reads leave the object usable. errors still holds the earlier message, so success is
    // judged by this read alone and not by whether the list is empty.
    EXPECT_TRUE(widget->fromJsonString(R"({"count": 4})", errors));
    EXPECT_EQ(widget->count, 4);
}

TEST_F(KZObjectJsonTest, PointerPropertiesHaveNoJsonForm) {
    boost::intrusive_ptr<TestLinkedWidget> linked(new TestLinkedWidget());
    linked->buddy = widget.get();
    Json::Value json;
    // The empty holder means there is nothing to compare with, so count appears despite its
    // default value. buddy is left out silently when writing, whereas reading it is an error.
    linked->toJson(json, emptyHolder());
    EXPECT_FALSE(json.isMember("buddy"));
    EXPECT_TRUE(json.isMember("count"));

    EXPECT_FALSE(linked->fromJson(parseJson(R"({"buddy": 1, "count": 2})"), errors));
    EXPECT_EQ(errors, (KZErrorList{"cannot convert anything to/from ptr type!",
                                   "TestLinkedWidget: error(s) setting prop buddy"}));
    // The failed member leaves the old pointer in place, and count, which comes after buddy in
    // name order, is still set.
    EXPECT_EQ(linked->buddy, widget.get());
    EXPECT_EQ(linked->count, 2);

    KZPropertyTable table;
    KZErrorList tableErrors;
    EXPECT_FALSE(readPropertyTableFromJson(
        TestLinkedWidget::classType(), parseJson(R"({"buddy": 1, "count": 2})"), table, tableErrors));
    EXPECT_EQ(tableErrors, (KZErrorList{"cannot convert anything to/from ptr type!",
                                        "TestLinkedWidget: error(s) reading prop buddy"}));
    // A property that fails gets no entry at all, so a caller can tell it from one that was read.
    // The messages say "reading" here and "setting" when an object is the target.
    EXPECT_EQ(table.count("buddy"), 0u);
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(KZObjectJsonTest, PropertyTableFromJson) {
    KZPropertyTable table;
    KZClassType* type = TestWidget::classType();
    EXPECT_FALSE(readPropertyTableFromJson(
        type, parseJson(R"({"count": 2, "scale": "big", "label": "x", "nothing": 1})"), table, errors));
    // The members are visited as count, label, nothing, scale, so the unknown name is reported
    // before the bad scale.
    EXPECT_EQ(errors, (KZErrorList{"TestWidget: there is no prop named: nothing",
                                   "value type is not numeric",
                                   "TestWidget: error(s) reading prop scale"}));
    // Stops the test on a wrong size, because looking up a missing name with [] would insert an
    // empty entry and the next lines dereference it.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table["count"]->as<int>(), 2);
    EXPECT_EQ(table["label"]->as<std::string>(), "x");
    // Filling a table needs just the class type; no object is touched.
    EXPECT_EQ(widget->count, 0);

    KZPropertyTable viaComponentSerializer;
    KZErrorList none;
    // The component serializer fills a table in the same way, and false must be stored as a value
    // rather than treated as absent.
    EXPECT_TRUE(KZComponentSerializer().valueTableFromJson(viaComponentSerializer, type,
                                                           parseJson(R"({"visible": false})"), none));
    EXPECT_FALSE(viaComponentSerializer["visible"]->as<bool>());
}

TEST_F(KZObjectJsonTest, ObjectBaseProperties) {
    EXPECT_EQ(widget->getClassName(), "TestWidget");
    EXPECT_EQ(widget->getPropertyValue("className")->as<std::string>(), "TestWidget");
    EXPECT_EQ(widget->getPropertyValue("classId")->as<int>(), TestWidget::classId());
    EXPECT_EQ(widget->makeTypedHolder()->getType(), typeOf<TestWidget*>());
    EXPECT_EQ(KZObject::classType()->getPropertyNames(),
              (std::vector<std::string>{"classId", "className"}));
}

TEST(KZObjectOffsetTest, ObjectPartAtAnOffsetIsFound) {
    boost::intrusive_ptr<TestOffsetObject> object(new TestOffsetObject());
    // The test depends on the two addresses being different. If the KZObject part lay at the
    // start, a wrong pointer conversion would go unnoticed.
    ASSERT_NE(static_cast<void*>(static_cast<KZObject*>(object.get())),
              static_cast<void*>(object.get()));
    EXPECT_EQ(object->getPropertyValue("className")->as<std::string>(), "TestOffsetObject");
    KZErrorList errors;
    // The object serializer reaches the object through its KZObject part.
    EXPECT_TRUE(TestOffsetObject::classType()->getSerializer()->readFromJson(
        object->makeTypedHolder(), Json::Value(Json::objectValue), errors));
    Json::Value json;
    json["level"] = 9;
    EXPECT_TRUE(TestOffsetObject::classType()->getSerializer()->readFromJson(
        object->makeTypedHolder(), json, errors));
    EXPECT_EQ(object->level, 9);
    // "N/A" is the text given for an object that cannot be reached as a KZObject, so getting it
    // here would mean the offset was mishandled.
    EXPECT_NE(TestOffsetObject::classType()->toString(object->makeReferenceHolder()), "N/A");
}

TEST(KZObjectSerializerTest, NonObjectClassesAreRefused) {
    TestUnrelated plain;
    KZObjectSerializer serializer;
    KZErrorList errors;
    // An empty JSON object is accepted for a real KZObject class, as the test above shows, so the
    // failure here comes from the class and not from the data.
    EXPECT_FALSE(serializer.readFromJson(makeValueHolder<TestUnrelated*>(&plain),
                                         Json::Value(Json::objectValue), errors));
    EXPECT_FALSE(serializer.readFromString(makeValueHolder<TestUnrelated*>(&plain), "{}", errors));
    EXPECT_EQ(serializer.toString(makeReferenceHolder(plain)), "N/A");
}

TEST(KZErrorListTest, JoinPutsTheLastMessageFirst) {
    EXPECT_EQ(joinErrorMessages({}), "");
    EXPECT_EQ(joinErrorMessages({"first"}), "first");
    // Messages are collected from the inside out, reason before property, so reversing them puts
    // the context on top: "TestWidget: error(s) setting prop count" and then "value type is not
    // integral". The separator goes between messages, with none at the end.
    EXPECT_EQ(joinErrorMessages({"first", "second"}), "second\nfirst");
    KZErrorList errors;
    appendError(errors, "%s: %d", "count", 3);
    EXPECT_EQ(errors, KZErrorList{"count: 3"});
}
