// The floor upgrade screen between the world map and a department's day: the mall's floor with
// every station that can be upgraded, the staff places and the floor tiles. Pointing at one
// opens a balloon with the next step's price; the buy button (or a tile click) opens a confirm
// pad whose OK pays the mall's hearts, writes the step and saves. The exit starts the day.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>

struct COUpgradeStagePrivate;
struct UpgradeArea;
struct UpgradeItem;

class COUpgradeStage : public KZComponent {
    KZ_REFLECTED_OBJECT(COUpgradeStage)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COUpgradeStage";

    explicit COUpgradeStage(KZEntity* owner);
    ~COUpgradeStage() override;

    void setNextStage(const std::string& name);
    // Classifies the view's keyed children into items, zones and tiles.
    void setUp(KZEntity* view);
    // Shows a floor tile on the stage's background; 0 is the floor as built.
    void showBackground(int level);
    void onExit(KZEntity* button);
    void onTutorialFinished(KZEntity* tutorial);

    void onAreaMouseIn(KZEntity* zone);
    void onAreaMouseOut(KZEntity* zone);
    void onFloorAreaMouseIn(KZEntity* zone);
    void onButtonMouseIn(KZEntity* button);
    void onButtonMouseOut(KZEntity* button);
    void onTileMouseIn(KZEntity* tile);
    void onTileMouseOut(KZEntity* tile);
    void onTileClick(KZEntity* tile);
    void onTileCaptionClick(KZEntity* caption);
    void onUpdate(KZEntity* entity, float step);
    void openConfirmPad(KZEntity* button = nullptr);
    void onConfirmOk(KZEntity* button = nullptr);
    void closeConfirmPad(KZEntity* button = nullptr);
    // Shows the saved levels, staff, maximum marks, the recommendation and the chosen tile.
    void refresh();
    void hidePad();
    void flushHover();
    // Undoes the balloon and preview of the item pointed at before, and drops its pending hide.
    void leaveHovered();
    // Whether the item stands at the last of several levels: its maximum badge shows.
    bool isMaxed(const std::string& upgradeKey, const UpgradeItem& item) const;
    void markCurrentTile();

    COUpgradeStagePrivate* priv() const { return d.get(); }

    // The mall's recommended upgrade key; empty when it has none.
    static std::string recommendedKey(int mall);

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void construct();
    void addItem(KZEntity* entity, const UpgradeItem& item);
    void showBalloon(const UpgradeItem& item, const std::string& info);
    void showBuyButton(const UpgradeItem& item);
    // What buying the item's next step gives, as the balloon and the confirmation say it.
    static std::string infoOf(const UpgradeItem& item);
    // The tutorial draws over what opened after it (the price balloon, Buy, the confirmation):
    // a step's text and OK stay in sight while the player does what it asks.
    void keepTutorialOnTop();
    // The title names the floor whose day follows; without one it stays general.
    void showTitle();
    // The saved level of a station's kind; a missing staff level reads as 1.
    int savedLevel(const std::string& name, const std::string& kind) const;
    // The item entity a zone shows at its saved level; null when it has none.
    KZEntity* shownItem(const UpgradeArea& area) const;
    // A tutorial step that rings where a station's Buy stands opens that station's balloon and
    // Buy while no other is open, so the ring never marks an empty spot.
    void openRingedBuy();
    // Closes what openRingedBuy opened unless the player has pointed at something since.
    void closeRingedBuy();
    KZEntity* viewChild(const std::string& key) const;

    std::unique_ptr<COUpgradeStagePrivate> d;
};
