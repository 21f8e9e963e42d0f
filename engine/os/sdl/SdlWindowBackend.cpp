// The window back end over SDL's video subsystem and an SDL_Renderer device.
#include "os/OsProcess.h"
#include "os/OsSingleInstance.h"
#include "os/RetainedFrame.h"
#include "os/WindowBackend.h"
#include "os/sdl/SdlDisplay.h"
#include "os/sdl/SdlEventTranslator.h"
#include "os/sdl/SdlFrameStretch.h"
#include "os/sdl/SdlLargeBlocks.h"
#include "os/sdl/SdlRenderDevice.h"
#include "os/sdl/SdlRendererProbe.h"
#include "os/sdl/SdlWindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace os {

bool wantsSoftwareRenderer(const char* videoDriver, const char* glRenderer) {
    if (videoDriver &&
        (std::strcmp(videoDriver, "offscreen") == 0 || std::strcmp(videoDriver, "dummy") == 0)) {
        return true;
    }
    return glRenderer &&
           (std::strstr(glRenderer, "llvmpipe") || std::strstr(glRenderer, "softpipe") ||
            std::strstr(glRenderer, "Software Rasterizer"));
}

namespace {

// A GL driver loads in well under a second; a probe that has not answered by then is ended
// and the window keeps drawing in software.
constexpr int kProbeWaitMilliseconds = 5000;

// SDL's own software renderer, drawing into the window's surface. Told before the first
// surface exists, SDL makes that surface without a GL texture behind it.
SDL_Renderer* createSoftwareRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// On the software renderer a frame is drawn only where it changed since the last one, and
// only those rectangles are sent to the window; the accelerated renderer draws whole frames.
// Given a frame size other than the window's, a software renderer of its own draws into a
// surface of that size, stretched to the window where it changed: one stretch of the frame
// costs a fraction of stretching each picture, and pictures drawn texel for pixel keep the fast
// copies and the exact cuts that drawing only the changes relies on. Being a plain surface,
// the frame takes opaque pictures converted straight into it, as a window's surface does, and
// gives its pixels to the stretch without reading them back: a render target would need a
// copy of every such picture in its format and each changed part copied out.
class SdlGfxDevice : public GfxDevice {
public:
    SdlGfxDevice(SDL_Window* window, RendererProbe& probe, bool* resetPending, bool* redrawPending)
        : m_window(window), m_probe(probe), m_resetPending(resetPending),
          m_redrawPending(redrawPending) {}
    ~SdlGfxDevice() override { destroyRenderer(); }

    GfxStatus open(const PresentParams& params) {
        const GfxStatus status = applyPresentation(params);
        if (status != GfxStatus::Ok) {
            return status;
        }
        SDL_Renderer* renderer = createRenderer();
        if (!renderer) {
            return GfxStatus::NotAvailable;
        }
        m_windowRenderer = renderer;
        m_draw.attach(renderer);
        if (m_draw.isSoftware()) {
            m_frameWidth = std::max(params.frameWidth, 0);
            m_frameHeight = std::max(params.frameHeight, 0);
            m_frame = std::make_unique<RetainedFrame>(m_draw);
            matchFrameToWindow();
        }
        SDL_RendererInfo info;
        m_waitsForDisplay = !m_draw.isSoftware() && SDL_GetRendererInfo(renderer, &info) == 0 &&
                            (info.flags & SDL_RENDERER_PRESENTVSYNC);
        *m_resetPending = false;
        return GfxStatus::Ok;
    }

    int32_t outputWidth() const override { return m_draw.outputWidth(); }
    int32_t outputHeight() const override { return m_draw.outputHeight(); }
    void setClip(const ClipRect& clip) override { drawing().setClip(clip); }
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override {
        drawing().drawQuad(quad, texture, blend);
    }
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override {
        drawing().drawLine(from, to, blend);
    }

