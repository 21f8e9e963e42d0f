/*
 * Checks the editing of a text box: characters and key presses are queued as input, routed to the
 * focused entity and seen as text change events. The text box holds its string in the text
 * component beside it, so what is read back can differ from what an event reported. Several tests
 * rest on that difference. The others cover the length limit, the cursor's place and blinking,
 * components added in another order, and parts that are absent.
 */
#include "ui/CO2DTextbox.h"

#include "UITestSupport.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COKeyboard.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DPLText.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// Records the text as the event carries it, which is not necessarily the text kept afterwards.
class TextLog : public uitest::Recorder {
public:
    void changed(KZEntity* entity, const std::string& text) {
        log.push_back(uitest::label(entity) + " [" + text + "]");
    }
};

class TextboxTest : public uitest::UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        // The cursor's entity type has to exist before a text box is added, or the box ends up
        // with a cursor that lacks its parts.
        writeType("textboxCursor", R"({"CO2DNode": {}, "CO2DRenderable": {}, "COAnimate": {}})");
        writeFonts({"f"});
    }
    // A focused text box at (10, 20), components in the order given.
    CO2DTextbox* makeBox(bool textboxFirst = false) {
        box = boxed("box", 10, 20, 100, 20);
        CO2DTextbox* textbox = textboxFirst ? box->addComponent<CO2DTextbox>() : nullptr;
        box->addComponent<CO2DPLText>()->setFont("f");
        box->addComponent<COMouse>();
        box->addComponent<COKeyboard>();
        if (!textbox) {
            textbox = box->addComponent<CO2DTextbox>();
        }
        textbox->eventTextChanged.connect(&log, &TextLog::changed);
        // The point lies inside the box, which spans 10 to 110 by 20 to 40. The click gives it the
        // focus, without which typed characters would not arrive.
        click(15, 25);
        EXPECT_EQ(input->getFocusEntity(), box);
        return textbox;
    }
    // Queues all the codes, then routes them together. Taking the log empties it, so each result
    // holds only the events of its own call.
    Log type(std::initializer_list<int> codes) {
        for (int code : codes) {
            typeChar(static_cast<uint32_t>(code));
        }
        route();
        return log.take();
    }
    Log backspace() {
        // The text box deletes on key 113; its neighbour 114 does nothing, as a test below shows.
        key(INEVENT::ACTION_DOWN, 113);
        route();
        return log.take();
    }

    TextLog log;
    KZEntity* box = nullptr;
};

TEST_F(TextboxTest, TypingAppendsUpToTheLimit) {
    CO2DTextbox* textbox = makeBox();
    EXPECT_EQ(type({'a', 'b', 'c', 'd'}), (Log{"box [a]", "box [ab]", "box [abc]", "box [abcd]"}));
    textbox->setMaxChars(5);
    // A negative limit is ignored and leaves 5 in force, while the 0 set further down lifts the
    // limit.
    textbox->setMaxChars(-3);
    EXPECT_EQ(textbox->getMaxChars(), 5);
    EXPECT_EQ(type({'a'}), (Log{"box [abcda]"}));
    EXPECT_EQ(type({'z'}), Log{});
    EXPECT_EQ(textbox->getText(), "abcda");
    textbox->setMaxChars(0);
    EXPECT_EQ(type({'z'}), (Log{"box [abcdaz]"}));
}

TEST_F(TextboxTest, BackspaceRemovesTheLastByte) {
    CO2DTextbox* textbox = makeBox();
    // On an empty text there is nothing to remove, and no event is raised.
    EXPECT_EQ(backspace(), Log{});
    type({'a', 'b'});
    EXPECT_EQ(backspace(), (Log{"box [a]"}));
    // Other components call it directly; another entity or key does nothing.
    textbox->onKeyDown(holder, 113);
    textbox->onKeyDown(box, 114);
    EXPECT_EQ(log.take(), Log{});
    textbox->onKeyDown(box, 113);
    EXPECT_EQ(log.take(), (Log{"box []"}));
}

TEST_F(TextboxTest, BytesTheTextComponentDropsAreReportedOnceAndGone) {
    CO2DTextbox* textbox = makeBox();
    type({'x'});
    EXPECT_EQ(type({8, 9}), Log{});
    // The event carries the carriage return, but the component does not keep it. The next
    // character is therefore appended to "x", not to "x\r".
    EXPECT_EQ(type({13}), (Log{"box [x\r]"}));
    EXPECT_EQ(textbox->getText(), "x");
    // 0xE9 alone is not valid UTF-8. It is reported once and then missing from the text, so the
    // backspace that follows removes the y.
    EXPECT_EQ(type({'y', 0xE9}), (Log{"box [xy]", "box [xy\xE9]"}));
    EXPECT_EQ(textbox->getText(), "xy");
    EXPECT_EQ(backspace(), (Log{"box [x]"}));
    // "<br>" reads back as one line feed.
    EXPECT_EQ(type({'<', 'b', 'r', '>'}).back(), "box [x<br>]");
    EXPECT_EQ(textbox->getText(), "x\n");
    // The four typed characters have become one line feed, so a single backspace removes them all.
    EXPECT_EQ(backspace(), (Log{"box [x]"}));
}

