#include "frontend/COCinematic.h"

#include "base/COPadKeys.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "frontend/COCredit.h"
#include "map/WorldMap.h"
#include "platform/KZMusic.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZCOInputSystem.h"
#include "scene/KZParticleMgr.h"
#include "ui/CO2DButton.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdio>
#include <exception>

struct COCinematicPrivate {
    std::string folder;
    int sceneNumber = 0;
    KZEntity* sceneRoot = nullptr;
    std::map<std::string, KZEntity*> entitiesByName;
    std::map<KZEntity*, KZAnimationPtr> animationsByEntity;
    KZEntity* timingEntity = nullptr;
    std::vector<std::pair<float, float>> waits;
    int nextWait = -1;
    std::string cinematicName;
    KZEntity* skipButton = nullptr;
    bool paused = false;
    bool started = false;
    bool finished = false;
    bool aheadChecked = false;
    bool dayAhead = false; // the first day's pictures, fonts and music are being readied
    KZEventConnectionRef sceneEnd;
};

namespace {

const char kCinematicsFolder[] = "/assets/Cinematics/";
const char kOpeningCinematic[] = "cinematicMainMenu";
const char kSkipKey[] = "skip";
const char kFirstDay[] = "Rio_Fruit";
const char kTutorialPictures[] = "/assets/tutorial/";

// Data files may hold anything: every read below falls back to its default on a wrong type
// instead of letting JsonCpp throw.
const Json::Value& member(const Json::Value& object, const char* name) {
    static const Json::Value none;
    return object.isObject() && object.isMember(name) ? object[name] : none;
}

float number(const Json::Value& value, float fallback) {
    return value.isNumeric() ? value.asFloat() : fallback;
}

std::string text(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

const Json::Value& element(const Json::Value& array, Json::ArrayIndex index) {
    static const Json::Value none;
    return array.isArray() && index < array.size() ? array[index] : none;
}

Json::ArrayIndex count(const Json::Value& array) {
    return array.isArray() ? array.size() : 0;
}

// A file that does not parse contributes nothing.
Json::Value readDocument(const std::string& path, bool mustExist) {
    Json::Value document;
    if (!mustExist && !KZFileSystem::instance()->exists(path)) {
        return document;
    }
    const std::string source = KZFileSystem::instance()->readFileText(path);
    bool parsed = false;
    try {
        parsed = Json::Reader().parse(source, document);
    } catch (const std::exception&) {
        // The reader throws on nesting past its stack limit.
    }
    if (!parsed) {
        KZLOG_ERROR("COCinematic: cannot parse %s", path.c_str());
        return Json::Value();
    }
    return document;
}

} // namespace

// The first of a file's damaged values, logged once with the count of the others, so that
// a file of thousands of bad keys makes one line.
class CinematicDamageReport {
public:
    explicit CinematicDamageReport(std::string path) : m_path(std::move(path)) {}
    ~CinematicDamageReport() {
        if (m_count == 1) {
            KZLOG_ERROR("COCinematic: %s: %s", m_path.c_str(), m_first.c_str());
        } else if (m_count > 1) {
            KZLOG_ERROR("COCinematic: %s: %s (and %d more damaged values)", m_path.c_str(),
                        m_first.c_str(), m_count - 1);
        }
    }
    CinematicDamageReport(const CinematicDamageReport&) = delete;
    CinematicDamageReport& operator=(const CinematicDamageReport&) = delete;