    GfxStatus testCooperativeLevel() override {
        if (!m_draw.renderer()) {
            return GfxStatus::NotAvailable;
        }
        if (m_awaitingProbe) {
            lookAtProbe();
        } else {
            m_probe.collectChild(); // the ended child, once it has gone
        }
        return *m_resetPending ? GfxStatus::NotReset : GfxStatus::Ok;
    }

    std::string takeNote() override { return std::exchange(m_note, std::string()); }

    GfxStatus reset(const PresentParams& params) override {
        // A new renderer: every picture's texture is made again from its CPU copy.
        destroyRenderer();
        return open(params);
    }

    void clear() override {
        SDL_Renderer* renderer = m_draw.renderer();
        if (!renderer) {
            return;
        }
        if (m_frame) {
            matchFrameToWindow();
            // The frame is recorded and drawn where it changed when presented.
            if (*m_redrawPending) {
                // The frame's own picture still holds it: only the window needs it again.
                if (m_frameSurface) {
                    m_windowStale = true;
                } else {
                    m_frame->invalidate();
                }
                *m_redrawPending = false;
            }
            m_frame->begin();
            m_recording = true;
            m_drawnOnWindow = m_drawnOnWindow || !m_frameSurface;
            m_changes.clear();
            return;
        }
        SDL_RenderSetClipRect(renderer, nullptr);
        m_draw.forgetAppliedClip();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }

    GfxStatus present() override {
        // Memory a screen change left behind goes back once it has lain idle: then the screen
        // has settled, and the heap's free pages can go with it.
        if (releaseSdlBlocksIdleFor(kKeptSdlBlockSeconds) > 0) {
            returnFreeHeap();
        }
        if (!m_draw.renderer()) {
            return GfxStatus::NotAvailable;
        }
        if (m_frame) {
            finishFrame();
            m_presentChangedPixels = !m_changes.empty() || m_windowStale;
            m_presentMove = !m_presentChangedPixels ? 0 : m_windowStale ? -1 : m_frame->lastMove();
            presentChanges();
        } else {
            SDL_RenderPresent(m_draw.renderer());
            m_presentChangedPixels = true;
            m_presentMove = -1;
        }
        // After the frame's draws, which keep the textures they went through.
        m_draw.releaseTexturesIdleFor(kIdleTextureSeconds);
        return *m_resetPending ? GfxStatus::NotReset : GfxStatus::Ok;
    }
    bool presentWaitsForDisplay() const override { return m_draw.renderer() && m_waitsForDisplay; }
    bool lastPresentChangedPixels() const override { return m_presentChangedPixels; }
    int32_t lastPresentMove() const override { return m_presentMove; }

    void showPicture(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) override {
        SDL_Renderer* renderer = m_windowRenderer;
        if (!renderer || rgba.size() < size_t(width) * height * 4) {
            return;
        }
        // Straight on the window; the frame's picture is shown again on the next change.
        m_windowStale = true;
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                                 SDL_TEXTUREACCESS_STATIC, width, height);
        if (!texture) {
            return;
        }
        SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4);
        SDL_RenderSetClipRect(renderer, nullptr);
        if (!m_frameSurface) {
            m_draw.forgetAppliedClip();
        }
        const SDL_Rect target{0, 0, width, height};
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
        SDL_DestroyTexture(texture);
        if (m_frame && !m_frameSurface) {
            m_frame->invalidate();
        }
    }

    bool readPixels(std::vector<uint8_t>& rgba) override {
        SDL_Renderer* renderer = m_draw.renderer();
        if (!renderer) {
            return false;
        }
        // A recorded frame is drawn first; present then shows what changed.
        finishFrame();
        const int w = outputWidth(), h = outputHeight();
        rgba.assign(size_t(w) * h * 4, 0);
        return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                    w * 4) == 0;
    }

