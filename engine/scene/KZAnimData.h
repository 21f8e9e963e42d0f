// A sprite-sheet animation: a picture cut into numbered frames with delays, a loop start, a
// reference point and a blend mode, read from a "kad" property set or a plain picture (one
// frame). Reloads replace the content in place, so holders keep their pointer.
#pragma once

#include "core/KZEvent.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"

class KZPropertySet;

#include <cstdint>
#include <memory>
#include <string>

class KZAnimData {
public:
    explicit KZAnimData(const std::string& path);
    virtual ~KZAnimData();
    KZAnimData(const KZAnimData&) = delete;
    KZAnimData& operator=(const KZAnimData&) = delete;

    void load(const std::string& path);

    // One frame under the current draw state, its logical top-left corner at the origin.
    void drawFrame(PLGraphics& graphics, int frameIndex) const;
    // Alpha (0..255) under a point of a frame's logical box; 0 outside what the frame draws.
    int getFrameAlpha(int frameIndex, int x, int y) const;

    // False only for the placeholder of a missing picture.
    bool isValid() const;
    bool usesSheet() const;
    // 0 when the picture could not be decoded.
    int getFrameCount() const;
    int getFrameDelay(int frameIndex) const;
    // Zero rectangle for a frame that has none (the placeholder, an index outside the frames).
    PLRect getFrameRect(int frameIndex) const;
    int getLoopBeginFrame() const;
    int getRefX() const;
    int getRefY() const;
    KZBlendMode getBlendMode() const;
    int getFrameWidth() const;
    int getFrameHeight() const;
    int getSheetWidth() const;
    int getSheetHeight() const;
    const PLImage* getImage() const;
    KZAnimData* getSheet() const;

    // Raised after every load that made frames.
    KZEvent<void()> eventChanged;

    struct Private;

private:
    // Load steps; each false ends the load without frames.
    bool attachSheet(const std::string& path, const std::string& sheetName);
    bool loadPicture(const std::string& path, const KZPropertySet& set);
    void readFrames(const std::string& path, const KZPropertySet& set);
    void becomePlaceholder();
    // Whether following sheets from sheet comes back to this resource.
    bool sheetChainReaches(const KZAnimData* sheet) const;

    bool hasFrame(int frameIndex) const;
    // Draws part (relative to the frame's rectangle) of a frame's picture at (x, y).
    void drawSource(PLGraphics& graphics, int frameIndex, const PLRect& part, int32_t x,
                    int32_t y) const;
    // Alpha at (x, y) relative to the top-left corner of a frame's rectangle.
    int sourceAlpha(int frameIndex, int64_t x, int64_t y) const;

    std::unique_ptr<Private> d;
};
