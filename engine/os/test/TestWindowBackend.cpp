/*
 * Window calls only read or write the test's TestWindowState, which the back end and its device
 * hold by reference, so the state must outlive both. Device creation, reset and present each take
 * their next result from a scripted queue and succeed once it is empty. Drawing goes to a recorder
 * inside the device, which the test reaches through the state for as long as that device is the
 * current one.
 */
#include "os/test/TestWindowBackend.h"

#include "os/OsSingleInstance.h"

namespace os {

namespace {

class TestGfxDevice : public GfxDevice {
public:
    explicit TestGfxDevice(TestWindowState& state) : m_state(state) {
        m_draw.setOutputSize(state.params.width, state.params.height);
        state.device = &m_draw;
    }
    ~TestGfxDevice() override {
        // When a new device is created before the old one is destroyed, the state already points
        // at the new recorder, and clearing it here would lose the live device.
        if (m_state.device == &m_draw) {
            m_state.device = nullptr;
        }
    }

    int32_t outputWidth() const override { return m_draw.outputWidth(); }
    int32_t outputHeight() const override { return m_draw.outputHeight(); }
    void setClip(const ClipRect& clip) override { m_draw.setClip(clip); }
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override {
        m_draw.drawQuad(quad, texture, blend);
    }
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override {
        m_draw.drawLine(from, to, blend);
    }

    GfxStatus testCooperativeLevel() override { return m_state.deviceStatus; }
    GfxStatus reset(const PresentParams& params) override {
        // Counted before the result is known, so failed resets count too.
        ++m_state.resets;
        if (!m_state.resetResults.empty()) {
            const GfxStatus status = m_state.resetResults.front();
            m_state.resetResults.pop_front();
            // A failed reset returns before anything changes: size, textures and device status
            // stay as they were. With NotReset and one queued failure, the first reset returns
            // that failure and the second one succeeds.
            if (status != GfxStatus::Ok) {
                return status;
            }
        }
        m_state.params = params;
        m_draw.setOutputSize(params.width, params.height);
        // Makes the textures recorded so far stale, so pictures drawn after the reset count as new
        // uploads.
        m_draw.reset();
        // Only NotReset is cured by a reset; another scripted status stays until the test changes
        // it.
        if (m_state.deviceStatus == GfxStatus::NotReset) {
            m_state.deviceStatus = GfxStatus::Ok;
        }
        return GfxStatus::Ok;
    }
    void clear() override {
        ++m_state.clears;
        // Draws are dropped here and not in present(), so a test can still read a frame's draws
        // after it was presented.
        m_draw.clearDraws();
    }
    GfxStatus present() override {
        ++m_state.presents;
        if (m_state.presentResults.empty()) {
            return GfxStatus::Ok;
        }
        const GfxStatus status = m_state.presentResults.front();
        m_state.presentResults.pop_front();
        return status;
    }
    bool presentWaitsForDisplay() const override { return m_state.presentWaitsForDisplay; }
    bool lastPresentChangedPixels() const override { return m_state.presentChangesPixels; }
    int32_t lastPresentMove() const override { return m_state.presentMove; }
    void showPicture(const std::vector<uint8_t>&, int32_t, int32_t) override {
        ++m_state.picturesShown;
    }
    bool readPixels(std::vector<uint8_t>&) override { return false; }

private:
    TestWindowState& m_state;
    RecordingRenderDevice m_draw;
};

} // namespace

bool TestWindowBackend::desktopMode(DisplayMode& mode) {
    mode = m_state.desktop;
    return true;
}

bool TestWindowBackend::screenDpi(int32_t& dpi) {
    // Filled in even when the DPI is unknown; the return value tells whether it counts.
    dpi = m_state.dpi;
    return m_state.dpiKnown;
}

bool TestWindowBackend::displayMode(int32_t index, DisplayMode& mode) {
    // With two modes in the list, indexes 0 and 1 succeed and 2 returns false, which lets a caller
    // count upwards until the end.
    if (index < 0 || size_t(index) >= m_state.modes.size()) {
        return false;
    }
    mode = m_state.modes[size_t(index)];
    return true;
}

void TestWindowBackend::createWindow(const std::string& title, int32_t x, int32_t y, int32_t width,
                                     int32_t height, bool resizable, const std::vector<uint8_t>&,
                                     int32_t iconSize) {
    m_state.windowCreated = true;
    m_state.title = title;
    placeWindow(x, y, width, height, resizable);
    m_state.iconSize = iconSize;
}

void TestWindowBackend::placeWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                    bool resizable) {
    m_state.x = x;
    m_state.y = y;
    m_state.width = width;
    m_state.height = height;
    m_state.resizable = resizable;
}

void TestWindowBackend::show(bool maximised) {
    m_state.shown = true;
    m_state.maximised = maximised;
    m_state.minimised = false;
}

void TestWindowBackend::restoreAndRaise() {
    ++m_state.restores;
    ++m_state.raises;
    // The maximised flag is left alone, so a window that was maximised before it was minimised
    // comes back maximised.
    m_state.minimised = false;
}

bool TestWindowBackend::cursorPosition(int32_t& x, int32_t& y) const {
    x = m_state.cursorX;
    y = m_state.cursorY;
    return m_state.cursorInside;
}

bool TestWindowBackend::pollMessage(WindowMessage& message) {
    if (!m_state.messages.empty()) {
        message = m_state.messages.front();
        m_state.messages.pop_front();
        return true;
    }
    // Quit is a flag and not a queued message, so it comes out only after the queue has drained,
    // and once however often it was posted.
    if (m_state.quitPosted) {
        m_state.quitPosted = false;
        message = {Msg::Quit, 0, 0};
        return true;
    }
    return false;
}

std::unique_ptr<GfxDevice> TestWindowBackend::createDevice(const PresentParams& params,
                                                           GfxStatus& status) {
    ++m_state.createAttempts;
    status = GfxStatus::Ok;
    if (!m_state.createResults.empty()) {
        status = m_state.createResults.front();
        m_state.createResults.pop_front();
    }
    if (status != GfxStatus::Ok) {
        return nullptr;
    }
    // Must be stored before the device is made, as its constructor takes the output size from the
    // state.
    m_state.params = params;
    return std::make_unique<TestGfxDevice>(m_state);
}

void TestWindowBackend::waitForMessages(double seconds) {
    // Injected messages are there at once; only a knock can end the wait.
    if (m_state.messages.empty() && !m_state.quitPosted) {
        processInstance().waitForRequest(seconds);
    }
}

} // namespace os
