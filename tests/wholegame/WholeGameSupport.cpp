#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "files/KZPropertySet.h"
#include "files/PLStringTable.h"
#include "items/COItemAddition.h"
#include "items/COItemStationWithShowPoint.h"
#include "scene/KZParticleMgr.h"
#include "ui/PLFontMgr.h"

#include "scene/CO2DRenderable.h"

#include <algorithm>
#include <cstdio>
#include <new>

void WholeGameTest::SetUp() {
    GeneratedAssetsTest::SetUp();
    log = std::make_unique<LogCapture>();
    dayWatch = root()->eventUpdate.connect(this, &WholeGameTest::watchDays);
}

void WholeGameTest::TearDown() {
    keptFrame.reset();
    keptCanvas.reset();
    if (dayWatch) {
        dayWatch->disconnect();
        dayWatch.reset();
    }
    std::printf("Days of the run, takings against goal / expert / master:\n");
    for (const std::string& day : dayEarnings) {
        std::printf("  %s\n", day.c_str());
    }
    log.reset();
    GeneratedAssetsTest::TearDown();
}

void WholeGameTest::watchDays(KZEntity*, float) {
    COPlayStage* stage =
        g_playStageEntity ? g_playStageEntity->getComponent<COPlayStage>() : nullptr;
    COPlayStagePrivate* d = stage ? stage->priv() : nullptr;
    if (!d || !d->summary || d->summary == ratedDay) {
        return;
    }
    ratedDay = d->summary;
    char line[200];
    std::snprintf(line, sizeof line, "%2zu %-15s mall %d play %2d: $%6d  (%d / %d / %d)%s",
                  dayEarnings.size() + 1, d->stageName.c_str(), MRK3Save::getMall(),
                  MRK3Save::getNumPlay(0), d->takings, d->goal, d->expert, d->master,
                  d->takings >= d->master ? "  master" : "");
    dayEarnings.push_back(line);
}

void WholeGameTest::checkScreen(const std::string& name, const std::vector<std::string>& types) {
    SCOPED_TRACE(name);
    for (const std::string& type : types) {
        EXPECT_NE(findType(root(), type), nullptr) << "no " << type << " in the tree";
    }
    const std::string& text = log->text();
    const std::string fresh = text.substr(std::min(logChecked, text.size()));
    EXPECT_EQ(unexpectedErrorLines(fresh), 0) << fresh;
    logChecked = text.size();
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d", ++shots);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("wholegame-" + std::string(prefix) + "-" + name + ".png",
                                         kLayoutWidth, kLayoutHeight, pixels));
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4 * 7) {
        const int key = (pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3;
        colours += !seen[key];
        seen[key] = true;
    }
    EXPECT_GT(colours, 50) << "nearly one flat colour";
    expectRetainedDrawingSame(name);
}

void WholeGameTest::expectRetainedDrawingSame(const std::string& name) {
    if (!keptFrame) {
        keptCanvas = os::createOffscreenCanvas(kLayoutWidth, kLayoutHeight);
        ASSERT_TRUE(keptCanvas);
        keptFrame = std::make_unique<os::RetainedFrame>(*keptCanvas);
    }
    std::vector<uint8_t> kept;
    for (const char* pass : {"changes", "unchanged"}) {
        keptFrame->begin();
        {
            PLGraphics graphics(*keptFrame);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        const bool drewNothing = keptFrame->finish().empty();
        ASSERT_TRUE(keptCanvas->readPixels(kept));
        ASSERT_EQ(kept.size(), pixels.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < kept.size(); i += 4) {
            if (kept[i] != pixels[i] || kept[i + 1] != pixels[i + 1] ||
                kept[i + 2] != pixels[i + 2]) {
                first = differing++ ? first : i / 4;
            }
        }
        EXPECT_EQ(differing, 0u) << name << ", " << pass << ": first at " << first % kLayoutWidth
                                 << "," << first / kLayoutWidth;
        if (std::string(pass) == "unchanged") {
            EXPECT_TRUE(drewNothing) << name << ": the same tree drawn again drew something";
        }
    }
}

void WholeGameTest::drawWithoutClouds(KZEntity* map) {
    KZEntity* clouds = map ? map->getByKey("clouds") : nullptr;
    auto show = [clouds](bool shown) {
        for (int c = 0; clouds && c < clouds->getNumChildren(); ++c) {
            if (auto* cloud = clouds->getChildAt(c)->getComponent<CO2DRenderable>()) {
                cloud->setVisible(shown);
            }
        }
    };
    show(false);
    drawTree(1);
    show(true);
}

KZEntity* WholeGameTest::findType(KZEntity* from, const std::string& type) {
    if (!from) {
        return nullptr;
    }
    for (int i = 0; i < from->getNumChildren(); ++i) {
        KZEntity* child = from->getChildAt(i);
        if (child->entityTypeName() == type) {
            return child;
        }
        if (KZEntity* below = findType(child, type)) {
            return below;
        }
    }
    return nullptr;
}

KZEntity* WholeGameTest::screenWith(const std::string& component) {
    for (int i = root()->getNumChildren() - 1; i >= 0; --i) {
        if (root()->getChildAt(i)->getCO(component)) {
            return root()->getChildAt(i);
        }
    }
    return nullptr;
}

KZEntity* WholeGameTest::waitForScreen(const std::string& type, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
        if (KZEntity* found = screenOfType(type)) {
            return found;
        }
        frame(1.0 / 60.0);
    }
    return screenOfType(type);
}

