// The stage's services to the floor: goods lookups that never grow the goods registry, station
// searches and levels, NPC placement, the group drag's end, the x2 tags, figures over the
// waiting customers' requests, request markers and repair items.
#include "ShopFloorTestSupport.h"

#include "items/COItemAssembled.h"
#include "items/StationTestSupport.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/COTimer.h"

using play::ShopFloorTest;

namespace {

// Sets up a floor piece by piece and checks what the stage answers about it, or does to it, when
// stations, staff, customers and goods ask for its services. The fixture writes the pictures and
// types the floor needs; each test then adds goods, stations or customer balloons through the
// inherited helpers, or writes straight into the stage's private data d, before making the public
// call. Several answers depend on the order of names and levels in the station map, and some on
// saved upgrades, mall and play count, so tests set these first.
constexpr int kAssembly = 17;

class ServicesTest : public items::StationFloor<ShopFloorTest> {
protected:
    void writeFloorAssets() override {
        using frontend::box;
        using frontend::rgb;
        writePicture("mall1_dept0_goods_noColor_repair1_repair", 8, 8, 90, 90, 90);
        writePicture("mall1_dept0_goods_noColor_repair1_repair_tmb", 4, 4, 90, 90, 90);
        // Unlike repair1, this item gets no thumbnail; the marker test makes repair1 the current
        // item and expects its thumbnail on the pad.
        writePicture("mall1_dept0_goods_noColor_repair2_repair", 8, 8, 90, 90, 90);
        // Larger than the 8 by 8 repair pictures on purpose: the point 20, 20 misses those and
        // lies within this one, which lets the hit test tell picture and icon apart.
        writePicture("iconRepair", 32, 32, 200, 0, 0);
        // A recipe's product as shown over a request: it ends by its timer.
        for (const char* pad : {"onOverAssemblyPad_1", "onOverAssemblyPad_2"}) {
            writeType(pad, "{\"CO2DNode\": {}, \"COTimer\": {\"interval\": 0.5}}");
        }
        // The repair and 3x3 stations' pads, request markers that end by their timers too.
        const std::string result = "{\"key\": \"result\", \"CO2DNode\": {}, \"CO2DAnim\": {}}";
        // The keys "item" and "result" are how the marker test finds the two pictures on this pad;
        // the 3x3 pad below has a "result" alone.
        writeType("onOverRepairPad",
                  box("", 0, 0, 60, 30, rgb(1, 1, 1),
                      "\"COTimer\": {\"interval\": 3}, \"children\": [{\"key\": \"item\", "
                      "\"CO2DNode\": {}, \"CO2DAnim\": {}}, " +
                          result + "]"));
        writeType("onOver3x3Pad", box("", 0, 0, 30, 30, rgb(1, 1, 1),
                                      "\"COTimer\": {\"interval\": 3}, \"children\": [" +
                                          result + "]"));
        // A 3x3 station of one option a reel: colour "2" over goods "3".
        auto control = [](const std::string& key, const std::string& extra) {
            // The extra text is pasted straight after the last component, so unless it is empty it
            // must begin with its own comma, as the lever's does.
            return "{\"key\": \"" + key + "\", \"CO2DNode\": {}, \"COMouse\": {}" + extra + "}";
        };
        writeType("station_3x3",
                  "{\"CO2DNode\": {}, \"children\": [" +
                      box("station", 0, 0, 120, 120, rgb(0.2f, 0.2f, 0.2f)) +
                      ", {\"key\": \"upper\", \"CO2DNode\": {}, \"children\": [" +
                      box("2", 0, 0, 20, 20, rgb(0, 1, 0)) +
                      "]}, {\"key\": \"lower\", \"CO2DNode\": {}, \"children\": [" +
                      box("3", 0, 0, 20, 20, rgb(0, 0, 1)) + "]}, " + control("upperLeft", "") +
                      ", " + control("upperRight", "") + ", " + control("lowerLeft", "") + ", " +
                      control("lowerRight", "") + ", " +
                      control("lever", ", \"CO2DAnim\": {\"resourceName\": \"btn\"}, "
                                       "\"CO2DButton\": {\"normalImage\": \"btn\"}") +
                      ", " + box("showPoint", 40, 95, 40, 20, rgb(0.5f, 0.5f, 0.5f)) + "]}");
        writeType("3x3Timer", "{\"CO2DNode\": {}, \"COTimer\": {\"interval\": 1}}");
        // The name joins the keys of the two reels, upper "2" then lower "3". A customer's wish
        // for it is written the other way round, goods "3" first and colour "2" second.
        writePicture("mall0_dept0_goods_2_3_3x3", 20, 16, 255, 255, 0);
        writePicture("mall0_dept0_goods_2_3_3x3_tmb", 8, 8, 255, 255, 0);
    }
    // Works on recipe entities, which carry a COItemAssembled. The raw pointer takes no ownership;
    // the recipe's own smart pointer still holds the pad.
    static KZEntity* padOf(KZEntity* recipe) {
        return recipe->getComponent<COItemAssembled>()->priv()->pad.get();
    }
    // The tag test sets visibility through CO2DAnim and reads it back here through CO2DRenderable,
    // so both lookups must lead to the same flag.
    static bool shown(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOwnVisible();
    }

public:
    // Public because each test is a class derived from this one and names the handler as
    // &ServicesTest::recordPutDown, which C++ refuses for a protected member. The same holds for
    // countRepairUse.
    void recordPutDown(KZEntity* item) { putDown.push_back(item); }
    void countRepairUse() { ++repairUses; }