private:
    RenderDevice& drawing() {
        if (m_recording) {
            return *m_frame;
        }
        return m_draw;
    }

    // Draws the recorded frame where it changed; present shows those rectangles.
    void finishFrame() {
        if (!m_recording) {
            return;
        }
        m_recording = false;
        const std::vector<ClipRect>& changed = m_frame->finish();
        m_changes.clear();
        for (const ClipRect& c : changed) {
            m_changes.push_back({c.left, c.top, c.right - c.left, c.bottom - c.top});
        }
    }

    // A window of the frame's own size is drawn on directly; the frame's picture is made once
    // the window's size differs from it (at start-up or after a resize), and kept from then on.
    void matchFrameToWindow() {
        if (m_frameSurface || m_frameWidth == 0 || m_frameHeight == 0 || !m_windowRenderer) {
            return;
        }
        int windowWidth = 0, windowHeight = 0;
        if (SDL_GetRendererOutputSize(m_windowRenderer, &windowWidth, &windowHeight) == 0 &&
            windowWidth == m_frameWidth && windowHeight == m_frameHeight) {
            return;
        }
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, m_frameWidth, m_frameHeight, 32,
                                                              SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) {
            SDL_FreeSurface(surface); // takes null
            return;
        }
        if (m_drawnOnWindow) {
            // The pictures' textures on the window's renderer would stay with it unused: a new
            // one lets them go.
            m_draw.attach(nullptr);
            SDL_DestroyRenderer(m_windowRenderer);
            m_windowRenderer = createSoftwareRenderer(m_window);
            m_drawnOnWindow = false;
        }
        m_frameSurface = surface;
        m_frameRenderer = renderer;
        // Pictures are made again on the frame's renderer as they are drawn.
        m_draw.attach(m_frameRenderer, m_frameSurface);
        m_windowStale = true;
        // The new picture holds nothing of what was drawn before.
        m_frame->invalidate();
    }

    // The frame's surface sent whole to the window, stretched to its size. False when the
    // window has no surface to take it.
    bool showWholeFrame() {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (!surface) {
            return false;
        }
        const bool sameSize = surface->w == m_frameSurface->w && surface->h == m_frameSurface->h;
        int drawn = 0;
        if (sameSize) {
            drawn = SDL_BlitSurface(m_frameSurface, nullptr, surface, nullptr);
        } else if (surface->format->format == m_frameSurface->format->format) {
            // What SDL's renderer does for a linearly scaled copy of the same format.
            drawn = SDL_SoftStretchLinear(m_frameSurface, nullptr, surface, nullptr);
        } else {
            drawn = SDL_BlitScaled(m_frameSurface, nullptr, surface, nullptr);
        }
        return drawn == 0 && SDL_UpdateWindowSurface(m_window) == 0;
    }

    // Only the rectangles that changed are sent on, and an unchanged frame sends nothing.
    void presentChanges() {
        SDL_Renderer* renderer = m_draw.renderer();
        if (!m_frameSurface) {
            // Drawn straight into the window's surface.
            if (!m_changes.empty()) {
                SDL_RenderFlush(renderer);
                if (SDL_UpdateWindowSurfaceRects(m_window, m_changes.data(),
                                                 int(m_changes.size())) != 0) {
                    SDL_RenderPresent(renderer);
                }
            }
            m_changes.clear();
            return;
        }
        if (m_changes.empty() && !m_windowStale) {
            return;
        }
        // What the frame's renderer has queued lands in its surface.
        SDL_RenderFlush(m_frameRenderer);
        const int frameWidth = m_frameSurface->w, frameHeight = m_frameSurface->h;
        if (!m_windowStale && stretchChanges(frameWidth, frameHeight)) {
            m_changes.clear();
            return;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        const bool sameSize = surface && surface->w == frameWidth && surface->h == frameHeight;
        bool shown = false;
        if (sameSize && !m_windowStale) {
            shown = true;
            for (SDL_Rect rect : m_changes) {
                shown = SDL_BlitSurface(m_frameSurface, &rect, surface, &rect) == 0 && shown;
            }
            shown = shown && SDL_UpdateWindowSurfaceRects(m_window, m_changes.data(),
                                                          int(m_changes.size())) == 0;
        } else {
            shown = showWholeFrame();
        }
        if (!shown) {
            // The window's renderer shows it another way.
            SDL_Texture* texture = SDL_CreateTextureFromSurface(m_windowRenderer, m_frameSurface);
            if (texture) {
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
                SDL_RenderSetClipRect(m_windowRenderer, nullptr);
                SDL_RenderCopy(m_windowRenderer, texture, nullptr, nullptr);
                SDL_RenderPresent(m_windowRenderer);
                SDL_DestroyTexture(texture);
            }
        }
        m_windowStale = false;
        m_changes.clear();
    }

    // On a window larger or smaller than the frame: stretches the frame only where it
    // changed, each window pixel as the whole stretch gives it, and sends those window
    // rectangles on. False where the whole stretch is to be done instead: the same size,
    // another pixel layout, changes over most of the window (SDL's whole stretch is the faster
    // there) or a failure part-way, after which the window is stale.
    bool stretchChanges(int frameWidth, int frameHeight) {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (!surface || (surface->w == frameWidth && surface->h == frameHeight) ||
            surface->format->format != SDL_PIXELFORMAT_RGB888 ||
            m_frameSurface->format->format != SDL_PIXELFORMAT_RGB888 ||
            !m_stretch.setSizes(frameWidth, frameHeight, surface->w, surface->h)) {
            return false;
        }
        m_windowChanges.clear();
        m_sources.clear();
        int64_t area = 0;
        for (const SDL_Rect& change : m_changes) {
            SDL_Rect window, source;
            if (m_stretch.cover(change, window, source)) {
                m_windowChanges.push_back(window);
                m_sources.push_back(source);
                area += int64_t(window.w) * window.h;
            }
        }
        if (area * 2 > int64_t(surface->w) * surface->h) {
            return false;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return false;
        }
        const auto* frame = static_cast<const uint8_t*>(m_frameSurface->pixels);
        for (size_t i = 0; i < m_windowChanges.size(); ++i) {
            const SDL_Rect& source = m_sources[i];
            m_stretch.stretch(frame + size_t(source.y) * size_t(m_frameSurface->pitch) +
                                  size_t(source.x) * 4,
                              m_frameSurface->pitch, source,
                              static_cast<uint8_t*>(surface->pixels), surface->pitch,
                              m_windowChanges[i]);
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        if (!m_windowStale && !m_windowChanges.empty() &&
            SDL_UpdateWindowSurfaceRects(m_window, m_windowChanges.data(),
                                         int(m_windowChanges.size())) != 0) {
            m_windowStale = true;
        }
        return !m_windowStale;
    }

    GfxStatus applyPresentation(const PresentParams& params) {
        if (params.windowed) {
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_SetWindowSize(m_window, params.width, params.height);
            return GfxStatus::Ok;
        }
        SDL_DisplayMode desktop;
        const int display = SDL_GetWindowDisplayIndex(m_window);
        if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) == 0 &&
            desktop.w == params.width && desktop.h == params.height) {
            return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0
                       ? GfxStatus::Ok
                       : GfxStatus::InvalidCall;
        }
        SDL_DisplayMode mode{};
        mode.w = params.width;
        mode.h = params.height;
        if (SDL_SetWindowDisplayMode(m_window, &mode) != 0 ||
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
            return GfxStatus::InvalidCall;
        }
        return GfxStatus::Ok;
    }

    // The accelerated renderer, unless the video driver has no display or the GL driver
    // rasterises in software: there every frame's work queues up inside the driver, and SDL's
    // own software renderer takes a fraction of its time and memory. Until the probe's child
    // answers the window draws in software, so that the first frames wait for nothing.
    SDL_Renderer* createRenderer() {
        m_awaitingProbe = false;
        switch (chooseRenderer(SDL_GetCurrentVideoDriver(), m_probe)) {
        case RendererChoice::Accelerated:
            if (SDL_Renderer* renderer = createAcceleratedRenderer(m_window)) {
                m_note = "Drawing with the accelerated renderer";
                return renderer;
            }
            m_note = "The accelerated renderer failed: drawing in software";
            m_probe.forgetKeptVerdict();
            break;
        case RendererChoice::SoftwareForNow:
            m_awaitingProbe = true;
            break;
        case RendererChoice::Software:
            if (m_probe.verdict(0) == RendererVerdict::Unknown &&
                !wantsSoftwareRenderer(SDL_GetCurrentVideoDriver(), nullptr)) {
                m_note = "The renderer probe gave no answer: drawing in software";
            }
            break;
        }
        return createSoftwareRenderer(m_window);
    }

    // Once a frame until the probe answers: an accelerated verdict makes the device again.
    void lookAtProbe() {
        if (!m_probe.answered()) {
            if (m_probe.millisecondsWaiting() < kProbeWaitMilliseconds) {
                return;
            }
            m_probe.verdict(0); // ends the child
        }
        m_awaitingProbe = false;
        if (m_probe.verdict(0) == RendererVerdict::Accelerated) {
            *m_resetPending = true;
        } else if (m_probe.verdict(0) == RendererVerdict::Unknown) {
            m_note = "The renderer probe gave no answer: drawing in software";
        }
    }

    void destroyRenderer() {
        m_frame.reset();
        m_recording = false;
        m_changes.clear();
        m_draw.attach(nullptr);
        if (m_frameRenderer) {
            SDL_DestroyRenderer(m_frameRenderer);
            m_frameRenderer = nullptr;
        }
        SDL_FreeSurface(m_frameSurface); // takes null
        m_frameSurface = nullptr;
        if (m_windowRenderer) {
            SDL_DestroyRenderer(m_windowRenderer);
            m_windowRenderer = nullptr;
        }
        m_drawnOnWindow = false;
    }

    SDL_Window* m_window;
    RendererProbe& m_probe;
    bool* m_resetPending;
    // Set when the window's pixels may no longer be the last frame's.
    bool* m_redrawPending;
    // The renderer of the window itself; m_draw draws on it unless the frame has its own.
    SDL_Renderer* m_windowRenderer = nullptr;
    SdlRenderDevice m_draw;
    std::unique_ptr<RetainedFrame> m_frame;
    // The size frames are drawn at on the software renderer; 0 for the window's own size.
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    // The frame's own picture and the software renderer drawing into it, given a frame size
    // other than the window's; null otherwise.
    SDL_Surface* m_frameSurface = nullptr;
    SDL_Renderer* m_frameRenderer = nullptr;
    // Frames were drawn on the window's renderer, which may hold pictures' textures.
    bool m_drawnOnWindow = false;
    // The window no longer shows the frame's picture: the next present copies all of it.
    bool m_windowStale = false;
    std::vector<SDL_Rect> m_changes;
    SdlFrameStretch m_stretch;
    std::vector<SDL_Rect> m_windowChanges;
    std::vector<SDL_Rect> m_sources;
    bool m_recording = false;
    bool m_waitsForDisplay = false;
    bool m_presentChangedPixels = true;
    int32_t m_presentMove = -1;
    // Drawing in software until the probe answers.
    bool m_awaitingProbe = false;
    std::string m_note;
};

