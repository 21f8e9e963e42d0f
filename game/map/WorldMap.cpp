#include "map/WorldMap.h"

#include "app/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLDBTable.h"
#include "platform/KZMusic.h"

namespace {
bool (*worldMapEntry)() = nullptr;
} // namespace

void setWorldMapEntry(bool (*entry)()) {
    worldMapEntry = entry;
}

bool enterWorldMap() {
    if (worldMapEntry) {
        return worldMapEntry();
    }
    // Read afresh: the table is small and the map is entered seldom.
    PLDBTable worlds;
    worlds.load("/assets/floor/world.xml");
    const std::string mall = formatString("%d", MRK3Save::getMall());
    const int index = worlds.getRecordIndex(mall);
    KZPropertySet* row = index >= 0 ? worlds.getRecordAt(index) : nullptr;
    if (!row) {
        KZLOG_ERROR("enterWorldMap: no world map for mall %s: the world table has no row for it",
                    mall.c_str());
        return false;
    }
    // Without the department table no map can show a department: a damaged install.
    PLDBTable stages;
    if (!stages.load("/assets/floor/stageDB.xml") || stages.getRecordCount() == 0) {
        KZLOG_ERROR("enterWorldMap: no world map for mall %s: /assets/floor/stageDB.xml cannot "
                    "be read",
                    mall.c_str());
        return false;
    }
    const std::string type = row->getString("world") + "_Map";
    // A stage without its type would be an empty screen the player cannot leave.
    if (!KZEntityTypeMgr::instance()->hasResource(type)) {
        KZLOG_ERROR("enterWorldMap: no world map for mall %s: no entity type \"%s\"", mall.c_str(),
                    type.c_str());
        return false;
    }
    KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    KZMusic::instance()->pushTrack("bgm_5_1", 2.0f, true);
    return true;
}
