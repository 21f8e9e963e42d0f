#include "scene/KZAnimData.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "platform/PLImageDecoders.h"
#include "scene/KZAnimDataMgr.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct KZAnimData::Private {
    ~Private() {
        if (usesSheet && sheet) {
            // Quietly: at the manager's teardown the sheet's entry may be gone first.
            if (KZAnimDataMgr* manager = KZAnimDataMgr::existingInstance()) {
                manager->releaseResource(sheetName);
            }
        }
    }

    bool valid = true;
    bool usesSheet = false;
    PLImage::Ptr image;
    KZAnimData* sheet = nullptr;
    std::string sheetName;
    KZBlendMode blendMode = KZ_BLEND_NORMAL;
    int frameCount = 0;
    std::vector<PLRect> frames;
    std::vector<int> frameDelays;
    std::vector<int> inX, inY, inWidth, inHeight;
    std::vector<int> posX, posY;
    int loopBeginFrame = 0;
    int refX = 0;
    int refY = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int sheetWidth = 0;
    int sheetHeight = 0;
};

namespace {

// What a sheet can mean: positions and sizes inside a picture the decoders accept, and no
// more frames than a picture side has pixels. Keeps every sum of two in int range.
constexpr int kMaxFrames = kMaxImageSide;
constexpr int kMaxCoordinate = kMaxImageSide;

int intOr(const KZPropertySet& set, const std::string& key, int fallback) {
    return set.has(key) ? set.getInt(key) : fallback;
}

// A sheet is loaded again by every screen that uses it: its damage is told at the first load
// only, in one line, until the file changes.
bool firstReport(const std::string& path) {
    return KZFileSystem::instance()->firstDamageReport(path);
}

// A value read from the file, reported and clamped when outside low..high.
int bounded(const std::string& path, const std::string& key, int value, int low, int high) {
    if (value >= low && value <= high) {
        return value;
    }
    const int clamped = std::clamp(value, low, high);
    if (firstReport(path)) {
        KZLOG_ERROR("%s %d of %s is out of range; using %d", key.c_str(), value, path.c_str(),
                    clamped);
    }
    return clamped;
}

// A key every frame of a sheet needs: -1, told, when it is missing.
int requiredInt(const KZPropertySet& set, const std::string& path, const std::string& key) {
    if (set.has(key)) {
        return set.getInt(key);
    }
    if (firstReport(path)) {
        KZLOG_ERROR("%s has no %s", path.c_str(), key.c_str());
    }
    return -1;
}

int coordinateOr(const KZPropertySet& set, const std::string& path, const std::string& key,
                 int fallback) {
    return bounded(path, key, intOr(set, key, fallback), -kMaxCoordinate, kMaxCoordinate);
}

int sizeOr(const KZPropertySet& set, const std::string& path, const std::string& key,
           int fallback) {
    return bounded(path, key, intOr(set, key, fallback), 0, kMaxCoordinate);
}

KZBlendMode blendModeOf(const std::string& text) {
    if (text == "KZ_BLEND_DISABLE") {
        return KZ_BLEND_DISABLE;
    }
    if (text == "KZ_BLEND_ADDITIVE") {
        return KZ_BLEND_ADDITIVE;
    }
    return KZ_BLEND_NORMAL;
}

PLRect offsetRect(const PLRect& rect, int32_t dx, int32_t dy) {
    return PLRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

} // namespace

KZAnimData::KZAnimData(const std::string& path) {
    load(path);
}

KZAnimData::~KZAnimData() = default;

void KZAnimData::load(const std::string& path) {
    // The old record goes only once the new one is in place: releasing its sheet may free
    // resources that look at this one.
    std::unique_ptr<Private> previous = std::move(d);
    d = std::make_unique<Private>();
    previous.reset();
    KZPropertySet set;
    if (hasFileExtension(path, "kad")) {
        std::string text;
        std::vector<std::string> problems;
        if (!KZFileSystem::instance()->readFile(path, text)) {
            problems.push_back("Loading property file failed for: " + path);
        } else {
            set.parse(path, text, &problems);
        }
        if (!problems.empty() && firstReport(path)) {
            KZLOG_ERROR("%s", problems.front().c_str());
        }
    }
    if (set.has("sheetName")) {
        if (!attachSheet(path, set.getString("sheetName"))) {
            becomePlaceholder();
            return;
        }
    } else if (!loadPicture(path, set)) {
        return;
    }
    readFrames(path, set);
    eventChanged.raise();
}

bool KZAnimData::attachSheet(const std::string& path, const std::string& sheetName) {
    KZAnimDataMgr* manager = KZAnimDataMgr::instance();
    // A sheet that leads back here would load or draw itself without end. Told once per file:
    // the placeholder is loaded again at every use.
    auto refuse = [&]() {
        if (KZFileSystem::instance()->firstDamageReport(path)) {
            KZLOG_ERROR("Sheet %s of %s leads back to itself", sheetName.c_str(), path.c_str());
        }
        return false;
    };
    if (manager->isLoading(sheetName)) {
        return refuse();
    }
    KZAnimData* sheet = manager->acquire(sheetName, false);
    if (!sheet || sheetChainReaches(sheet)) {
        manager->release(sheetName);
        return refuse();
    }
    d->usesSheet = true;
    d->sheet = sheet;
    d->sheetName = sheetName;
    return true;
}

bool KZAnimData::sheetChainReaches(const KZAnimData* sheet) const {
    for (const KZAnimData* step = sheet; step;
         step = step->d->usesSheet ? step->d->sheet : nullptr) {
        if (step == this) {
            return true;
        }
    }
    return false;
}

bool KZAnimData::loadPicture(const std::string& path, const KZPropertySet& set) {
    const std::string picturePath =
        set.has("fileType") ? removeFileExtension(path) + "." + set.getString("fileType") : path;
    if (picturePath.empty() || !KZFileSystem::instance()->exists(picturePath)) {
        // A name without any file has no path, and the manager has told it already.
        if (!path.empty() && firstReport(path)) {
            KZLOG_ERROR("The picture %s of %s is missing", picturePath.c_str(), path.c_str());
        }
        becomePlaceholder();
        return false;
    }
    // A picture that would not decode is loaded again by every sprite that shows it (a bill a
    // customer): it is not decoded, nor told, again until its file changes.
    KZFileSystem* files = KZFileSystem::instance();
    if (files->damageTold(picturePath)) {
        return false;
    }
    d->image = PLImage::load(picturePath);
    if (!d->image) {
        const bool tell = firstReport(path);
        files->firstDamageReport(picturePath);
        if (tell) {
            KZLOG_ERROR("Error creating image from %s", picturePath.c_str());
        }
        return false;
    }
    return true;
}

void KZAnimData::becomePlaceholder() {
    d = std::make_unique<Private>();
    d->valid = false;
    d->frameCount = 1;
    d->frameWidth = d->frameHeight = 100;
    d->sheetWidth = d->sheetHeight = 100;
    d->frameDelays.assign(1, 0);
}

void KZAnimData::readFrames(const std::string& path, const KZPropertySet& set) {
    Private& p = *d;
    p.frameCount = intOr(set, "frameCount", 1);
    if (p.frameCount < 1) {
        if (firstReport(path)) {
            KZLOG_ERROR("frameCount %d of %s is below 1; using 1", p.frameCount, path.c_str());
        }
        p.frameCount = 1;
    }
    if (p.frameCount > kMaxFrames) {
        if (firstReport(path)) {
            KZLOG_ERROR("frameCount %d of %s is above %d; using %d", p.frameCount, path.c_str(),
                        kMaxFrames, kMaxFrames);
        }
        p.frameCount = kMaxFrames;
    }
    p.loopBeginFrame = intOr(set, "loopBeginFrame", 0);
    p.refX = coordinateOr(set, path, "refX", 0);
    p.refY = coordinateOr(set, path, "refY", 0);
    p.blendMode = blendModeOf(set.has("blendMode") ? set.getString("blendMode") : "");
    const int count = p.frameCount;
    p.frameDelays.assign(count, intOr(set, "frameDelay", 0));
    p.inX.assign(count, 0);
    p.inY.assign(count, 0);
    p.inWidth.assign(count, 0);
    p.inHeight.assign(count, 0);
    if (p.usesSheet) {
        for (int i = 0; i < count; ++i) {
            const std::string frame = "frame" + std::to_string(i);
            p.inWidth[i] = sizeOr(set, path, frame + ".inWidth", 0);
            p.inHeight[i] = sizeOr(set, path, frame + ".inHeight", 0);
            p.inX[i] = coordinateOr(set, path, frame + ".inX", 0);
            p.inY[i] = coordinateOr(set, path, frame + ".inY", 0);
        }
    }
    p.frameWidth = sizeOr(set, path, "frameWidth", 0);
    p.frameHeight = sizeOr(set, path, "frameHeight", 0);
    p.posX.assign(count, 0);
    p.posY.assign(count, 0);
    if (p.usesSheet) {
        for (int i = 0; i < count; ++i) {
            // Required keys: a missing one is reported and reads -1.
            const std::string frame = "frame" + std::to_string(i);
            p.posX[i] = bounded(path, frame + ".posX", requiredInt(set, path, frame + ".posX"),
                                -kMaxCoordinate, kMaxCoordinate);
            p.posY[i] = bounded(path, frame + ".posY", requiredInt(set, path, frame + ".posY"),
                                -kMaxCoordinate, kMaxCoordinate);
        }
        p.sheetWidth = p.frameWidth;
        p.sheetHeight = p.frameHeight;
    } else {
        p.sheetWidth = p.image->getWidth();
        p.sheetHeight = p.image->getHeight();
    }
    p.frames.resize(count);
    if (p.frameWidth != 0 && p.frameHeight != 0) {
        int x = 0;
        int y = 0;
        for (int i = 0; i < count; ++i) {
            if (p.usesSheet) {
                p.frames[i] = {p.posX[i], p.posY[i], p.posX[i] + p.inWidth[i],
                               p.posY[i] + p.inHeight[i]};
                continue;
            }
            p.frames[i] = {x, y, x + p.frameWidth, y + p.frameHeight};
            // A row wraps only once x reaches the width, so its last frame may run past it.
            x += p.frameWidth;
            if (x >= p.sheetWidth) {
                x = 0;
                y += p.frameHeight;
            }
        }
    } else {
        p.frameHeight = p.sheetHeight;
        p.frameWidth = p.sheetWidth / count;
        for (int i = 0; i < count; ++i) {
            p.frames[i] = {i * p.frameWidth + p.posX[i], p.posY[i],
                           (i + 1) * p.frameWidth + p.posX[i], p.posY[i] + p.frameHeight};
        }
    }
    // Per-frame delays are numbered from 0; the first gap ends them.
    for (int i = 0; i < count && set.hasf("frameDelay.%d", i); ++i) {
        p.frameDelays[i] = set.getIntf("frameDelay.%d", i);
    }
    if (p.loopBeginFrame < 0 || p.loopBeginFrame >= count) {
        p.loopBeginFrame = 0;
    }
}

// ---- drawing and hit testing -----------------------------------------------------------------

bool KZAnimData::hasFrame(int frameIndex) const {
    return frameIndex >= 0 && frameIndex < static_cast<int>(d->frames.size());
}

void KZAnimData::drawFrame(PLGraphics& graphics, int frameIndex) const {
    if (!d->valid) {
        graphics.fillRect(1.0f, 0.0f, 0.0f, d->frameWidth, d->frameHeight);
        return;
    }
    if (!hasFrame(frameIndex)) {
        return;
    }
    const PLRect& rect = d->frames[frameIndex];
    if (d->usesSheet) {
        d->sheet->drawSource(graphics, 0, rect, d->inX[frameIndex], d->inY[frameIndex]);
        return;
    }
    graphics.drawImage(*d->image, 0, 0, &rect);
}

void KZAnimData::drawSource(PLGraphics& graphics, int frameIndex, const PLRect& part, int32_t x,
                            int32_t y) const {
    if (!d->valid) {
        graphics.fillRect(1.0f, 0.0f, 0.0f, d->frameWidth, d->frameHeight);
        return;
    }
    if (!hasFrame(frameIndex)) {
        return;
    }
    const PLRect& frame = d->frames[frameIndex];
    const PLRect source = offsetRect(part, frame.left, frame.top);
    if (d->usesSheet) {
        d->sheet->drawSource(graphics, 0, source, x, y);
        return;
    }
    graphics.drawImage(*d->image, x, y, &source);
}

int KZAnimData::getFrameAlpha(int frameIndex, int x, int y) const {
    if (!d->valid) {
        return 255;
    }
    if (!hasFrame(frameIndex)) {
        return 0;
    }
    if (!d->usesSheet) {
        return sourceAlpha(frameIndex, x, y);
    }
    // Drawing places the frame's picture at (inX, inY): the lookup follows it. Points come
    // from callers, so the sums are taken in 64 bits.
    const int64_t px = int64_t(x) - d->inX[frameIndex];
    const int64_t py = int64_t(y) - d->inY[frameIndex];
    const bool drawn =
        px >= 0 && py >= 0 && px < d->inWidth[frameIndex] && py < d->inHeight[frameIndex];
    // A placeholder sheet draws its red box whatever the frame, and all of it hits.
    if (!d->sheet->isValid()) {
        return 255;
    }
    if (!drawn) {
        return 0;
    }
    const PLRect& rect = d->frames[frameIndex];
    return d->sheet->sourceAlpha(0, rect.left + px, rect.top + py);
}

int KZAnimData::sourceAlpha(int frameIndex, int64_t x, int64_t y) const {
    if (!d->valid) {
        return 255;
    }
    if (!hasFrame(frameIndex)) {
        return 0;
    }
    const PLRect& rect = d->frames[frameIndex];
    const int64_t px = rect.left + x;
    const int64_t py = rect.top + y;
    if (d->usesSheet) {
        return d->sheet->sourceAlpha(0, px, py);
    }
    if (px < 0 || py < 0 || px >= d->sheetWidth || py >= d->sheetHeight) {
        return 0;
    }
    return d->image->getAlphaAt(int(px), int(py));
}

// ---- read access -----------------------------------------------------------------------------

bool KZAnimData::isValid() const {
    return d->valid;
}
bool KZAnimData::usesSheet() const {
    return d->usesSheet;
}
int KZAnimData::getFrameCount() const {
    return d->frameCount;
}
int KZAnimData::getFrameDelay(int frameIndex) const {
    const bool inside = frameIndex >= 0 && frameIndex < static_cast<int>(d->frameDelays.size());
    return inside ? d->frameDelays[frameIndex] : 0;
}
PLRect KZAnimData::getFrameRect(int frameIndex) const {
    return hasFrame(frameIndex) ? d->frames[frameIndex] : PLRect{0, 0, 0, 0};
}
int KZAnimData::getLoopBeginFrame() const {
    return d->loopBeginFrame;
}
int KZAnimData::getRefX() const {
    return d->refX;
}
int KZAnimData::getRefY() const {
    return d->refY;
}
KZBlendMode KZAnimData::getBlendMode() const {
    return d->blendMode;
}
int KZAnimData::getFrameWidth() const {
    return d->frameWidth;
}
int KZAnimData::getFrameHeight() const {
    return d->frameHeight;
}
int KZAnimData::getSheetWidth() const {
    return d->sheetWidth;
}
int KZAnimData::getSheetHeight() const {
    return d->sheetHeight;
}
const PLImage* KZAnimData::getImage() const {
    return d->image.get();
}
KZAnimData* KZAnimData::getSheet() const {
    return d->sheet;
}