    void add(const std::string& what) {
        if (m_count++ == 0) {
            m_first = what;
        }
    }

private:
    std::string m_path;
    std::string m_first;
    int m_count = 0;
};

namespace {

// Bounds of what a cinematic can mean: a scene of at most ten minutes, a few thousand keys
// per file, a sprite at most four times its size (SDL's software renderer makes a surface of
// the drawn size) and offsets far beyond the layout but within what the renderer converts.
constexpr float kMaxSeconds = 600.0f;
constexpr int kMaxKeyFrames = 4096;
constexpr float kMaxScale = 4.0f;
constexpr float kMaxOffset = 100000.0f;

std::string shown(const Json::Value& value) {
    if (value.isNull()) {
        return "nothing";
    }
    std::string text = Json::FastWriter().write(value);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

// A number within low..high; anything else is reported and replaced by the nearest bound
// (fallback when it is no number at all).
float boundedNumber(const Json::Value& value, float low, float high, float fallback,
                    const std::string& what, CinematicDamageReport& report) {
    if (!value.isNumeric()) {
        report.add(formatString("%s is %s, not a number; using %g", what.c_str(),
                                shown(value).c_str(), double(fallback)));
        return fallback;
    }
    const double number = value.asDouble();
    if (number >= low && number <= high) {
        return static_cast<float>(number);
    }
    const float safe = number < low ? low : high;
    report.add(formatString("%s %s is outside %g..%g; using %g", what.c_str(), shown(value).c_str(),
                            double(low), double(high), double(safe)));
    return safe;
}

// Optional members of a scene node keep their default when absent; one of another type is
// reported too.
float boundedMember(const Json::Value& node, const char* name, float low, float high,
                    float fallback, const std::string& nodeName, CinematicDamageReport& report) {
    const Json::Value& value = member(node, name);
    if (value.isNull()) {
        return fallback;
    }
    return boundedNumber(value, low, high, fallback,
                         formatString("node \"%s\" %s", nodeName.c_str(), name), report);
}

// A member of the kind asked for; one of another kind is reported and counts as absent.
const Json::Value& typedMember(const Json::Value& object, const char* name, bool isList,
                               const std::string& where, CinematicDamageReport& report) {
    static const Json::Value none;
    const Json::Value& value = member(object, name);
    if (value.isNull() || (isList ? value.isArray() : value.isString())) {
        return value;
    }
    report.add(formatString("%s%s is %s, not %s; left out", where.c_str(), name,
                            shown(value).c_str(), isList ? "a list" : "a text"));
    return none;
}

bool beginsWith(const std::string& textValue, const char* prefix) {
    return textValue.rfind(prefix, 0) == 0;
}

std::string scenePath(const std::string& folder, const char* format, int number) {
    char name[64];
    std::snprintf(name, sizeof(name), format, number);
    return folder + name;
}

} // namespace

CinematicChannelTarget parseCinematicChannel(const std::string& name) {
    static const std::string prefix = "@kz.KZEntity:";
    std::string rest = name;
    for (size_t at = rest.find(prefix); at != std::string::npos; at = rest.find(prefix, at)) {
        rest.erase(at, prefix.size());
    }
    CinematicChannelTarget target;
    if (rest.find(':') == std::string::npos) {
        target.sceneRoot = true;
        target.found = true;
        target.property = rest;
        return target;
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find(':', start), rest.size());
        if (end > start) {
            pieces.push_back(rest.substr(start, end - start));
        }
        start = end + 1;
    }
    if (pieces.empty()) {
        return target;
    }
    target.property = pieces.back();
    if (pieces.size() >= 2) {
        target.found = true;
        target.node = pieces[pieces.size() - 2].substr(1);
    }
    return target;
}

CinematicPropertyMapping mapCinematicProperty(const std::string& property) {
    CinematicPropertyMapping mapping;
    if (property == "scaleY") {
        mapping.skip = true;
        return mapping;
    }
    struct Row {
        const char* property;
        const char* path;
        bool node;
        float sign;
        float low, high;
    };
    static const Row rows[] = {{"x", "pos.x", true, 1.0f, -kMaxOffset, kMaxOffset},
                               {"y", "pos.y", true, 1.0f, -kMaxOffset, kMaxOffset},
                               {"rotation", "rotation", true, -1.0f, -kMaxOffset, kMaxOffset},
                               {"scaleX", "scaling", true, 1.0f, -kMaxScale, kMaxScale},
                               {"alpha", "opacity", false, 1.0f, 0.0f, 1.0f}};
    for (const Row& row : rows) {
        if (property == row.property) {
            mapping.usable = true;
            mapping.classId = row.node ? CO2DNode::classId() : CO2DRenderable::classId();
            mapping.path = row.path;
            mapping.sign = row.sign;
            mapping.low = row.low;
            mapping.high = row.high;
        }
    }
    return mapping;
}

void COCinematic::registerClass() {
    declareComponentClass<COCinematic, KZComponent>("COCinematic");
}

COCinematic::COCinematic(KZEntity* owner) : KZComponent(owner), d(new COCinematicPrivate) {
    owner->eventUpdate.connect(this, &COCinematic::onUpdate);
    KZCOInputSystem::instance()->eventLeftMouseUp.connect(this, &COCinematic::onMouseUp);
    d->skipButton = owner->addNewChild(100, "cinematicSkipButton");
    if (CO2DButton* button = d->skipButton->getComponent<CO2DButton>()) {
        button->eventClick.connect(this, &COCinematic::onSkip);
    }
    if (CO2DRenderable* renderable = d->skipButton->getComponent<CO2DRenderable>()) {
        renderable->setVisible(false);
    }
}

COCinematic::~COCinematic() {
    // Readied for a day that a cinematic taken away unfinished never opened.
    if (d->dayAhead && !d->finished) {
        PLImage::forgetDecodedAhead();
        if (KZMusic* music = KZMusic::existingInstance()) {
            music->dropPrepared();
        }
        COPlayStage::releaseFurnitureFonts();
    }
}

void COCinematic::play(const std::string& name) {
    d->cinematicName = name;
    d->folder = kCinematicsFolder + name;
    if (PLWindow::instance()->getGameWidth() == 1024) {
        if (CO2DNode* node = d->skipButton->getComponent<CO2DNode>()) {
            // 150 columns into what the narrow area shows: the root moves the 1280-wide layout
            // left by the 128 columns it hides on each side.
            node->setPosX(150 + (1280 - 1024) / 2);
        }
    }
    if (name != kOpeningCinematic) {
        if (CO2DRenderable* renderable = d->skipButton->getComponent<CO2DRenderable>()) {
            renderable->setVisible(true);
        }
        // Escape is the button's, answered through its click; the opening has no Skip and
        // leaves Escape alone.
        owner()->setKeyToChild(kSkipKey, d->skipButton);
        COPadKeys::answer(owner(), "", kSkipKey);
    }
}

int COCinematic::sceneNumber() const {
    return d->sceneNumber;
}
KZEntity* COCinematic::sceneRoot() const {
    return d->sceneRoot;
}
KZEntity* COCinematic::timingEntity() const {
    return d->timingEntity;
}
KZEntity* COCinematic::skipButton() const {
    return d->skipButton;
}
KZEntity* COCinematic::entityByName(const std::string& name) const {
    auto found = d->entitiesByName.find(name);
    return found == d->entitiesByName.end() ? nullptr : found->second;
}
const std::vector<std::pair<float, float>>& COCinematic::waits() const {
    return d->waits;
}
int COCinematic::nextWait() const {
    return d->nextWait;
}
bool COCinematic::isPaused() const {
    return d->paused;
}
bool COCinematic::isFinished() const {
    return d->finished;
}

float COCinematic::timingElapsed() const {
    COAnimate* animate = d->timingEntity ? d->timingEntity->getComponent<COAnimate>() : nullptr;
    return animate ? animate->elapsed() : 0.0f;
}

void COCinematic::advanceWait() {
    // With no wait left the index stays at -1 rather than wrapping to the first wait.
    if (d->nextWait < 0) {
        return;
    }
    ++d->nextWait;
    if (d->nextWait >= static_cast<int>(d->waits.size())) {
        d->nextWait = -1;
    }
}

void COCinematic::onUpdate(KZEntity*, float) {
    if (d->finished) {
        return;
    }
    if (!d->started) {
        d->started = true;
        nextScene();
        return;
    }
    if (!d->aheadChecked) {
        d->aheadChecked = true;
        readyFirstDayAhead();
    }
    if (d->nextWait == -1 || d->paused || !d->timingEntity) {
        return;
    }
    if (timingElapsed() > d->waits[d->nextWait].second) {
        pauseScene();
        advanceWait();
    }
}

// A player may skip at any moment: what the first day loads as it opens is read while the scenes
// play, its pictures decoded on other cores. Not on the first scene's frame, which it would slow.
void COCinematic::readyFirstDayAhead() {
    // A new game always has its player; without one there is no progress to read.
    if (d->cinematicName == kOpeningCinematic ||
        PLProfileSystem::instance()->getCurrentUser().empty() || MRK3Save::getReachedMall() != 1) {
        return;
    }
    d->dayAhead = true;
    std::vector<std::string> pictures = COPlayStage::picturesOf(kFirstDay);
    // The day opens with its tutorial, whose script picks its pictures from the tutorial's own.
    KZFileSystem::instance()->listRecursive(pictures, kTutorialPictures, "png");
    for (std::string& path : pictureFilesOfTypes({"tutorial", "tutorialSkip"})) {
        if (std::find(pictures.begin(), pictures.end(), path) == pictures.end()) {
            pictures.push_back(std::move(path));
        }
    }
    PLImage::decodeAhead(pictures);
    KZMusic::instance()->prepareTrack(COPlayStage::musicOfDay());
    COPlayStage::holdFurnitureFonts();
    // Its scan of the asset tree would otherwise fall on the day's first frame.
    KZParticleMgr::instance();
}

void COCinematic::onMouseUp(KZEntity*, int, int) {
    // Before the first scene is loaded a click has nothing to act on.
    if (d->finished || !d->started) {
        return;
    }
    if (d->paused) {
        resumeScene();
        return;
    }
    if (d->timingEntity) {
        const float t = timingElapsed();
        for (const auto& [start, end] : d->waits) {
            if (t < start) {
                seek(start);
                return;
            }
            if (t < end) {
                seek(end + 0.01f);
                advanceWait();
                return;
            }
        }
    }
    // Past the last wait, or a scene that never ends by itself: on to the next scene.
    nextScene();
}

void COCinematic::onSkip(KZEntity*) {
    onFinished();
}

void COCinematic::onSceneFinished(KZEntity*) {
    if (!d->finished) {
        nextScene();
    }
}

void COCinematic::nextScene() {
    // Held until this returns: finishing takes the entity out of the tree.
    const KZEntityPtr self = owner()->selfRef();
    ++d->sceneNumber;
    if (!loadScene()) {
        onFinished();
    }
}

bool COCinematic::loadScene() {
    if (d->sceneEnd) {
        d->sceneEnd->disconnect();
        d->sceneEnd.reset();
    }
    if (d->sceneRoot) {
        d->sceneRoot->removeFromParent();
        d->sceneRoot = nullptr;
    }
    d->entitiesByName.clear();
    d->animationsByEntity.clear();
    d->timingEntity = nullptr;
    d->paused = false;

    const std::string scene = scenePath(d->folder, "/scene_%d.kzfe", d->sceneNumber);
    if (!KZFileSystem::instance()->exists(scene)) {
        // Past the first scene a missing one is the end; without the first there is nothing.
        if (d->sceneNumber == 1) {
            KZLOG_ERROR("COCinematic: %s is missing; the cinematic ends", scene.c_str());
        }
        return false;
    }
    const Json::Value document = readDocument(scene, true);
    d->sceneRoot = owner()->addNewChild(10, "");
    {
        CinematicDamageReport report(scene);
        // A file that does not parse was told as such; one that parses to another type is told
        // here.
        if (!document.isNull() && !document.isObject()) {
            report.add("the scene is no JSON object; it shows nothing");
        }
        buildSceneNode(d->sceneRoot, document, report);
    }
    if (CO2DNode* node = d->sceneRoot->getComponent<CO2DNode>()) {
        node->setPos(0, 0);
    }
    const std::string animation = scenePath(d->folder, "/anim_%d.kzfa", d->sceneNumber);
    {
        CinematicDamageReport report(animation);
        const Json::Value moves = readDocument(animation, false);
        // A scene that shows nothing has nothing to move: its own line is enough.
        if (!KZFileSystem::instance()->exists(animation)) {
            if (document.isObject()) {
                report.add("the file is missing; the scene does not move");
            }
        } else if (!moves.isNull() && !moves.isObject()) {
            report.add("the animation is no JSON object; the scene does not move");
        } else if (moves.isMember("channels") && !moves["channels"].isArray()) {
            report.add("channels is no list; the scene does not move");
        }
        loadAnimation(moves, report);
    }
    startScene();
    d->waits.clear();
    d->nextWait = -1;
    const std::string sequence = scenePath(d->folder, "/seq_%d.kzfq", d->sceneNumber);
    CinematicDamageReport report(sequence);
    loadSequence(readDocument(sequence, false), report);
    return true;
}

void COCinematic::buildSceneNode(KZEntity* entity, const Json::Value& node,
                                 CinematicDamageReport& report) {
    const std::string name = text(typedMember(node, "name", false, "a node's ", report));
    if (beginsWith(name, "txt")) {
        entity->appendNewChild(name);
        return;
    }
    auto offset = [&](const char* key) {
        return boundedMember(node, key, -kMaxOffset, kMaxOffset, 0, name, report);
    };
    CO2DNode* transform = entity->addComponent<CO2DNode>();
    transform->setPos(offset("x"), offset("y"));
    transform->setRefPos(KZ2DVec(offset("refX"), offset("refY")));
    transform->setRotation(-offset("rotation"));
    if (name != "sceneRoot") {
        transform->setScaling(
            boundedMember(node, "scaleX", -kMaxScale, kMaxScale, 1, name, report));
    }
    d->entitiesByName[name] = entity;
    KZEntitySystem::instance()->setEntityName(entity->id(), name, true);
    entity->addComponent<COAnimate>();

    const std::string where = formatString("node \"%s\" ", name.c_str());
    const Json::Value& components = typedMember(node, "components", true, where, report);
    for (Json::ArrayIndex i = 0; i < count(components); ++i) {
        const Json::Value& component = element(components, i);
        if (text(typedMember(component, "class", false, where, report)) == "kz.co.COImage") {
            entity->addComponent<CO2DAnim>()->setResourceName(
                text(typedMember(component, "resourceName", false, where, report)));
        }
    }
    const Json::Value& children = typedMember(node, "children", true, where, report);
    for (Json::ArrayIndex i = 0; i < count(children); ++i) {
        buildSceneNode(entity->appendNewChild(""), element(children, i), report);
    }
}

void COCinematic::loadAnimation(const Json::Value& document, CinematicDamageReport& report) {
    float latest = 0.0f;
    int keysRead = 0;
    const Json::Value& channels = member(document, "channels");
    for (Json::ArrayIndex c = 0; c < count(channels); ++c) {
        const Json::Value& channel = element(channels, c);
        const std::string inChannel = formatString("channel %u ", unsigned(c));
        const CinematicChannelTarget target =
            parseCinematicChannel(text(typedMember(channel, "name", false, inChannel, report)));
        KZEntity* entity = target.sceneRoot ? d->sceneRoot : entityByName(target.node);
        if (!entity || !target.found) {
            KZLOG_DEBUG("couldn't find entity %s", target.node.c_str());
            continue;
        }
        const CinematicPropertyMapping mapping = mapCinematicProperty(target.property);
        if (mapping.skip) {
            continue;
        }
        KZAnimationPtr& animation = d->animationsByEntity[entity];
        if (!animation) {
            animation = new KZAnimation();
        }
        const Json::Value& keys = typedMember(channel, "keyFrames", true, inChannel, report);
        for (Json::ArrayIndex k = 0; k < count(keys); ++k) {
            if (keysRead++ == kMaxKeyFrames) {
                report.add(
                    formatString("more than %d key frames; the rest are left out", kMaxKeyFrames));
            }
            if (keysRead > kMaxKeyFrames) {
                break;
            }
            const std::string where = formatString("channel %u key %u", unsigned(c), unsigned(k));
            const float time = boundedNumber(element(element(keys, k), 0), 0.0f, kMaxSeconds, 0.0f,
                                             where + " time", report);
            const Json::Value& given = element(element(keys, k), 1);
            const float value = mapping.usable ? boundedNumber(given, mapping.low, mapping.high,
                                                               0.0f, where + " value", report)
                                               : number(given, 0);
            if (time > latest) {
                latest = time;
                d->timingEntity = entity;
            }
            if (mapping.usable) {
                KZAnimation::addKey(mapping.classId, mapping.path, animation.get(), time,
                                    mapping.sign * value, 0);
            }
        }
    }
}

void COCinematic::loadSequence(const Json::Value& document, CinematicDamageReport& report) {
    const Json::Value& events = typedMember(document, "events", true, "", report);
    auto time = [&](Json::ArrayIndex i) {
        const Json::Value& value = element(element(events, i), 0);
        // An unpaired last event makes an interval that ends at 0.
        if (i >= count(events)) {
            return 0.0f;
        }
        return boundedNumber(value, 0.0f, kMaxSeconds, 0.0f,
                             formatString("event %u time", unsigned(i)), report);
    };
    // Two events make one wait, so twice the key limit of events at most.
    const Json::ArrayIndex limit = std::min<Json::ArrayIndex>(count(events), 2 * kMaxKeyFrames);
    if (limit < count(events)) {
        report.add(formatString("more than %d events; the rest are left out", 2 * kMaxKeyFrames));
    }
    for (Json::ArrayIndex i = 0; i < limit; i += 2) {
        d->waits.emplace_back(time(i), time(i + 1));
    }
    if (!d->waits.empty()) {
        d->nextWait = 0;
    }
}

void COCinematic::startScene() {
    for (auto& [entity, animation] : d->animationsByEntity) {
        COAnimate* animate = entity->getComponent<COAnimate>();
        if (!animate) {
            continue;
        }
        animate->play(animation);
        if (entity == d->timingEntity) {
            d->sceneEnd = animate->eventFinished.connect(this, &COCinematic::onSceneFinished);
        }
    }
}

void COCinematic::pauseScene() {
    d->paused = true;
    for (auto& item : d->animationsByEntity) {
        if (COAnimate* animate = item.first->getComponent<COAnimate>()) {
            animate->setPaused(true);
        }
    }
}

void COCinematic::resumeScene() {
    d->paused = false;
    for (auto& item : d->animationsByEntity) {
        if (COAnimate* animate = item.first->getComponent<COAnimate>()) {
            animate->setPaused(false);
        }
    }
}

void COCinematic::seek(float time) {
    for (auto& [entity, animation] : d->animationsByEntity) {
        if (COAnimate* animate = entity->getComponent<COAnimate>()) {
            animate->setElapsed(time);
        }
        KZAnimation::applyAt(animation.get(), entity, time);
    }
}

bool COCinematic::openDueEndOfGame() {
    if (!gameFinished()) {
        return false;
    }
    if (MRK3Save::isEndGameCinematicDue()) {
        playOnNewScreen(formatString("cinematic%d", kGameEndNumber));
        return true;
    }
    return MRK3Save::isEndGameCreditDue() && COCredit::open();
}

void COCinematic::playOnNewScreen(const std::string& name) {
    KZEntity* screen = KZEntitySystem::instance()->getRoot()->appendNewChild("");
    CO2DNode* node = screen->addComponent<CO2DNode>();
    // The game area, not the full screen: the skip button is placed from the screen's bottom.
    PLWindow* window = PLWindow::instance();
    node->setWidth(float(window->getGameWidth()));
    node->setHeight(float(window->getGameHeight()));
    screen->addComponent<COCinematic>()->play(name);
}

void COCinematic::onFinished() {
    if (d->finished) {
        return;
    }
    d->finished = true;
    const KZEntityPtr self = owner()->selfRef();
    openNextScreen();
    owner()->removeFromParent();
    PLProfileSystem::instance()->save();
}

void COCinematic::openNextScreen() {
    if (d->cinematicName == kOpeningCinematic) {
        // Without the menu nothing could be shown: the notice then ends the game.
        openMainMenu();
        // The start-up's pictures decoded ahead that nothing showed.
        PLImage::forgetDecodedAhead();
        return;
    }
    KZEntity* next = nullptr;
    if (MRK3Save::getReachedMall() == 1) {
        if ((next = openScreen(kFirstDay, "COPlayStage"))) {
            next->getComponent<COPlayStage>()->setTutorial(1);
        }
    } else if (gameFinished()) {
        // Shown: what the end still owes is its credits.
        MRK3Save::setEndGameCinematicDue(false);
        next = COCredit::open();
    } else {
        next = enterWorldMap() ? KZEntitySystem::instance()->getRoot() : nullptr;
    }
    // The screen could not open (the player is told): the main menu is the way on.
    if (!next) {
        openMainMenu();
    }
}
