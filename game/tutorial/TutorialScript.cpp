/*
 * Turns the text values of tutorial scripts, customer files and goal files into numbers, lists and
 * requests, and finds the files by name. The small parsers share the same number readers and
 * report a malformed item instead of failing the whole list. The picture functions build on the
 * path lookup: a day's candidate scripts are gathered, the first step that applies in each is
 * read, and the results merge into one list. Steps and requests are numbered from 1 in their
 * files, and reading stops at the first missing number.
 */
#include "tutorial/TutorialScript.h"

#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "play/COPlayStage.h"

#include <algorithm>
#include <cstdlib>

namespace tutorial {

const char* const kFolder = "/assets/entityTypes/tutorial/";

int readInt(const std::string& text) {
    int value = 0;
    return readPropertyInt(text, value) ? value : 0;
}

float readFloat(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // strtof leaves end at begin when it finds no number, so "abc" gives 0 while "1.5x" gives 1.5.
    return end == begin ? 0.0f : value;
}

std::vector<std::string> barList(const std::string& text) {
    std::vector<std::string> pieces;
    splitString(text, "|", pieces);
    return pieces;
}

bool position(const std::string& text, const std::string& key, float& x, float& y) {
    std::vector<std::string> pieces;
    // The dot separates the two values here, so they are whole numbers: "120.45" is x 120 and y
    // 45, not a fraction. On failure x and y keep what the caller had in them.
    if (splitString(text, ".", pieces) < 2) {
        KZLOG_ERROR("tutorial: %s needs x and y: \"%s\"", key.c_str(), text.c_str());
        return false;
    }
    x = static_cast<float>(readInt(pieces[0]));
    y = static_cast<float>(readInt(pieces[1]));
    return true;
}

std::vector<TutorialArrow> arrowList(const std::string& text, const std::string& key) {
    std::vector<TutorialArrow> arrows;
    std::vector<std::string> items;
    // "E.100.200_NW.30.40" gives arrow E at 100, 200 and arrow NW at 30, 40, in the order written.
    // A bad item is left out and the ones after it are still read.
    splitString(text, "_", items);
    for (const std::string& item : items) {
        std::vector<std::string> pieces;
        if (splitString(item, ".", pieces) < 3) {
            KZLOG_ERROR("tutorial: %s item needs a key, x and y: \"%s\"", key.c_str(),
                        item.c_str());
            continue;
        }
        TutorialArrow arrow;
        arrow.key = pieces[0];
        arrow.x = static_cast<float>(readInt(pieces[1]));
        arrow.y = static_cast<float>(readInt(pieces[2]));
        arrows.push_back(arrow);
    }
    return arrows;
}

std::vector<TutorialHeartDrop> heartList(const std::string& text, const std::string& key) {
    std::vector<TutorialHeartDrop> drops;
    std::vector<std::string> items;
    splitString(text, "_", items);
    for (const std::string& item : items) {
        std::vector<std::string> pieces;
        // Split at "-" rather than ".", which leaves the dot free for a fraction of hearts:
        // "2-1.5" is slot 2 with 1.5 hearts.
        if (splitString(item, "-", pieces) < 2) {
            KZLOG_ERROR("tutorial: %s item needs a slot and hearts: \"%s\"", key.c_str(),
                        item.c_str());
            continue;
        }
        TutorialHeartDrop drop;
        drop.slot = readInt(pieces[0]);
        drop.hearts = readFloat(pieces[1]);
        drops.push_back(drop);
    }
    return drops;
}

void arrowDirection(const std::string& key, int& dx, int& dy) {
    dx = 0;
    dy = 0;
    // Letters add up, so "NE" gives dx 1 and dy -1, and opposite letters cancel. Other characters
    // count for nothing.
    for (char c : key) {
        dx += c == 'E' ? 1 : c == 'W' ? -1 : 0;
        dy += c == 'S' ? 1 : c == 'N' ? -1 : 0;
    }
}

int itemKind(const std::string& word) {
    return word == "goods" ? 1 : word == "label" ? 7 : 0;
}

std::string scriptPath(const std::string& name) {
    return std::string(kFolder) + name + ".kzc";
}

bool loadWithStageFallback(const std::string& name, const std::string& stageName,
                           KZPropertySet& out) {
    out.clear();
    KZFileSystem* files = KZFileSystem::instance();
    std::string path = scriptPath(name);
    // The plain file wins even when a stage file exists too. For name "intro" and stage "toys",
    // intro.kzc is tried first and intro_toys.kzc only if that is missing.
    if (!files->exists(path)) {
        if (stageName.empty()) {
            return false;
        }
        path = scriptPath(name + "_" + stageName);
        if (!files->exists(path)) {
            return false;
        }
    }
    return out.load(path);
}

std::vector<std::string> firstStepPictures(const std::string& name) {
    KZPropertySet script;
    if (name.empty() || !KZFileSystem::instance()->exists(scriptPath(name)) ||
        !script.load(scriptPath(name))) {
        return {};
    }
    // The steps of the other mode are passed over, as the tutorial passes them.
    for (int n = 1; script.hasf("step.%d.type", n); ++n) {
        // In timed mode a script whose step 1 is untimedOnly gives the pictures of step 2. The
        // first step not passed over ends the search, even if it has no pictures.
        const std::string type = script.getStringf("step.%d.type", n);
        if ((type == "timedOnly" && MRK3Save::isUntimedMode()) ||
            (type == "untimedOnly" && MRK3Save::isTimedMode())) {
            continue;
        }
        std::vector<std::string> pictures;
        for (const char* word : {"block", "picName"}) {
            const std::string picture = script.getStringOr(formatString("step.%d.%s", n, word), "");
            if (!picture.empty()) {
                pictures.push_back(picture);
            }
        }
        // The balloon is made with every picture of its type, arrows and all.
        const std::string balloon = script.getStringOr(formatString("step.%d.size", n), "") +
                                    "TutorialBalloon";
        KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
        // The type name is the step's size put before "TutorialBalloon", or that word alone
        // without a size. Checked before acquiring, so a size with no such type just adds no
        // balloon pictures.
        if (types->hasResource(balloon)) {
            resourceNamesOfType(types->acquire(balloon, true), kShownPictures, pictures);
        }
        return pictures;
    }
    return {};
}

std::vector<std::string> dayTutorialPictures(const std::string& stage, int level) {
    // Names relative to the tutorial folder, without extension. A name may be added without
    // checking that its script exists, since firstStepPictures returns nothing for a missing one.
    std::vector<std::string> scripts;
    if (level != 0) {
        scripts.push_back(formatString("tutorial%d_%s", level, stage.c_str()));
    }
    // Whether the floor's assembly or add-on introduction is due depends on the goods its
    // stations hold, known only once the day is built: both are taken.
    scripts.push_back("assembly/" + stage);
    scripts.push_back("addOn/" + stage);
    const std::string folder = std::string(kFolder) + "station/";
    // The underscore belongs to the prefix so that stage "toy" does not also take the scripts of
    // stage "toys".
    const std::string prefix = stage + "_";
    std::vector<std::string> stationScripts;
    KZFileSystem::instance()->listRecursive(stationScripts, folder, "kzc");
    for (const std::string& path : stationScripts) {
        // For stage "toys", a path ending in "station/toys_oven.kzc" becomes "toys_oven", and the
        // save is asked about station "oven".
        const size_t slash = path.rfind('/');
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        name = name.substr(0, name.size() - 4); // ".kzc"
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            !MRK3Save::isStationIntroShown(name.substr(prefix.size()))) {
            scripts.push_back("station/" + name);
        }
    }
    std::vector<std::string> pictures;
    for (const std::string& script : scripts) {
        for (std::string& picture : firstStepPictures(script)) {
            // Scripts often share balloon pictures; each is kept once, at the place where it first
            // came up.
            if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) {
                pictures.push_back(std::move(picture));
            }
        }
    }
    return pictures;
}