    std::vector<KZEntity*> putDown;
    int repairUses = 0;
};

TEST_F(ServicesTest, GoodsLookupsNeverGrowTheGoodsRegistry) {
    KZEntity* red = addGoods("red", "apple");
    addGoods("red", "apple");
    KZEntity* yellow = addGoods("yellow", "banana");
    // Copied before the stray joins, so the later compare covers both the lookups and the stray
    // itself.
    const auto before = d->goodsItems;
    KZEntity* stray = stageEntity->appendNewChild("");
    // The child joined the stage with no item on it and gets its goods picture only now, so it
    // looks like goods without having been registered.
    stray->addComponent<COItem>()->setPicName("mall1_dept1_goods_blue_pear");

    EXPECT_TRUE(stage->getGoodsItems("pear", "red").empty());
    EXPECT_TRUE(stage->getGoodsItems("apple", "blue").empty());
    EXPECT_EQ(stage->getGoodsPicName("pear", "red"), "");
    EXPECT_FALSE(stage->isRegisteredGoods(stray));
    EXPECT_FALSE(stage->isRegisteredGoods(nullptr));
    EXPECT_EQ(stage->countOpenRequests("pear", "red"), 0);
    EXPECT_EQ(stage->maxRequestsForGoods(ITEM_GOODS_ASSEMBLED, "pear", "red"), 0);
    EXPECT_EQ(d->goodsItems, before);

    EXPECT_EQ(stage->getGoodsItems("apple", "red").size(), 2u);
    EXPECT_EQ(stage->getGoodsItems("apple", "red").front(), red);
    EXPECT_EQ(stage->getGoodsPicName("apple", "red"), "mall1_dept1_goods_red_apple");
    EXPECT_TRUE(stage->isRegisteredGoods(yellow));

    // The colour goes, then the name with its last colour.
    stage->unregisterGoods("apple", "red");
    // Red was the one colour of apple, so both red apples leave together and the name goes with
    // them. Banana remains, and removing the unknown pear leaves the size at 1.
    EXPECT_EQ(d->goodsItems.count("apple"), 0u);
    stage->unregisterGoods("pear", "red");
    EXPECT_EQ(d->goodsItems.size(), 1u);
    // Unregistering does not depend on the entity going away: the pointer still names the same
    // apple, which simply no longer counts as goods.
    EXPECT_FALSE(stage->isRegisteredGoods(red));
}

TEST_F(ServicesTest, LabelPlacesAndBansComeFromTheGoodsTable) {
    const KZ2DVec known = stage->getLabelEntry("apple", "red");
    EXPECT_FLOAT_EQ(known.x, 10.0f);
    EXPECT_FLOAT_EQ(known.y, 20.0f);
    // An unknown pair gives 0, 0 instead of an error, so a caller cannot tell it from a label
    // placed at the origin.
    const KZ2DVec unknown = stage->getLabelEntry("pear", "red");
    EXPECT_FLOAT_EQ(unknown.x, 0.0f);
    EXPECT_FLOAT_EQ(unknown.y, 0.0f);
    // Bans are kept per colour and per customer kind: red is banned for one kind and not the
    // other, green is free, and an unknown pair counts as not banned.
    EXPECT_TRUE(stage->isBannedOnDetective("apple", "red"));
    EXPECT_FALSE(stage->isBannedOnDetective("apple", "green"));
    EXPECT_FALSE(stage->isBannedOnNegative("apple", "red"));
    EXPECT_FALSE(stage->isBannedOnNegative("pear", "red"));
}

TEST_F(ServicesTest, StationSearchesWalkNamesAndLevelsAndSkipNulls) {
    EXPECT_EQ(stage->findDyeStation(), nullptr);
    // Called for its side effect: asking for a station that is not there leaves a null level under
    // "aaa". With the empty "bbb" below, the searches meet both kinds of gap before the first real
    // station.
    stage->getStation("aaa", 0);
    d->stations["bbb"];
    KZEntity* assemblyLow = addStation("assembly", 0, kAssembly);
    KZEntity* assemblyHigh = addStation("assembly", 2, kAssembly);
    KZEntity* other = addStation("cake", 1, kAssembly);
    // Only a name's lowest level is looked at for the dye station.
    addStation("dyeA", 0, 0);
    // A decoy: it is of the right kind but stands above a level 0 station of another kind, so dyeA
    // is passed over. In dyeB the dye station is at level 3, yet that is the lowest level there.
    addStation("dyeA", 1, ITEM_DYE_STATION);
    KZEntity* dyeB = addStation("dyeB", 3, ITEM_DYE_STATION);
    // Names come first, levels second: assembly 0, assembly 2, then cake 1, whatever order they
    // were added in.
    EXPECT_EQ(stage->getAssemblyStations(),
              (std::vector<KZEntity*>{assemblyLow, assemblyHigh, other}));
    EXPECT_EQ(stage->findDyeStation(), dyeB);
    // Set directly, and to a station of another kind: the getter hands back the stored pointer
    // without searching the map.
    d->station3x3 = other;
    EXPECT_EQ(stage->get3x3Station(), other);
    EXPECT_EQ(stage->getWorldName(), "Rio");
    EXPECT_EQ(stage->getStageName(), "Rio_Fruit");
}

TEST_F(ServicesTest, StationPicturesFollowTheSavedLevel) {
    addStation("restock", 1, 0);
    addStation("restock", 2, 0);
    // Nothing saved: level -1, which no station has.
    EXPECT_EQ(stage->getStationPicName("restock"), "");
    EXPECT_EQ(stage->getStationPicName("sale"), "");
    // Unlike getStation, this lookup must not insert the name it was asked for.
    EXPECT_EQ(d->stations.count("sale"), 0u);
    // The third argument is the level. It is changed twice more below, down to 1 and up to 3, and
    // the picture must follow at each call, so the answer cannot be remembered from an earlier
    // one.
    MRK3Save::setStationUpgrade("restock", "Slot", 2, 1);
    EXPECT_EQ(stage->getStationPicName("restock"), "station_restock_2");
    MRK3Save::setStationUpgrade("restock", "Slot", 1, 1);
    EXPECT_EQ(stage->getStationPicName("restock"), "station_restock_1");
    // A bought level the floor has no counter for stands on its best one below.
    MRK3Save::setStationUpgrade("restock", "Slot", 3, 1);
    EXPECT_EQ(stage->getStationPicName("restock"), "station_restock_2");
}

TEST_F(ServicesTest, StaffGoToTheFirstStationThatTakesThem) {
    KZEntity* a = addStation("a", 0, 0);
    KZEntity* b = addStation("b", 1, 0);
    // A second "b" at a lower level, added as a decoy. The saved level for b is 1, so the staff
    // member must go to that station and not to the lowest one.
    addStation("b", 0, 0);
    KZEntity* c = addStation("c", 0, 0);
    d->stations["nothing"];
    for (const char* name : {"a", "c"}) {
        // Without a saved level a name stands at -1, which matches no station, and neither a nor c
        // could be considered at all.
        MRK3Save::setStationUpgrade(name, "Slot", 0, 1);
    }
    MRK3Save::setStationUpgrade("b", "Slot", 1, 1);
    // Real stations; the first has its three staff already.
    for (KZEntity* station : {a, b, c}) {
        station->addComponent<COItemStationWithShowPoint>();
    }
    // Has to be a reference: the entries pushed below must land in the station's own list to fill
    // it.
    std::vector<KZEntity*>& crewA = stationOf(a)->priv()->staff;
    for (int i = 0; i < 3; ++i) {
        crewA.push_back(stageEntity->appendNewChild(""));
    }
    KZEntity* npc = stageEntity->appendNewChild("");
    CONpc* staff = npc->addComponent<CONpc>();
    // In name order a is full with three, b at level 1 has room, and c has room too but comes
    // later, so b is chosen.
    stage->assignNpcToStation(npc);
    // The link is kept on both sides, in the staff member's current station and in the station's
    // staff list, and the two must agree.
    EXPECT_EQ(staff->priv()->currentStation, b);
    EXPECT_EQ(stationOf(b)->priv()->staff, std::vector<KZEntity*>{npc});
    EXPECT_TRUE(stationOf(c)->priv()->staff.empty());
    EXPECT_EQ(crewA.size(), 3u);
    // Already at work: no station takes it a second time.
    stage->assignNpcToStation(npc);
    EXPECT_EQ(stationOf(b)->priv()->staff, std::vector<KZEntity*>{npc});
    EXPECT_TRUE(stationOf(c)->priv()->staff.empty());
}

TEST_F(ServicesTest, XTwoTagsShownPerDay) {
    struct Case {
        int mall;
        int numPlay;
        int tags;
        int visible;
    };
    // The rows show both limits. In mall 1 nothing is shown at play 2 or 7 and tags appear at play
    // 8, while mall 2 shows them from play 0. Three is the most: five tags give 3, two give 2.
    const Case cases[] = {{1, 2, 4, 0}, {1, 7, 2, 0}, {1, 8, 5, 3},
                          {2, 0, 5, 3}, {2, 0, 3, 3}, {2, 1, 2, 2}};
    for (const Case& c : cases) {
        MRK3Save::setMall(c.mall);
        MRK3Save::setNumPlay(c.numPlay);
        // Empties the list but leaves the earlier tags as children of the stage, so only the tags
        // of this row are counted.
        d->tagItems.clear();
        for (int i = 0; i < c.tags; ++i) {
            KZEntity* tag = stageEntity->appendNewChild("");
            tag->addComponent<CO2DNode>();
            // Tags start alternately shown and hidden, so the choice must work both ways: with
            // four tags in mall 1 two have to be hidden, and with three in mall 2 the middle one
            // has to be shown.
            tag->addComponent<CO2DAnim>()->setVisible(i % 2 == 0);
            d->tagItems.push_back(tag);
        }
        stage->chooseTagItems();
        int visible = 0;
        for (KZEntity* tag : d->tagItems) {
            visible += shown(tag) ? 1 : 0;
        }
        EXPECT_EQ(visible, c.visible) << "mall " << c.mall << ", play " << c.numPlay;
        // Tags that are not chosen are hidden, not taken off the list.
        EXPECT_EQ(d->tagItems.size(), static_cast<size_t>(c.tags));
    }
}

TEST_F(ServicesTest, TheGroupDragEndsBySwappingTheHandBack) {
    KZEntity* held = addGoods("red", "apple");
    KZEntity* picked = addGoods("green", "apple");
    ASSERT_TRUE(stage->pickUpItem(held));
    // No drag running: nothing happens.
    stage->endDrag();
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{held});

