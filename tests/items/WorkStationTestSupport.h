// Fixture of the making stations' tests: the station tests' small department with red and green
// apples on its floor, an assembly station of two slots and an add-on station of two slots
// with their recipes, and a dye station of two slots with its recipes, each made as the floor's
// entity types make them; their timers run at speed 1 without staff.
#pragma once

#include "items/StationTestSupport.h"

#include "items/COItemAssembled.h"
#include "items/COItemGoods.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"
#include "ui/COGraphicTimer.h"

#include <string>
#include <vector>

namespace items {

// Prepares a department in which goods can be assembled, wrapped and dyed, and offers the pointer
// steps that do it. SetUp only writes pictures, entity types and effects, so a derived fixture
// opens the stage itself, then lays the goods with floorGoods() and builds a station. Each builder
// goes through makeStation(), which places the station, its slots and its recipes by name and
// starts its timers at a known speed. Tests then fill the hand with take(), deliver with drop()
// and look into a slot with product(). The names below must match the pictures written in SetUp.
constexpr const char* kAssembly = "mall1_dept1_station_assembly_assemblyStation_0_0_1";
constexpr const char* kGift = "mall1_dept1_station_addOn_giftStation";
constexpr const char* kDye = "mall1_dept1_station_dye_dyeStation";
// A basket of a red and a green apple; a pair of red apples.
constexpr const char* kBasketRecipe =
    "mall1_dept1_assembled_mixed_basket_2_red_apple_green_apple_assemblyStation";
constexpr const char* kPairRecipe =
    "mall1_dept1_assembled_red_pair_2_red_apple_red_apple_assemblyStation";
constexpr const char* kBasket = "mall1_dept1_goods_mixed_basket_assembled";
constexpr const char* kPair = "mall1_dept1_goods_red_pair_assembled";
// Reads as product, ingredient, station: a gift apple made from one red apple at the gift station.
constexpr const char* kGiftRecipe = "mall1_dept1_addOn_gift_apple_red_apple_giftStation";
constexpr const char* kGiftApple = "mall1_dept1_goods_gift_apple_addOn";

class WorkStationTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        MRK3Save::setStationUpgrade("assemblyStation", "Slot", 1);
        MRK3Save::setStationUpgrade("giftStation", "Slot", 1);
        for (const char* picture : {kAssembly, kGift, kDye}) {
            writePicture(picture, 80, 40, 90, 60, 30);
            writePicture(std::string(picture) + "_tmb", 16, 16, 90, 60, 30);
        }
        writePicture("mall1_dept1_station_assembly_assemblyStation_0_0_2_tmb", 8, 8, 1, 1, 1);
        writePicture("dyeStation", 80, 40, 30, 60, 90);
        // Ends in the same "a" as the slot name that dyeStation() builds, which is how the slots
        // there find this picture.
        writePicture("dyeStation_showingPoint_a", 30, 30, 120, 120, 160);
        // The assembly slots extend the station's name directly, while the gift slots have "_0" in
        // between. assemblyStation() and giftStation() build the same names, so change both places
        // together.
        for (const std::string& slot :
             {std::string(kAssembly) + "_showingPoint_1",
              std::string(kAssembly) + "_showingPoint_2", std::string(kGift) + "_0_showingPoint_1",
              std::string(kGift) + "_0_showingPoint_2"}) {
            writePicture(slot, 30, 30, 120, 120, 120);
        }
        for (const char* product : {kBasket, kPair, kGiftApple}) {
            writePicture(product, 24, 24, 250, 200, 0);
            writePicture(std::string(product) + "_tmb", 12, 12, 250, 200, 0);
        }
        for (const char* color : {"red", "green", "blue", "black"}) {
            writePicture(dyedPicture(color), 20, 20, 10, 10, 200);
            writePicture(dyedPicture(color) + "_tmb", 10, 10, 10, 10, 200);
            writePicture(std::string("guiDyeColor_") + color, 12, 12, 200, 200, 200);
            writePicture(std::string("guiDyeColor_") + color + "Over", 12, 12, 255, 255, 255);
        }
        // Hidden at first. The interval of 4 at speed 1 makes a job last 4 seconds, which tests
        // rely on when they wait 4.1 seconds for a finished product.
        const std::string timer = "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                                  "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\", "
                                  "\"visible\": false}, \"COTimer\": {\"interval\": 4}, "
                                  "\"COGraphicTimer\": {}}";
        // Each type is named after its station with "Timer" appended.
        for (const char* type : {"assemblyStationTimer", "giftStationTimer", "dyeStationTimer"}) {
            writeType(type, timer);
        }
        using frontend::box;
        using frontend::rgb;
        writeType(
            "reminderAssembly",
            "{\"CO2DNode\": {\"width\": 40, \"height\": 12}, \"CO2DAnim\": {\"resourceName\": "
            "\"timeCountLV01\", \"opacity\": 0}, \"COMouse\": {}, \"COAnimate\": {}}");
        writeType("alertTextAssembled", box("", 0, 0, 40, 10, rgb(1, 1, 1), "\"COAnimate\": {}"));
        // One pad for each ingredient count from 1 to 3. For k = 2 the children are keyed station,
        // result, 1 and 2.
        for (int k = 1; k <= 3; ++k) {
            std::string children;
            std::vector<std::string> keys = {"station", "result"};
            for (int i = 1; i <= k; ++i) {
                keys.push_back(std::to_string(i));
            }
            for (const std::string& key : keys) {
                children += (children.empty() ? "" : ", ") + picture(key, 0, 0);
            }
            writeType("onOverAssemblyPad_" + std::to_string(k),
                      "{\"CO2DNode\": {}, \"children\": [" + children + "]}");
        }
        // Both popups get three buttons whatever their number, at x 0, 14 and 28; being 12 wide,
        // they leave a gap of 2 and a click meets just one. The comma after each button is valid
        // JSON because the "example" child follows.
        for (int n = 1; n <= 2; ++n) {
            std::string buttons;
            for (int i = 1; i <= 3; ++i) {
                buttons += picture(std::to_string(i), 14.0f * (i - 1), 0, "\"COMouse\": {}") + ", ";
            }
            writeType("dyePopup_" + std::to_string(n),
                      "{\"CO2DNode\": {\"pos\": {\"x\": 0, \"y\": -20}}, \"CO2DAnim\": {}, "
                      "\"children\": [" +
                          buttons + "{\"key\": \"example\", \"type\": {\"CO2DNode\": {}, " +
                          "\"CO2DAnim\": {}, \"children\": [{\"CO2DNode\": {}, \"CO2DAnim\": "
                          "{}}]}}]}");
        }
        writeType("stationFx", "{\"CO2DNode\": {}, \"children\": [{\"CO2DNode\": {}}]}");
        for (const char* color : {"green", "red", "blue", "black"}) {
            writeAsset(std::string("dyeStationFx_") + color + ".vfx",
                       "life=1;\nstart0.name=dye;\nstart0.resName=timeCountLV01;\n"
                       "start0.number0=3;\nstart0.life0=0.5;\n");
        }
    }

    // A keyed child of a pad showing a picture.
    static std::string picture(const std::string& key, float x, float y,
                               const std::string& extra = "") {
        // The extra text must be a complete component entry without a leading comma, which is
        // added here; when it is empty nothing is appended and the JSON stays valid.
        return "{\"key\": \"" + key +
               "\", \"type\": {\"CO2DNode\": {\"pos\": {\"x\": " + std::to_string(x) +
               ", \"y\": " + std::to_string(y) +
               "}, \"width\": 12, \"height\": 12}, \"CO2DAnim\": {}" +
               (extra.empty() ? "" : ", " + extra) + "}}";
    }

    static std::string dyedPicture(const std::string& color) {
        return "mall1_dept1_goods_" + color + "_apple_dye";
    }

    // Floor goods of every kind the recipes need, as the floor lists them before its recipes.
    void floorGoods() {
        // Reds stand at x 20, 50 and 80, greens at 120, 150 and 180. Pictures 20 wide would leave
        // 10 between neighbours.
        for (int i = 0; i < 3; ++i) {
            redApples.push_back(goods(kRedApple, 20 + 30 * i, 300));
            greenApples.push_back(goods(kGreenApple, 120 + 30 * i, 300));
        }
    }

    // The station with its slots; every slot timer runs at speed 1.
    COItemStationWithShowPoint* makeStation(const std::string& name,
                                            const std::vector<std::string>& slots, int x,
                                            const std::vector<std::string>& recipes) {
        // Slots stand in a row below the station, 40 apart: for x = 300 they are at 300 and 340,
        // and their width of 30 keeps them from touching.
        KZEntity* station = part(name, x, 100);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            part(slots[i], x + 40 * static_cast<int>(i), 200);
        }
        for (const std::string& recipe : recipes) {
            recipeItems.push_back(part(recipe, 0, 0));
        }
        COItemStationWithShowPoint* working = stationOf(station);
        // Called once the slots are down, and before the loop that needs the timers to exist.
        // Setting the speed by hand keeps job lengths the same in every test.
        working->createTimers();
        for (KZEntity* timer : working->priv()->timers) {
            timer->getComponent<COTimer>()->speed = 1.0f;
        }
        return working;
    }

    COItemStationWithShowPoint* assemblyStation() {
        const std::string slot = std::string(kAssembly) + "_showingPoint_";
        return makeStation(kAssembly, {slot + "1", slot + "2"}, 300, {kBasketRecipe, kPairRecipe});
    }
    // Shares x 450 with dyeStation(), so a test that builds both gets them on top of each other.
    COItemStationWithShowPoint* giftStation() {
        const std::string slot = std::string(kGift) + "_0_showingPoint_";
        return makeStation(kGift, {slot + "1", slot + "2"}, 450, {kGiftRecipe});
    }
    // Every colour is dyed from a red apple: "blue" gives the recipe
    // mall1_dept1_dye_blue_apple_red_apple_dyeStation.
    COItemStationWithShowPoint* dyeStation(const std::vector<std::string>& colors) {
        std::vector<std::string> recipes;
        for (const std::string& color : colors) {
            recipes.push_back("mall1_dept1_dye_" + color + "_apple_red_apple_dyeStation");
        }
        // A dye station's slots share one picture, chosen by their last token.
        const std::string slot = std::string(kDye) + "_0_showingPoint_a";
        // The same name twice still makes two slots, told apart by position alone, at x 450 and
        // 490.
        return makeStation(kDye, {slot, slot}, 450, recipes);
    }

    // Clicks of shelf goods put copies of them into the hand.
    void take(KZEntity* shelf) { clickOn(shelf); }
    // A click on the station's corner, away from the reminder over its centre.
    void drop(COItemStationWithShowPoint* station) {
        // Four pixels in from the top left: a station at (450, 100) is clicked at (454, 104), well
        // away from its centre at (490, 120).
        const KZ2DVec at = station->owner()->getComponent<CO2DNode>()->getGlobalPos();
        click(static_cast<int>(at.x) + 4, static_cast<int>(at.y) + 4);
    }
    // Slots count from 0. The result is null while the slot holds nothing, as after its product is
    // thrown away.
    KZEntity* product(COItemStationWithShowPoint* station, int slot) {
        return heldBy(slotOf(station, slot));
    }
    static float opacity(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }
    static int stateOf(KZEntity* goods) { return goodsOf(goods)->getState(); }

    // Kept in the order laid, so tests can take them by index; a derived fixture may append more
    // behind these.
    std::vector<KZEntity*> redApples;
    std::vector<KZEntity*> greenApples;
    // In the order the builder listed them: after assemblyStation() on a fresh fixture, 0 is the
    // basket and 1 the pair.
    std::vector<KZEntity*> recipeItems;
};

} // namespace items