void WholeGameTest::pressKey(uint32_t code) {
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, code);
    frame(1.0 / 60.0);
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, code);
    frame(1.0 / 60.0);
}

COPlayStagePrivate* WholeGameTest::shop(KZEntity* stage) {
    COPlayStage* play = stage ? stage->getComponent<COPlayStage>() : nullptr;
    return play ? play->priv() : nullptr;
}

bool WholeGameTest::pointOn(KZEntity* item, int& x, int& y) {
    CO2DNode* node = item ? item->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        return false;
    }
    COItemGoods* component = item->getComponent<COItemGoods>();
    if (!component) {
        const KZ2DVec centre = centreOf(item);
        x = static_cast<int>(centre.x);
        y = static_cast<int>(centre.y);
        return true;
    }
    for (int ly = 0; ly < static_cast<int>(node->getHeight()); ly += 2) {
        for (int lx = 0; lx < static_cast<int>(node->getWidth()); lx += 2) {
            if (component->hitTest(item, lx, ly)) {
                const KZ2DVec screen = node->localToScreen(KZ2DVec(lx + 1.0f, ly + 1.0f));
                x = static_cast<int>(screen.x);
                y = static_cast<int>(screen.y);
                return true;
            }
        }
    }
    return false;
}

void WholeGameTest::clickItem(KZEntity* item) {
    int x = 0, y = 0;
    ASSERT_TRUE(pointOn(item, x, y)) << "no point of the item's picture";
    click(x, y);
}

KZEntity* WholeGameTest::goodsOnFloor(COPlayStagePrivate* d, const CustomerRequest& request) {
    const auto byName = d->goodsItems.find(request.goodsName);
    if (byName == d->goodsItems.end()) {
        return nullptr;
    }
    const auto byColour = byName->second.find(request.color);
    if (byColour == byName->second.end()) {
        return nullptr;
    }
    for (KZEntity* goods : byColour->second) {
        COItemGoods* component = goods->getComponent<COItemGoods>();
        if (component && component->getState() == GOODS_ON_FLOOR) {
            return goods;
        }
    }
    return nullptr;
}

KZEntity* WholeGameTest::spoolFor(COPlayStagePrivate* d, const CustomerRequest& request) {
    const std::string ribbon = "ribbon_";
    if (request.pieces.size() != 1 || request.pieces[0].rfind(ribbon, 0) != 0) {
        return nullptr;
    }
    COItemStationWithShowPoint* group = stationOf(stationNamed(d, "ribbon"));
    if (!group || !group->priv()->groupSlots) {
        return nullptr;
    }
    const auto spool = group->priv()->groupSlots->find(request.pieces[0].substr(ribbon.size()));
    return spool != group->priv()->groupSlots->end() ? spool->second : nullptr;
}