    d->dragging = true;
    // Starts a drag by hand. After the swap draggedItems holds the original hand, the red apple,
    // and carriedItems is empty, ready to collect what the drag picks up. The flag must be set as
    // well, since endDrag does nothing without it.
    std::swap(d->carriedItems, d->draggedItems);
    ASSERT_TRUE(stage->pickUpItem(picked));
    stage->eventItemPutDown.connect(this, &ServicesTest::recordPutDown);
    stage->endDrag();
    // What the drag collected is put down and reported; the red apple only changes lists, so it
    // raises no event.
    EXPECT_EQ(putDown, std::vector<KZEntity*>{picked});
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{held});
    EXPECT_TRUE(d->draggedItems.empty());
    EXPECT_FALSE(d->dragging);
}

TEST_F(ServicesTest, FiguresOverTheWaitingCustomersRequests) {
    EXPECT_TRUE(stage->getAllRequests().empty());
    EXPECT_EQ(stage->countAllPieces(), 0);
    EXPECT_EQ(stage->maxPieceDemand({"bow"}), 0);
    EXPECT_EQ(stage->maxPieceDemand({}), 0);

    CustomerRequest servedCake = wish("cake", "white", ITEM_GOODS_ASSEMBLED, {"egg", "egg"});
    servedCake.fulfilled = true;
    // Slots are filled in the order 2, 1, 3, so a result in order of arrival would differ from the
    // slot order expected below.
    addBalloon(2, {wish("apple", "red"), servedCake, wish("egg", "white")});
    addBalloon(1, {wish("cake", "white", ITEM_GOODS_ASSEMBLED), wish("egg", "white"),
                   wish("shirt", "red", ITEM_GOODS_ADDON, {"bow", "egg"})});
    addBalloon(3, {wish("cake", "white", ITEM_GOODS_ASSEMBLED, {"flour"}), wish("egg", "white"),
                   wish("flour", "white")});

    const std::vector<CustomerRequest> all = stage->getAllRequests();
    ASSERT_EQ(all.size(), 9u);
    // Slot order, then each balloon's own order.
    EXPECT_EQ(all[0].goodsName, "cake");
    EXPECT_EQ(all[3].goodsName, "apple");
    EXPECT_EQ(all[8].goodsName, "flour");
    // Two eggs on the served cake, bow and egg on the shirt, and one flour: 5, with the fulfilled
    // request included.
    EXPECT_EQ(stage->countAllPieces(), 5);
    // The served cake and the flour cake. The cake without pieces has nothing to count, and the
    // shirt has pieces but is an add-on, not an assembled item.
    EXPECT_EQ(stage->countAssembledRequestsWithPieces(), 2);
    // Each occurrence counts, fulfilled requests too; the largest, not the sum.
    EXPECT_EQ(stage->maxPieceDemand({"egg", "bow", "flour"}), 3);
    EXPECT_EQ(stage->maxPieceDemand({"bow"}), 1);

    // Plain goods count only their own pair.
    EXPECT_EQ(stage->maxRequestsForGoods(ITEM_GOODS, "cake", "white"), 3);
    EXPECT_EQ(stage->maxRequestsForGoods(ITEM_GOODS, "apple", "red"), 1);
    // Crafted goods add the pairs of the first assembly station.
    addAssemblyStation("bakery");
    addRecipe("bakery", "red", "apple", {{"egg", "white"}, {"flour", "white"}});
    addAssemblyStation("oven");
    addRecipe("oven", "red", "shirt", {{"egg", "white"}});
    EXPECT_EQ(stage->maxRequestsForGoods(ITEM_GOODS, "apple", "red"), 1);
    // The 3 comes from white eggs, a piece of the bakery's red apple and a plain wish of all three
    // customers. Red apple and white flour have one request each, and the largest figure is taken,
    // not the sum of 5.
    EXPECT_EQ(stage->maxRequestsForGoods(ITEM_GOODS_DYE, "apple", "red"), 3);
    // Only the first station's recipes count: the oven's red shirt is not asked for.
    EXPECT_EQ(stage->maxRequestsForGoods(ITEM_GOODS_ADDON, "shirt", "red"), 1);

    // The open counts are the balloons' own, summed; a fulfilled request is not open.
    EXPECT_EQ(stage->countOpenRequests("egg", "white"), 3);
    EXPECT_EQ(stage->countOpenRequests("cake", "white"), 2);
    EXPECT_EQ(stage->countOpenRequests("apple", "green"), 0);
    // The pieces must match as a whole. The empty list finds just the cake ordered without pieces
    // and is no wildcard, flour with egg does not match flour alone, and the two-egg cake exists
    // but is already served.
    const std::pair<std::vector<std::string>, int> assembled[] = {
        {{"flour"}, 1}, {{}, 1}, {{"egg", "egg"}, 0}, {{"flour", "egg"}, 0}};
    for (const auto& c : assembled) {
        EXPECT_EQ(stage->countOpenAssemblyRequests("cake", "white", c.first), c.second)
            << c.first.size() << " pieces";
    }
}