// Window events after which the window may show other pixels than the last frame's: a new
// surface, or a part of the window drawn by nobody.
bool uncoversPixels(Uint8 windowEvent) {
    switch (windowEvent) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        return true;
    default:
        return false;
    }
}

class SdlWindowBackend : public WindowBackend {
public:
    explicit SdlWindowBackend(std::unique_ptr<SdlDisplay> display)
        : m_display(std::move(display)) {}
    ~SdlWindowBackend() override {
        if (liveBackend() == this) {
            liveBackend() = nullptr;
        }
        // Destroying a shown window waits for the display server to confirm it is unmapped,
        // a tenth of a second and more on a busy desktop; at the program's end the server
        // takes the window away with the connection. A window that changed the display's
        // mode is still destroyed: only SDL puts the desktop's own mode back.
        if (programEnding() && !changedDisplayMode()) {
            return;
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        if (m_videoInit) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    bool initGraphics(const std::string& windowClass) override {
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        // Read when the video starts: X11's WM_CLASS and Wayland's app id. Without them SDL
        // names the windows after the executable.
        if (!windowClass.empty()) {
            setenv("SDL_VIDEO_X11_WMCLASS", windowClass.c_str(), 1);
            setenv("SDL_VIDEO_WAYLAND_WMCLASS", windowClass.c_str(), 1);
        }
        limitVideoToNamedDisplays();
        // Before this process opens the display, so that the probe's child opens its own.
        m_probe.start();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            m_failure = displayFailure(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                                       std::getenv("WAYLAND_DISPLAY"));
            return false;
        }
        m_videoInit = true;
        liveBackend() = this;
        endProcessOnLostDisplay(&SdlWindowBackend::onDisplayLost);
        return true;
    }

    std::string graphicsFailure() const override { return m_failure; }

    bool desktopMode(DisplayMode& mode) override { return m_display->desktopMode(mode); }

    // 96 times the display's content scale: pixels are 96 to the inch unless the desktop is
    // scaled. The physical DPI that SDL reports says nothing about that.
    bool screenDpi(int32_t& dpi) override {
        dpi = static_cast<int32_t>(std::lround(96.0 * displayContentScale(*m_display)));
        return true;
    }

    bool displayMode(int32_t index, DisplayMode& mode) override {
        return m_display->displayMode(index, mode);
    }

    bool hasWindow() const override { return m_window != nullptr; }

    void createWindow(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool resizable, const std::vector<uint8_t>& iconRgba,
                      int32_t iconSize) override {
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (resizable) {
            flags |= SDL_WINDOW_RESIZABLE;
        }
        m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
        if (!m_window) {
            return;
        }
        m_windowSystemFd = windowSystemDescriptor(m_window);
        if (iconSize > 0 && iconRgba.size() >= size_t(iconSize) * iconSize * 4) {
            SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(iconRgba.data()), iconSize, iconSize, 32, iconSize * 4,
                SDL_PIXELFORMAT_RGBA32);
            if (icon) {
                SDL_SetWindowIcon(m_window, icon);
                SDL_FreeSurface(icon);
            }
        }
    }

