#include "base/ContentMalls.h"

#include "base/MRK3Save.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLDBTable.h"

std::string mapTypeIn(const PLDBTable& worlds, int mall) {
    const KZPropertySet* row = worlds.getRecord(std::to_string(mall));
    if (!row) {
        return std::string();
    }
    const std::string type = row->getString("world") + "_Map";
    // A stage without its type would be an empty screen the player cannot leave.
    return KZEntityTypeMgr::instance()->hasResource(type) ? type : std::string();
}

int lastMallIn(const PLDBTable& worlds, const PLDBTable& stages) {
    for (int mall = MRK3Save::kLastMall; mall > 1; --mall) {
        if (!mapTypeIn(worlds, mall).empty()) {
            return mall;
        }
        // A mall with departments but no map is damage, told by the map before it: it is still
        // one the game goes through, not past.
        for (int i = 0; i < stages.getRecordCount(); ++i) {
            KZPropertySet* stage = stages.getRecordAt(i);
            if (stage->has("mall") && stage->getInt("mall") == mall) {
                return mall;
            }
        }
    }
    return 1;
}