std::vector<CustomerRequest> customerRequests(const KZPropertySet& file) {
    std::vector<CustomerRequest> requests;
    for (int m = 1; file.hasf("request.%d.nameKey", m); ++m) {
        CustomerRequest request;
        request.goodsName = file.getStringf("request.%d.nameKey", m);
        request.color = file.getStringf("request.%d.color", m);
        // Optional keys are tested first, so a missing one leaves the default of CustomerRequest.
        // An addition of "a|b" gives two pieces.
        if (file.hasf("request.%d.addition", m)) {
            request.pieces = barList(file.getStringf("request.%d.addition", m));
        }
        if (file.hasf("request.%d.saled", m)) {
            request.onSale = file.getBoolf("request.%d.saled", m);
        }
        if (file.hasf("request.%d.itemType", m)) {
            const std::string itemType = file.getStringf("request.%d.itemType", m);
            if (itemType == "negative") {
                request.negative = true;
            } else if (itemType == "repair") {
                request.kind = 5;
                request.repair = true;
            }
        }
        requests.push_back(request);
    }
    // Counting starts again at 1, apart from the fixed requests: typed ones are read only if
    // request.1.type is present.
    for (int k = 1; file.hasf("request.%d.type", k); ++k) {
        COPlayStage* stage = currentPlayStage();
        if (!stage) {
            KZLOG_ERROR("tutorial: a request of a type needs a play stage");
        }
        // Without a stage a default request takes the place of the drawn one, so the list still
        // has an entry for each typed request.
        CustomerRequest request =
            stage ? stage->pickRequestOfType(file.getStringf("request.%d.type", k))
                  : CustomerRequest();
        // Pieces named in the file replace those of the drawn request; without the key the drawn
        // ones stay.
        if (file.hasf("request.%d.addition", k)) {
            request.pieces = barList(file.getStringf("request.%d.addition", k));
        }
        requests.push_back(request);
    }
    return requests;
}

} // namespace tutorial