    void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool resizable) override {
        if (!m_window) {
            return;
        }
        SDL_SetWindowResizable(m_window, resizable ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(m_window, width, height);
        SDL_SetWindowPosition(m_window, x, y);
    }

    void show(bool maximised) override {
        if (!m_window) {
            return;
        }
        SDL_ShowWindow(m_window);
        if (maximised) {
            SDL_MaximizeWindow(m_window);
        }
    }

    void raise() override {
        if (m_window) {
            SDL_RaiseWindow(m_window);
        }
    }

    void restoreAndRaise() override {
        if (m_window) {
            SDL_RestoreWindow(m_window);
            SDL_RaiseWindow(m_window);
        }
    }

    bool isMaximised() const override {
        return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED);
    }
    bool isNormal() const override {
        return m_window &&
               !(SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED));
    }
    bool isVisible() const override {
        const Uint32 flags = m_window ? SDL_GetWindowFlags(m_window) : 0;
        return (flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    }
    bool hasFocus() const override { return m_window && SDL_GetKeyboardFocus() == m_window; }

    bool cursorPosition(int32_t& x, int32_t& y) const override {
        if (!m_window || SDL_GetMouseFocus() != m_window) {
            return false;
        }
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        x = mx;
        y = my;
        return true;
    }
    bool leftButtonHeld() const override {
        return SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
    }
    bool rightButtonHeld() const override {
        return SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK;
    }

    bool pollMessage(WindowMessage& message) override {
        // A request to end (SIGTERM, SIGINT) ends the message pump, even in a mode switch.
        if (takeTerminationRequest()) {
            m_quitPosted = true;
        }
        while (m_pending.empty()) {
            if (m_quitPosted) {
                m_quitPosted = false;
                message = {Msg::Quit, 0, 0};
                return true;
            }
            // Right after a wait that pumped and then heard nothing from the display, the queue
            // is read as it is: pumping again would only ask the connection once more.
            SDL_Event event;
            const bool got = m_eventsPumped ? SDL_PeepEvents(&event, 1, SDL_GETEVENT,
                                                             SDL_FIRSTEVENT, SDL_LASTEVENT) > 0
                                            : SDL_PollEvent(&event) != 0;
            if (!got) {
                m_eventsPumped = false;
                return false;
            }
            if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
                m_resetPending = true;
                continue;
            }
            if (event.type == SDL_WINDOWEVENT && uncoversPixels(event.window.event)) {
                m_redrawPending = true;
            }
            // SDL follows a close with its quit only when no other window of the process is
            // open and no hint says otherwise: the close itself is what ends the game.
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                m_window && event.window.windowID == SDL_GetWindowID(m_window)) {
                m_pending.push_back({Msg::Destroy, 0, 0});
                continue;
            }
            std::vector<WindowMessage> out;
            translateSdlEvent(event, out);
            m_pending.insert(m_pending.end(), out.begin(), out.end());
        }
        message = m_pending.front();
        m_pending.pop_front();
        return true;
    }

    void postQuit() override { m_quitPosted = true; }
    void delay(uint32_t milliseconds) override { SDL_Delay(milliseconds); }

    void waitForMessages(double seconds) override {
        if (m_window) {
            // Events already read off the connection (a reply's wait reads them too) would
            // not wake the poll: the pump takes them in and sends what is queued to the server.
            SDL_PumpEvents();
            m_eventsPumped = true;
            if (m_quitPosted || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
                return;
            }
        }
        m_eventsPumped = !processInstance().waitForRequest(seconds, m_windowSystemFd) && m_window;
    }

    std::unique_ptr<GfxDevice> createDevice(const PresentParams& params,
                                            GfxStatus& status) override {
        if (!m_window) {
            status = GfxStatus::NotAvailable;
            return nullptr;
        }
        auto device =
            std::make_unique<SdlGfxDevice>(m_window, m_probe, &m_resetPending, &m_redrawPending);
        status = device->open(params);
        if (status != GfxStatus::Ok) {
            return nullptr;
        }
        return device;
    }

    void setDisplayLostHandler(std::function<void()> handler) override {
        m_onDisplayLost = std::move(handler);
    }

