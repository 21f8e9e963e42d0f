// The render device over an SDL_Renderer: quads through SDL_RenderGeometry, lines through
// SDL_RenderDrawLineF, textures made from the pictures' CPU copies on first use. On SDL's
// software renderer a large quad that is not an upright rectangle is drawn as a grid of
// smaller ones: its triangle filler works in 32-bit integers and overflows on big triangles.
// There, too, textures are kept in the output's ARGB layout, which its fast blitters take, and
// an opaque picture drawn at full colour is copied rather than blended. A picture drawn texel
// for pixel needs no texture: at full colour an opaque one is copied straight onto the
// output's surface, and a picture of BGRA bytes is otherwise blitted from its own pixels (an
// opaque RGBA one still gets a copy in the output's XRGB format). An unblended, opaque, evenly
// coloured rectangle on whole pixels is filled as a rectangle, not as two triangles. A surface
// the renderer draws into takes such pictures the same way as a window's surface. An upright
// picture reaching past the output is cut to the part that shows first: the renderer would
// stretch it whole into a temporary picture before copying the visible part.
#pragma once

#include "os/RenderDevice.h"

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace os {

class SdlTexture;

// A picture's texture goes once no draw has gone through it for this long: a zoom's scaled
// pictures are drawn through theirs every frame, a picture at rest texel for pixel not at all.
constexpr double kIdleTextureSeconds = 2.0;

class SdlRenderDevice : public RenderDevice {
public:
    // Draws on the renderer without owning it; attach a new one after a device reset.
    explicit SdlRenderDevice(SDL_Renderer* renderer = nullptr);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    // Forgets the textures of the previous renderer (SDL frees them with it) and draws on the
    // new one from now on; null detaches. A renderer made for a surface
    // (SDL_CreateSoftwareRenderer) comes with that surface.
    void attach(SDL_Renderer* renderer, SDL_Surface* output = nullptr);
    SDL_Renderer* renderer() const { return m_renderer; }
    bool isSoftware() const { return m_software; }
    // The renderer's clip was changed behind this device's back; set it again on the next draw.
    void forgetAppliedClip() { m_clipApplied = false; }
    // Frees the textures of the pictures no draw has gone through for at least that many
    // seconds (and the stretched pictures' surface, idle as long) and returns how many pictures
    // lost theirs; a later draw makes them again from the pictures' pixels. Called once a frame: a
    // picture drawn scaled a while (a zoom) would otherwise keep a copy of itself as long as it
    // lives.
    size_t releaseTexturesIdleFor(double seconds);
    // The pictures that have a texture on this renderer.
    size_t textureCount() const;

    int32_t outputWidth() const override;
    int32_t outputHeight() const override;
    void setClip(const ClipRect& clip) override;
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override;
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override;
    void placeOnPixels(Vertex quad[4], const TextureSource* texture) const override;

private:
    // The picture's entry in its cache for this renderer, made on first use with whether
    // every pixel of it is opaque (known only on the software renderer, false elsewhere).
    SdlTexture* entryFor(const TextureSource& source);
    // The picture's own texture, made on first use.
    SDL_Texture* textureFor(const TextureSource& source, SdlTexture& entry);
    // Counts the picture, whose entry has just got its first texture, among those that have one.
    void keepTrackOf(const TextureSource& source);
    // The opaque picture's copy in the output's format, made on first use; null unless the
    // output is XRGB8888.
    SDL_Texture* copyTextureFor(const TextureSource& source, SdlTexture& entry);
    // Converts the part of an opaque picture drawn texel for pixel at full colour that shows
    // straight into the output's surface (the window's, or the one attached): the pixels its
    // copy in the output's format would give, without the copy (a picture the screen's size is
    // megabytes kept beside its own pixels, and the conversion, a byte swap a pixel, costs
    // about what copying its rows would). False where the renderer draws elsewhere (a render
    // target, no surface), the surface has another format or the texels reach past the picture.
    bool copyToOutput(const TextureSource& source, const SDL_Vertex v[4]);
    // Blits a picture of BGRA bytes drawn texel for pixel from a view over its own pixels (with
    // its alpha, or as opaque RGB888) straight onto the output's surface, modulated and blended
    // as the renderer blits its textures: the same pixels, with no texture kept beside the
    // picture. False, drawing nothing, where the renderer draws elsewhere or the texels reach
    // past the picture.
    bool blitToOutput(const TextureSource& source, SdlTexture& entry, const SDL_Vertex v[4],
                      bool withAlpha, SDL_BlendMode mode);
    // Stretches an upright picture of BGRA bytes from a view over its own pixels into a surface
    // of the drawn size, then blits that onto the output's surface, modulated and blended: what
    // the renderer does with the picture's texture, without the texture (the world view's zoom
    // stretches a screen-sized picture for a second, the texture megabytes beside it). False,
    // drawing nothing, where the renderer draws elsewhere or the texels reach past the picture.
    bool stretchToOutput(const TextureSource& source, SdlTexture& entry, const SDL_Vertex v[4],
                         SDL_BlendMode mode);
    // The surface the renderer draws into, or null.
    SDL_Surface* outputSurface() const;
    // Whether draws may go straight onto that surface: the software renderer drawing into a
    // window's surface or the one attached, not into a render target.
    bool drawsOnSurface() const;
    // The part of an output of that size that the clip set leaves, written into area; false
    // when nothing of it shows.
    bool visibleArea(int width, int height, SDL_Rect& area) const;
    // Draws a picture of one colour, upright on whole pixels and blended or added, as a
    // rectangle of that colour: no texture (a screen-sized fade is megabytes), and SDL fills
    // it a row at a time. False, drawing nothing, for any other quad.
    bool fillInOneColour(const SDL_Vertex v[4], const SDL_Color& texel, Blend blend);
    // A texture of the picture's pixels converted to the format.
    SDL_Texture* convertedTexture(const TextureSource& source, Uint32 format);
    // The clip set on this device as SDL's rectangle, written into rect; null when none is set.
    const SDL_Rect* clipRect(SDL_Rect& rect) const;
    void applyClip();
    void drawGrid(const SDL_Vertex corners[4], SDL_Texture* texture, int columns, int rows);

    SDL_Renderer* m_renderer = nullptr;
    // The surface a renderer made for one draws into; null for a window's renderer.
    SDL_Surface* m_output = nullptr;
    // Identifies the renderer the textures were made on; a texture outliving it frees nothing.
    std::shared_ptr<int> m_token;
    // The pictures' entries that got a texture on this renderer; some may be gone.
    std::vector<std::weak_ptr<SdlTexture>> m_textured;
    ClipRect m_clip;
    bool m_clipSet = false;
    bool m_clipApplied = false;
    bool m_software = false;
    // The stretched pictures' surface, grown to the largest drawn and freed once idle.
    SDL_Surface* m_stretch = nullptr;
    std::chrono::steady_clock::time_point m_stretchUse;
    Uint32 m_outputFormat = SDL_PIXELFORMAT_UNKNOWN;
};

} // namespace os
