/*
 * Collects a department's goods thumbnails by filtering the resource names under its floor folder
 * and splitting each into goods and colour.
 */
#include "minigames/MinigameThumbnails.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "scene/KZAnimDataMgr.h"

#include <vector>

void scanThumbnails(const std::string& department, ThumbnailMap& into, const char* who) {
    std::vector<std::string> names;
    KZAnimDataMgr::instance()->getResourceNames(
        names, formatString("/assets/floor/%s/", department.c_str()));
    for (const std::string& name : names) {
        if (name.find("goods") == std::string::npos || name.find("tmb") == std::string::npos ||
            name.find("_negative") != std::string::npos ||
            name.find("_detective") != std::string::npos) {
            continue;
        }
        std::vector<std::string> tokens;
        splitString(name, "_", tokens);
        if (tokens.size() < 5) {
            KZLOG_ERROR("%s: thumbnail %s names no colour and goods; left out", who, name.c_str());
            continue;
        }
        // For example, "x_goods_tmb_red_hat" is stored under "hat", then "red". A later name with
        // the same pair replaces the earlier one.
        into[tokens[4]][tokens[3]] = name;
    }
}