private:
    // The back end whose video is up; the display's loss is told to it.
    static SdlWindowBackend*& liveBackend() {
        static SdlWindowBackend* backend = nullptr;
        return backend;
    }

    // Exclusive full screen, as opposed to a desktop-sized window.
    bool changedDisplayMode() const {
        return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                               SDL_WINDOW_FULLSCREEN;
    }

    static void onDisplayLost() {
        if (SdlWindowBackend* backend = liveBackend(); backend && backend->m_onDisplayLost) {
            backend->m_onDisplayLost();
        }
        // The next start becomes the instance at once.
        processInstance().release();
    }

    std::unique_ptr<SdlDisplay> m_display;
    RendererProbe& m_probe = rendererProbe();
    SDL_Window* m_window = nullptr;
    // The display connection the window's events arrive on; -1 where there is none to watch.
    int m_windowSystemFd = -1;
    bool m_videoInit = false;
    bool m_quitPosted = false;
    bool m_resetPending = false;
    bool m_redrawPending = false;
    // The last wait pumped the events and the display sent nothing after.
    bool m_eventsPumped = false;
    std::deque<WindowMessage> m_pending;
    std::function<void()> m_onDisplayLost;
    std::string m_failure;
};

} // namespace

std::unique_ptr<WindowBackend> createSdlWindowBackend(std::unique_ptr<SdlDisplay> display) {
    return std::make_unique<SdlWindowBackend>(std::move(display));
}

std::unique_ptr<WindowBackend> createSdlWindowBackend() {
    return createSdlWindowBackend(createSdlDisplay());
}

} // namespace os