TEST_F(TextboxTest, SetTextOnlyActsOnAChangeAndMovesTheCursorToTheEnd) {
    CO2DTextbox* textbox = makeBox();
    CO2DNode* cursor = textbox->getCursor()->getComponent<CO2DNode>();
    textbox->setText("hello");
    CO2DNode* node = box->getComponent<CO2DNode>();
    // The middle of the node's right edge, worked out after setText because the text gives the
    // node its size.
    const KZ2DVec expected(10 + node->getWidth(), 20 + node->getHeight() * 0.5f);
    EXPECT_GT(node->getWidth(), 0.0f);
    EXPECT_EQ(cursor->getPos(), expected);
    EXPECT_EQ(log.take(), (Log{"box [hello]"}));
    // Moved away on purpose: if setting the same text placed the cursor again, it would not stay
    // at (0, 0).
    cursor->setPos(0, 0);
    textbox->setText("hello");
    EXPECT_EQ(log.take(), Log{});
    EXPECT_EQ(cursor->getPos(), KZ2DVec(0, 0));
    // A text that reads back differently changes every time.
    textbox->setText("a<br>b");
    textbox->setText("a<br>b");
    // The stored text is "a\nb", which never equals the argument, so both calls count as changes.
    EXPECT_EQ(log.take(), (Log{"box [a<br>b]", "box [a<br>b]"}));
}

TEST_F(TextboxTest, CharactersOfAFocusedDescendantAreNotTaken) {
    CO2DTextbox* textbox = makeBox();
    KZEntity* inner = child("inner", box);
    inner->addComponent<COKeyboard>();
    // The focus is on a child of the box. Only characters meant for the box itself may change its
    // text.
    ASSERT_TRUE(input->requestFocusOn(inner));
    EXPECT_EQ(type({'q'}), Log{});
    EXPECT_EQ(textbox->getText(), "");
}

TEST_F(TextboxTest, TheCursorBlinksOnceASecondAndTheBackgroundIsLit) {
    CO2DTextbox* textbox = makeBox(true);
    CO2DRenderable* cursor = textbox->getCursor()->getComponent<CO2DRenderable>();
    const float expected[] = {1.0f, 0.0f, 1.0f, 0.0f};
    for (float opacity : expected) {
        SCOPED_TRACE(opacity);
        // Each value is read a quarter second into its half-second phase, at 0.25, 0.75, 1.25 and
        // 1.75, so small rounding in the clock cannot land on a switch.
        holder->update(0.25f);
        EXPECT_EQ(cursor->getOpacity(), opacity);
        holder->update(0.25f);
    }
    EXPECT_EQ(box->getComponent<CO2DRenderable>()->getBgColor(), KZColor3f(0.86f, 0.86f, 0.86f));
    EXPECT_EQ(box->getComponent<CO2DPLText>()->getText(), "");
    // Added before its keyboard and mouse, the text box was still wired to them.
    EXPECT_EQ(type({'k'}), (Log{"box [k]"}));
}

TEST_F(TextboxTest, MissingPartsAreLoggedAndDoneWithout) {
    // The type manager goes before the asset is deleted, so a cursor type it has already loaded
    // cannot be used again.
    KZEntityTypeMgr::destroy();
    deleteAsset("textboxCursor.kze");
    LogCapture capture;
    KZEntity* bare = boxed("bare", 0, 0, 10, 10);
    bare->addComponent<COMouse>();
    CO2DTextbox* textbox = bare->addComponent<CO2DTextbox>();
    EXPECT_EQ(capture.count("Text box cursor has no COAnimate"), 1);
    textbox->setText("x");
    // With no text component there is nowhere to keep the string, so it reads back empty. Once one
    // is added below, the same call works.
    EXPECT_EQ(textbox->getText(), "");
    // No keyboard: a press gives no focus.
    click(5, 5);
    EXPECT_NE(input->getFocusEntity(), bare);
    bare->addComponent<CO2DPLText>();
    textbox->setText("y");
    EXPECT_EQ(textbox->getText(), "y");
    EXPECT_EQ(capture.count("Text box or its cursor has no CO2DNode"), 1);
    KZClassType* type = CO2DTextbox::classType();
    type->setPropertyValue("maxChars", textbox->makeTypedHolder(), makeValueHolder<int>(3));
    EXPECT_EQ(textbox->getMaxChars(), 3);
}

} // namespace
