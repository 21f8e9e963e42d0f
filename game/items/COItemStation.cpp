#include "items/COItemStation.h"

void COItemStation::registerClass() {
    declareComponentClass<COItemStation, KZComponent>("COItemStation");
}

COItemStation::COItemStation(KZEntity* owner) : KZComponent(owner), d(new COItemStationPrivate()) {}

COItemStation::~COItemStation() = default;

void COItemStation::setup(const std::vector<std::string>&) {}
void COItemStation::onBinClick(KZEntity*) {}
void COItemStation::onBinHoverIn(KZEntity*) {}
void COItemStation::onBinHoverOut(KZEntity*) {}
void COItemStation::onBinAnimationFinished(KZEntity*) {}
void COItemStation::onBoxStationClick(KZEntity*) {}
void COItemStation::onBoxStationHoverIn(KZEntity*) {}
void COItemStation::onBoxStationHoverOut(KZEntity*) {}
void COItemStation::onBoxRightClick(KZEntity*) {}
void COItemStation::onBoxHoverIn(KZEntity*) {}
void COItemStation::onBoxHoverOut(KZEntity*) {}
void COItemStation::onBoxClick(KZEntity*) {}
void COItemStation::onBoxDragBegin(KZEntity*) {}
void COItemStation::onBoxDrop(KZEntity*, KZEntity*) {}
void COItemStation::updateMagicalBox() {}
void COItemStation::setMagicalBoxDraggable(bool) {}
void COItemStation::disableMagicalBox() {}
void COItemStation::setBoxItem(KZEntity* item) { d->boxItem = item; }
std::string COItemStation::binPicture(const char*) const { return std::string(); }
void COItemStation::showBinPicture(const char*) {}