TEST_F(ServicesTest, CustomerSlotsAndShadowsGoToTheirLayers) {
    LogCapture log;
    // With no layer set the slot is refused with null and one log entry, so a caller must be ready
    // for null.
    EXPECT_EQ(stage->createCustomerSlot(), nullptr);
    EXPECT_EQ(log.count("no customer slot layer"), 1);
    d->customerSlotLayer = stageEntity->appendNewChild("");
    d->customerShadowLayer = stageEntity->appendNewChild("");
    KZEntity* slot = stage->createCustomerSlot();
    KZEntity* shadow = stage->createCustomerShadow();
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(slot->getParent(), d->customerSlotLayer);
    EXPECT_EQ(slot->entityTypeName(), "customerSlot");
    EXPECT_EQ(shadow->getParent(), d->customerShadowLayer);
    EXPECT_EQ(shadow->entityTypeName(), "customerShadow");
}

TEST_F(ServicesTest, RequestMarkersComeFromTheStationThatMakesTheGoods) {
    KZEntity* balloon = addBalloon(1);
    KZEntity* second = addBalloon(2);
    KZEntity* pad = stageEntity->appendNewChild("");
    // The key is the balloon's id in hexadecimal, so two balloons cannot share one while their ids
    // differ.
    EXPECT_EQ(requestMarkerKey(balloon), formatString("%x", balloon->id()));
    EXPECT_NE(requestMarkerKey(balloon), requestMarkerKey(second));

    // The atelier comes before the dye station, which could dye the shirt too.
    addAssemblyStation("atelier");
    KZEntity* shirt = addRecipe("atelier", "red", "shirt", {{"cotton", "white"}});
    addItem("station", "dye", "dyeStation");
    // Its result is not kept, since it is there to compete: were dye recipes searched first, the
    // red shirt's marker would be this recipe's pad and not the atelier's.
    addItem("dye", "red", "shirt_white_shirt_dyeStation");
    KZEntity* scarf = addItem("dye", "blue", "scarf_white_scarf_dyeStation");
    // A repair station with a free slot and a repair item waiting, and a 3x3 station: each
    // shows its own pad.
    COItemStationWithShowPoint* repairs =
        stationOf(stationPart("mall1_dept1_station_repair", 400, 100));
    stationPart("mall1_dept1_station_repair_0_0_0_showingPoint", 420, 200);
    // No call here assigns the repair station, its items or the 3x3 station: adding the parts must
    // have done so, and these checks stop the test before it relies on them.
    ASSERT_EQ(d->repairStation, repairs->owner());
    ASSERT_FALSE(d->repairItems.empty());
    // Chosen by hand so that the repair pad has a known item to show, repair1.
    d->currentRepairItem = d->repairItems.front();
    COItemStationWithShowPoint* maker = stationOf(stationPart("mall1_dept1_station_3x3", 100, 50));
    ASSERT_EQ(d->station3x3, maker->owner());
    // Markers end by their timer, as the stations' products do.
    auto marker = [] {
        KZEntityPtr made = KZEntitySystem::instance()->createEntity("");
        made->addComponent<CO2DNode>();
        made->addComponent<COTimer>();
        return made;
    };
    KZEntity* product = padOf(shirt);
    KZEntity* dyed = padOf(scarf);
    ASSERT_NE(product, nullptr);
    ASSERT_NE(dyed, nullptr);
    const KZEntityPtr pending = repairs->priv()->repairRecord->hoverPad;
    const KZEntityPtr cube = maker->priv()->record3x3->hoverPad;
    ASSERT_NE(pending, nullptr);
    ASSERT_NE(cube, nullptr);
    // Held here by a smart pointer, so its parent can still be read after the stage has taken it
    // off every balloon.
    KZEntityPtr old = marker();
    COCustomerBalloon* first = balloon->getComponent<COCustomerBalloon>();
    COCustomerBalloon* other = second->getComponent<COCustomerBalloon>();

    struct Case {
        CustomerRequest request;
        KZEntity* marker;
    };
    CustomerRequest repair = wish("repair1", "noColor", ITEM_GOODS_REPAIR);
    repair.repair = true;
    // The plain apple comes last on purpose: no station makes it, so its null marker also proves
    // that the 3x3 pad shown just before is cleared away.
    const Case cases[] = {
        {wish("shirt", "red", ITEM_GOODS_ADDON), product},
        {wish("scarf", "blue", ITEM_GOODS_DYE), dyed},
        {repair, pending.get()},
        {wish("3", "2", ITEM_GOODS_3X3), cube.get()},
        {wish("apple", "red"), nullptr},
    };
    KZEntity* previous = nullptr;
    for (const Case& c : cases) {
        // The other customer still shows an old marker.
        other->showMarker(pad, old);
        ASSERT_EQ(other->getMarker(), old.get());
        stage->showRequestMarker(c.request, balloon, pad);
        // Old markers go first, the new one stays.
        EXPECT_EQ(other->getMarker(), nullptr) << c.request.goodsName;
        EXPECT_EQ(old->getParent(), nullptr) << c.request.goodsName;
        EXPECT_EQ(first->getMarker(), c.marker) << c.request.goodsName;
        // The hovered pad is remembered along with the marker and must fall back to null when
        // there is none.
        EXPECT_EQ(first->priv()->hoveredPad, c.marker ? pad : nullptr) << c.request.goodsName;
        if (c.marker) {
            EXPECT_EQ(c.marker->getParent(), stageEntity) << c.request.goodsName;
        }
        // The previous marker must have left the stage, unless the same one is being shown again.
        if (previous && previous != c.marker) {
            EXPECT_EQ(previous->getParent(), nullptr) << c.request.goodsName;
        }
        previous = c.marker;
    }

    // The stations' pads show what they would make.
    auto look = [](const KZEntityPtr& shown, const char* key) {
        return shown->getByKey(key)->getComponent<CO2DAnim>()->getResourceName();
    };
    // Read after the loop, when the pads are off the stage: they keep the pictures set when they
    // were shown.
    EXPECT_EQ(look(pending, "item"), "mall1_dept0_goods_noColor_repair1_repair_tmb");
    EXPECT_EQ(look(pending, "result"), "mall1_dept0_goods_noColor_repair1_repair_tmb");
    EXPECT_EQ(look(cube, "result"), "mall0_dept0_goods_2_3_3x3_tmb");

    // A marker taken away by its station leaves only the balloon that shows it.
    stage->showRequestMarker(wish("shirt", "red", ITEM_GOODS_ADDON), balloon, pad);
    // Each balloon now shows a different marker. The removal is given the marker, not the balloon,
    // and must find the second customer by it while the first keeps the shirt.
    other->showMarker(pad, cube);
    stage->removeCustomerMarker(cube);
    EXPECT_EQ(other->getMarker(), nullptr);
    EXPECT_EQ(cube->getParent(), nullptr);
    EXPECT_EQ(first->getMarker(), product);
}