bool WholeGameTest::tieRibbon(COPlayStagePrivate* d, KZEntity* goods, KZEntity* spool,
                              const std::string& ribbon) {
    clickOn(spool);
    run(0.3);
    if (!d->carriedItems.empty()) {
        return false;
    }
    for (int i = 0; i < 40; ++i) {
        run(0.25);
        COItemAddition* added = goods->getComponent<COItemAddition>();
        CO2DRenderable* look = goods->getComponent<CO2DRenderable>();
        if (added && look && look->getOpacity() >= 1.0f &&
            added->getAdditions() == std::vector<std::string>{ribbon}) {
            clickItem(goods);
            run(0.1);
            return d->carriedItems.size() == 1;
        }
    }
    return false;
}

KZEntity* WholeGameTest::plainCustomer(COPlayStagePrivate* d) {
    for (const auto& slot : d->customerBalloons) {
        COCustomerBalloon* balloon =
            slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
        if (!balloon || !balloon->priv()->customerEntity || balloon->priv()->state != 0) {
            continue;
        }
        const auto& requests = balloon->priv()->requests;
        if (!requests.empty() &&
            std::all_of(requests.begin(), requests.end(), [&](const CustomerRequest& r) {
                // Goods asked with a ribbon are tied at its spool on the way.
                return r.fulfilled ||
                       (r.kind == ITEM_GOODS && !r.onSale &&
                        (r.pieces.empty() || spoolFor(d, r) != nullptr) &&
                        goodsOnFloor(d, r) != nullptr);
            })) {
            return slot.second;
        }
    }
    return nullptr;
}

bool WholeGameTest::serve(COPlayStagePrivate* d, KZEntity* balloonEntity) {
    COCustomerBalloonPrivate* b = balloonEntity->getComponent<COCustomerBalloon>()->priv();
    for (size_t i = 0; i < b->requests.size(); ++i) {
        if (b->requests[i].fulfilled) {
            continue;
        }
        // A copy: a customer who leaves while the goods are fetched takes her requests.
        const CustomerRequest request = b->requests[i];
        KZEntity* goods = goodsOnFloor(d, request);
        if (!goods) {
            return false;
        }
        clickItem(goods);
        run(0.1);
        if (d->carriedItems.size() != 1) {
            return false;
        }
        if (!request.pieces.empty()) {
            KZEntity* spool = spoolFor(d, request);
            if (!spool || !tieRibbon(d, goods, spool, request.pieces[0])) {
                return false;
            }
        }
        if (b->state != 0 || i >= b->requests.size()) {
            return false;
        }
        clickOn(balloonEntity);
        run(0.45);
    }
    return std::all_of(b->requests.begin(), b->requests.end(),
                       [](const CustomerRequest& r) { return r.fulfilled; });
}

// ---- second run

std::map<std::string, std::string> WholeGameTest::playerKeys() {
    std::map<std::string, std::string> keys;
    if (KZPropertySet* user = PLProfileSystem::instance()->getUserSet()) {
        for (const std::string& key : user->getKeyOrder()) {
            keys[key] = user->getString(key);
        }
    }
    return keys;
}

bool WholeGameTest::untilTheGameEnds(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
        bool running = true;
        frame(1.0 / 60.0, &running);
        if (!running) {
            return true;
        }
    }
    return false;
}

void WholeGameTest::startTheProgramAgain() {
    // The end of the main loop: the game shuts down.
    game.shutDown();
    started = false;
    // What the process held goes with it; the music first, as it holds sounds.
    KZMusic::destroy();
    PLProfileSystem::destroy();
    KZEntityTypeMgr::destroy();
    KZSoundMgr::destroy();
    KZAnimDataMgr::destroy();
    PLFontMgr::destroy();
    KZParticleMgr::destroy();
    PLStringTable::destroy();
    GameDataTables::destroy();
    PLInputSystem::destroy();
    PLFileSystem::destroy();
    KZFileSystem::destroy();
    COMainMenuRunChecks::profileCheckDone = false;
    COMainMenuRunChecks::soundCheckDone = false;
    window = os::TestWindowState{};

    // A new Game where the first stood: the fixture's frames drive that member.
    game.~Game();
    new (&game) Game();
    KZGameApp::setApplication(&game);
    game.setClock([this] { return now; });
    // The file system moves to the executable's folder when made; the test's folder holds the
    // assets.
    KZFileSystem::instance();
    PLFileSystem::instance();
    ASSERT_EQ(chdir(work.c_str()), 0);
    start();
}
