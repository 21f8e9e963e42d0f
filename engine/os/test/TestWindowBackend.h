// A window back end without a display: any desktop, DPI and mode list, focus, cursor and
// buttons set by the test, messages injected by the test, and a recording device that fails
// in each way the window handles.
#pragma once

#include "os/WindowBackend.h"
#include "os/test/RecordingRenderDevice.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace os {

struct TestWindowState {
    bool graphicsAvailable = true;
    std::string graphicsFailure = "Cannot open the test display";
    DisplayMode desktop{1920, 1080, 32};
    bool dpiKnown = true;
    int32_t dpi = 96;
    std::vector<DisplayMode> modes;

    bool windowCreated = false;
    std::string windowClass;
    std::string title;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool resizable = false;
    bool shown = false, maximised = false, minimised = false, focused = true;
    int32_t iconSize = 0;
    int raises = 0, restores = 0;

    bool cursorInside = false;
    int32_t cursorX = 0, cursorY = 0;
    bool leftHeld = false, rightHeld = false;

    std::deque<WindowMessage> messages;
    bool quitPosted = false;
    std::vector<uint32_t> delays;

    // Results of the next device creations (then Ok), of the next presents and of the
    // device test (each stays until changed).
    std::deque<GfxStatus> createResults;
    std::deque<GfxStatus> presentResults;
    std::deque<GfxStatus> resetResults;
    GfxStatus deviceStatus = GfxStatus::Ok;
    int createAttempts = 0;
    int resets = 0;
    int clears = 0;
    int presents = 0;
    bool presentWaitsForDisplay = true;
    bool presentChangesPixels = true;
    int32_t presentMove = -1;
    int picturesShown = 0;
    PresentParams params;
    RecordingRenderDevice* device = nullptr; // the live device, owned by the window
    // What the window asked to be called when the display is gone; the test calls it.
    std::function<void()> displayLostHandler;
};

class TestWindowBackend : public WindowBackend {
public:
    // The state stays with the test, which may change it between calls.
    explicit TestWindowBackend(TestWindowState& state) : m_state(state) {}

    bool initGraphics(const std::string& windowClass) override {
        m_state.windowClass = windowClass;
        return m_state.graphicsAvailable;
    }
    std::string graphicsFailure() const override { return m_state.graphicsFailure; }
    bool desktopMode(DisplayMode& mode) override;
    bool screenDpi(int32_t& dpi) override;
    bool displayMode(int32_t index, DisplayMode& mode) override;
    bool hasWindow() const override { return m_state.windowCreated; }
    void createWindow(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool resizable, const std::vector<uint8_t>& iconRgba,
                      int32_t iconSize) override;
    void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool resizable) override;
    void show(bool maximised) override;
    void raise() override { ++m_state.raises; }
    void restoreAndRaise() override;
    bool isMaximised() const override { return m_state.maximised; }
    bool isNormal() const override { return !m_state.maximised && !m_state.minimised; }
    bool isVisible() const override { return m_state.shown && !m_state.minimised; }
    bool hasFocus() const override { return m_state.focused; }
    bool cursorPosition(int32_t& x, int32_t& y) const override;
    bool leftButtonHeld() const override { return m_state.leftHeld; }
    bool rightButtonHeld() const override { return m_state.rightHeld; }
    bool pollMessage(WindowMessage& message) override;
    void postQuit() override { m_state.quitPosted = true; }
    void delay(uint32_t milliseconds) override { m_state.delays.push_back(milliseconds); }
    void waitForMessages(double seconds) override;
    std::unique_ptr<GfxDevice> createDevice(const PresentParams& params,
                                            GfxStatus& status) override;
    void setDisplayLostHandler(std::function<void()> handler) override {
        m_state.displayLostHandler = std::move(handler);
    }

private:
    TestWindowState& m_state;
};

} // namespace os