TEST_F(ServicesTest, RepairItemsWaitOffScreenUntilAskedFor) {
    // The two prices are stored under different numbers. This floor reads the one under 1, so
    // repair1 costs 25 further down, while repair2, priced under 2 alone, comes out as 0.
    g_playStageStatic->repairPrice["repair1"][1] = 25;
    g_playStageStatic->repairPrice["repair2"][2] = 40;
    KZEntity* station = addStation("repair", 0, 0);
    const auto goodsBefore = d->goodsItems;
    stage->setupRepairItems(station);
    EXPECT_EQ(d->repairStation, station);
    ASSERT_EQ(d->repairItems.size(), 2u);
    // The repair pictures have "goods" in their names, yet the items must stay out of the goods
    // registry.
    EXPECT_EQ(d->goodsItems, goodsBefore);
    for (int n = 1; n <= 2; ++n) {
        COItem* item = d->repairItems[n - 1]->getComponent<COItem>();
        EXPECT_EQ(item->getName(), "repair" + std::to_string(n));
        EXPECT_EQ(item->getColor(), "noColor");
        // Waiting items stay children of the stage and are merely parked far above it.
        EXPECT_EQ(item->getY(), -1000);
        EXPECT_EQ(d->repairItems[n - 1]->getParent(), stageEntity);
    }
    EXPECT_EQ(stage->getGoodsPrice("repair1", "noColor"), 25);
    EXPECT_EQ(stage->getGoodsPrice("repair2", "noColor"), 0);
    // The result is an index into repairItems, and both name and colour must match: repair2 in red
    // gives -1.
    EXPECT_EQ(stage->findRepairItemIndex(wish("repair2", "noColor")), 1);
    EXPECT_EQ(stage->findRepairItemIndex(wish("repair2", "red")), -1);

    // Hit on its own picture, else on its repair icon.
    KZEntity* first = d->repairItems[0];
    COMouse* mouse = first->getComponent<COMouse>();
    ASSERT_NE(mouse, nullptr);
    // The point is relative to the item itself, which stands at y -1000: 3.7, 3.2 falls within its
    // 8 by 8 picture and 20, 20 does not.
    EXPECT_TRUE(mouse->hitTestDelegate(first, 3.7f, 3.2f));
    EXPECT_FALSE(mouse->hitTestDelegate(first, 20.0f, 20.0f));
    KZEntity* icon = first->appendNewChild("");
    icon->addComponent<CO2DNode>();
    icon->addComponent<CO2DAnim>()->setResourceName("iconRepair");
    first->setKeyToChild("iconRepair", icon);
    EXPECT_TRUE(mouse->hitTestDelegate(first, 20.0f, 20.0f));

    // Taken back: off-screen again, and the next repair customer may come.
    stage->eventRepairStationUsed.connect(this, &ServicesTest::countRepairUse);
    stage->onRepairStationItem(station, first);
    EXPECT_EQ(repairUses, 1);
    stage->removeRepairItem();
    // Started after the first removal, so the single log entry expected below belongs to the
    // second one.
    LogCapture log;
    stage->pickRepairRequest();
    // Either item may have been picked, so the test asks only that there is one, and after the
    // removal checks that both are parked again.
    ASSERT_NE(d->currentRepairItem, nullptr);
    stage->removeRepairItem();
    EXPECT_EQ(d->currentRepairItem, nullptr);
    EXPECT_EQ(log.count("remove repair item"), 1);
    for (KZEntity* item : d->repairItems) {
        EXPECT_EQ(item->getComponent<COItem>()->getY(), -1000);
    }
}

} // namespace
