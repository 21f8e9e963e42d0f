// Fixture of the customer balloon's tests: a balloon of three pads 30 x 20, hearts, a price
// text on each product icon, sale and repair icons and two add-on pieces, on a stage whose
// apples cost 33 and pears 10.
#pragma once

#include "PlayTestSupport.h"

#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DPLText.h"

#include <string>
#include <vector>

namespace play {

// Builds the small world in which a customer balloon can be shown and inspected. Two string
// helpers return JSON members without outer braces, so that SetUp can join them with commas into
// entity types. SetUp writes these types and the pictures first, then makes the stage, sets two
// prices and appends the balloon by its type name. A test then builds requests with wish(), hands
// them to show(), and reads the resulting icons back through the static getters.
inline std::string node(float x, float y, float w, float h) {
    return "\"CO2DNode\": {\"pos\": " + frontend::at(x, y) + ", \"width\": " + std::to_string(w) +
           ", \"height\": " + std::to_string(h) + "}";
}

// The name goes in unescaped, so it must not contain quotes or backslashes.
inline std::string picture(const std::string& name) {
    return "\"CO2DAnim\": {\"resourceName\": \"" + name + "\"}";
}

// The pointers below are null until SetUp has filled them; an override must call this SetUp before
// touching them.
class BalloonTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        writeType("customerBalloon1", "{" + node(100, 100, 200, 120) + ", " +
                                          picture("guiBalloon") + ", \"COCustomerBalloon\": {}}");
        // The type names count from 1. Pads sit at x 40, 80 and 120 and are 30 wide, which leaves
        // 10 between neighbours; hearts sit at 20, 40 and 60.
        for (int i = 1; i <= 3; ++i) {
            writeType("customerBalloonPad" + std::to_string(i),
                      "{" + node(40.0f * i, 50, 30, 20) + ", " + picture("guiBalloonPadProduct") +
                          "}");
            writeType("customerHeart" + std::to_string(i), "{" + node(20.0f * i, 0, 8, 8) + "}");
        }
        // The price text must stay the first child, because priceOf() reads child 0.
        writeType("emptyRequest", "{" + node(0, 0, 16, 16) + ", \"CO2DAnim\": {}, \"children\": [" +
                                      frontend::text("txtRequestPrice", 0, 10) + "]}");
        writeType("iconSale", "{" + node(0, 0, 12, 12) + ", " + picture("iconSale") + "}");
        writeType("iconNeedRepair", "{" + node(0, 0, 10, 10) + ", " + picture("iconRepair") + "}");
        for (const char* piece : {"ribbon", "bow"}) {
            writeType(piece, "{" + node(0, 0, 8, 8) + ", \"CO2DAnim\": {}, \"COMouse\": {}}");
        }
        writeType("customerShadow", "{\"CO2DNode\": {}}");
        writeType("soldCheck", "{" + node(0, 0, 10, 10) + ", \"CO2DAnim\": {}}");
        writeType("collectMoney", "{" + node(150, 10, 0, 0) +
                                      ", \"CO2DAnim\": {}, \"COAnimate\": {}, \"children\": [" +
                                      frontend::text("text", 0, 0) + "]}");
        writeType("scoreDisplay2", "{" + node(0, -40, 0, 0) +
                                       ", \"CO2DPLText\": {\"font\": \"default\"}, "
                                       "\"COAnimate\": {}}");
        writePicture("BTBillingAppear", 10, 10, 250, 220, 90);
        writePicture("BTBillingIdle", 10, 10, 250, 220, 90);
        for (const char* flight : {"heartFillerItemAnim", "tagX2Anim", "tagX2OnBalloon"}) {
            writeType(flight, "{" + node(0, 0, 12, 12) + ", \"CO2DAnim\": {}, \"COAnimate\": {}}");
        }
        writePicture("mall1_dept0_goods_noColor_repair1_repair", 8, 8, 90, 90, 90);
        // Shelf goods a test drags by their picture.
        writePicture("mall1_dept1_goods_red_apple", 20, 20, 200, 0, 0);
        writeFigurePictures();
        // A recipe's product as shown over a request: it ends by its timer, a click takes it.
        writeType("onOverAssemblyPad_1",
                  "{" + node(0, 0, 20, 20) +
                      ", \"COMouse\": {}, \"COTimer\": {\"interval\": 0.5}}");
        stage = makeStage();
        d = stage->priv();
        d->customerShadowLayer = stageEntity->appendNewChild("");
        // Prices are keyed by name and then colour: a wish for a red apple finds 33 and one for a
        // green pear 10, while other pairs get no price here.
        d->itemInfo["apple"]["red"].price = 33;
        d->itemInfo["pear"]["green"].price = 10;
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with b
        // still null.
        ASSERT_NE(balloon, nullptr);
        b = balloon->priv();
    }

    // The third constructor argument is derived from the name, so "apple" gives "apple_tmb". The
    // pieces are set afterwards, as the constructor call does not take them.
    static CustomerRequest wish(const std::string& name, const std::string& color, int kind = 1,
                                std::vector<std::string> pieces = {}, bool onSale = false) {
        CustomerRequest made(name, color, name + "_tmb", kind, onSale);
        made.pieces = std::move(pieces);
        return made;
    }
    // The requests are put straight into the balloon's private state, and this has to happen
    // before showRequests(), which is not given them as an argument.
    void show(std::vector<CustomerRequest> requests, const std::string& speciality = "normal",
              int hearts = 3, float rate = 10.0f) {
        b->requests = std::move(requests);
        balloon->showRequests(hearts, balloonEntity, rate, speciality);
    }
    // Works on icons whose first child carries a CO2DPLText; there is no null check, so another
    // entity would crash the test.
    static std::string priceOf(KZEntity* icon) {
        return icon->getChildAt(0)->getComponent<CO2DPLText>()->getText();
    }
    static std::string pictureOf(KZEntity* entity) {
        return entity->getComponent<CO2DAnim>()->getResourceName();
    }
    static KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    KZEntity* balloonEntity = nullptr;
    COCustomerBalloon* balloon = nullptr;
    COCustomerBalloonPrivate* b = nullptr;
};

} // namespace play
