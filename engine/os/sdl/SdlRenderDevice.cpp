#include "os/sdl/SdlRenderDevice.h"

namespace os {

namespace {

class SdlTexture : public DeviceTexture {
public:
    SdlTexture(SDL_Texture* texture, const std::shared_ptr<int>& token)
        : m_texture(texture), m_token(token) {}
    ~SdlTexture() override {
        // The renderer destroys its textures with it; only a live one needs telling.
        if (!m_token.expired()) {
            SDL_DestroyTexture(m_texture);
        }
    }
    bool belongsTo(const std::shared_ptr<int>& token) const { return m_token.lock() == token; }
    SDL_Texture* texture() const { return m_texture; }

private:
    SDL_Texture* m_texture;
    std::weak_ptr<int> m_token;
};

SDL_BlendMode sdlBlend(Blend blend) {
    switch (blend) {
    case Blend::None:
        return SDL_BLENDMODE_NONE;
    case Blend::Add:
        return SDL_BLENDMODE_ADD;
    case Blend::Alpha:
        break;
    }
    return SDL_BLENDMODE_BLEND;
}

} // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer) {
    attach(renderer);
}

SdlRenderDevice::~SdlRenderDevice() = default;

void SdlRenderDevice::attach(SDL_Renderer* renderer) {
    m_renderer = renderer;
    m_token = renderer ? std::make_shared<int>(0) : nullptr;
    m_clipApplied = false;
}

int32_t SdlRenderDevice::outputWidth() const {
    int w = 0, h = 0;
    if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
    }
    return w;
}

int32_t SdlRenderDevice::outputHeight() const {
    int w = 0, h = 0;
    if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
    }
    return h;
}

void SdlRenderDevice::setClip(const ClipRect& clip) {
    if (m_clipSet && clip == m_clip) {
        return;
    }
    m_clip = clip;
    m_clipSet = true;
    m_clipApplied = false;
}

void SdlRenderDevice::applyClip() {
    if (m_clipApplied || !m_renderer) {
        return;
    }
    if (m_clipSet) {
        const SDL_Rect rect{m_clip.left, m_clip.top, m_clip.right - m_clip.left,
                            m_clip.bottom - m_clip.top};
        SDL_RenderSetClipRect(m_renderer, &rect);
    } else {
        SDL_RenderSetClipRect(m_renderer, nullptr);
    }
    m_clipApplied = true;
}

SDL_Texture* SdlRenderDevice::textureFor(const TextureSource& source) {
    if (!source.cache || !source.rgba || source.width <= 0 || source.height <= 0) {
        return nullptr;
    }
    auto* cached = dynamic_cast<SdlTexture*>(source.cache->get());
    if (cached && cached->belongsTo(m_token)) {
        return cached->texture();
    }
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, source.width, source.height);
    if (!texture) {
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, source.rgba, source.width * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    *source.cache = std::make_shared<SdlTexture>(texture, m_token);
    return texture;
}

void SdlRenderDevice::drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) {
    if (!m_renderer) {
        return;
    }
    // SDL takes an empty clip rectangle for "no clipping"; here it means nothing shows.
    if (m_clipSet && (m_clip.right <= m_clip.left || m_clip.bottom <= m_clip.top)) {
        return;
    }
    SDL_Texture* sdlTexture = nullptr;
    if (texture) {
        sdlTexture = textureFor(*texture);
        if (!sdlTexture) {
            return;
        }
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, sdlBlend(blend));
    }
    applyClip();
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = {quad[i].x, quad[i].y};
        vertices[i].color = {quad[i].r, quad[i].g, quad[i].b, quad[i].a};
        vertices[i].tex_coord = {quad[i].u, quad[i].v};
    }
    static const int kIndices[6] = {0, 1, 2, 2, 1, 3};
    SDL_RenderGeometry(m_renderer, sdlTexture, vertices, 4, kIndices, 6);
}

void SdlRenderDevice::drawLine(const Vertex& from, const Vertex& to, Blend blend) {
    if (!m_renderer) {
        return;
    }
    if (m_clipSet && (m_clip.right <= m_clip.left || m_clip.bottom <= m_clip.top)) {
        return;
    }
    applyClip();
    SDL_SetRenderDrawBlendMode(m_renderer, sdlBlend(blend));
    SDL_SetRenderDrawColor(m_renderer, from.r, from.g, from.b, from.a);
    SDL_RenderDrawLineF(m_renderer, from.x, from.y, to.x, to.y);
}

namespace {

class SdlOffscreenCanvas : public OffscreenCanvas {
public:
    bool open(int32_t width, int32_t height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return false;
        }
        m_videoInit = true;
        // The software renderer draws into the window's own surface; no GL context is wanted.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_window = SDL_CreateWindow("canvas", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (!m_window) {
            return false;
        }
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer) {
            return false;
        }
        m_device.attach(m_renderer);
        return true;
    }
    ~SdlOffscreenCanvas() override {
        m_device.attach(nullptr);
        if (m_renderer) {
            SDL_DestroyRenderer(m_renderer);
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        if (m_videoInit) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    int32_t outputWidth() const override { return m_device.outputWidth(); }
    int32_t outputHeight() const override { return m_device.outputHeight(); }
    void setClip(const ClipRect& clip) override { m_device.setClip(clip); }
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override {
        m_device.drawQuad(quad, texture, blend);
    }
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override {
        m_device.drawLine(from, to, blend);
    }
    void clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawColor(m_renderer, r, g, b, a);
        SDL_RenderClear(m_renderer);
        m_device.forgetAppliedClip();
    }
    bool readPixels(std::vector<uint8_t>& rgba) override {
        const int w = outputWidth(), h = outputHeight();
        rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        return SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                    w * 4) == 0;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SdlRenderDevice m_device;
    bool m_videoInit = false;
};

} // namespace

std::unique_ptr<OffscreenCanvas> createOffscreenCanvas(int32_t width, int32_t height) {
    auto canvas = std::make_unique<SdlOffscreenCanvas>();
    if (!canvas->open(width, height)) {
        return nullptr;
    }
    return canvas;
}

} // namespace os
