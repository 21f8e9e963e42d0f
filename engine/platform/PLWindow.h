// The program's one window and its graphics device: the game area from the desktop, windowed
// or full-screen presentation (Alt+Enter between them), device creation and resets, the
// per-frame message pump with focus edges, and the frame bracket.
#pragma once

#include "core/KZEvent.h"
#include "core/KZSingleton.h"
#include "os/WindowBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PLGraphics;

struct PLWindowSettings {
    int32_t width = 1024; // requested sizes, not used: the desktop decides
    int32_t height = 768;
    bool resizable = false;
    bool maximised = false;
};

class PLWindow : public KZSingleton<PLWindow> {
    friend class KZSingleton<PLWindow>;

public:
    KZEvent<void()> eventModeApplied;
    KZEvent<void()> eventModeChanged;
    KZEvent<void()> eventActivated;
    KZEvent<void()> eventDeactivated;
    KZEvent<void()> eventDestroyed;

    // The back end the next instance() runs on; without one it uses SDL.
    static void useBackend(std::unique_ptr<os::WindowBackend> backend);

    // Measures the desktop and chooses the game area and the full-screen size.
    bool initSettings(const PLWindowSettings& settings);
    // Applies a mode, making the window and the device on first use; false only when the
    // device is not available.
    bool setWindowed(bool windowed);
    // True when the window is now full screen.
    bool toggleFullScreen();
    // False once the quit message arrived.
    bool processMessages();
    // Sleeps up to `seconds`, ending early when the window has messages or a later start knocks.
    void waitForMessages(double seconds);
    // Closes the window for good: the message pump then reports the end of the program.
    void destroyWindow();
    // A frame's drawing interface after clearing, or null when nothing may be drawn (no
    // device, or a window hidden or minimised); the caller then calls present(). The window
    // keeps it: each frame gets the same one back, started afresh.
    PLGraphics* beginRender();
    void present();
    // True when present waits for the display's refresh; otherwise the frame loop paces itself.
    bool presentWaitsForDisplay() const { return m_device && m_device->presentWaitsForDisplay(); }
    // False when the last present showed nothing new: the screen stands still.
    bool lastPresentChangedPixels() const {
        return !m_device || m_device->lastPresentChangedPixels();
    }
    // How far the last present's changes moved pictures, when that was all they did: 0 for
    // none, -1 for any other change.
    int32_t lastPresentMove() const { return m_device ? m_device->lastPresentMove() : -1; }
    // Frames handed to the device so far: a screen tells its first frame drawn by it.
    uint64_t presentCount() const { return m_presents; }
    // False while the window is hidden or minimised, or there is none.
    bool isVisible() const;

    // The drawing surface: the game size when windowed, the full-screen size otherwise.
    int32_t getWidth() const;
    int32_t getHeight() const;
    int32_t getGameWidth() const { return m_gameWidth; }
    int32_t getGameHeight() const { return m_gameHeight; }
    bool isWideDesktop() const { return m_wideDesktop; }
    bool canGoWindowed() const { return m_canGoWindowed; }
    bool isModeSwitchAllowed() const { return m_modeSwitchAllowed; }
    bool isWindowed() const { return m_params.windowed; }
    bool isSwitching() const { return m_switching; }
    int32_t getFullScreenWidth() const { return m_fullScreenWidth; }
    int32_t getFullScreenHeight() const { return m_fullScreenHeight; }
    os::GfxDevice* getDevice() const { return m_device.get(); }

    // Called on every focus edge with the new state, before eventActivated/eventDeactivated.
    void setFocusHook(std::function<void(bool hasFocus)> hook) { m_focusHook = std::move(hook); }
    // Called when the display has gone for good (its server ended, the session logged out),
    // wherever the program was; the program ends as soon as it returns. It may save, but must
    // not draw or touch the window.
    void setDisplayLostHook(std::function<void()> hook) { m_displayLostHook = std::move(hook); }

private:
    PLWindow();
    ~PLWindow();

    bool applyWindowMode(bool windowed);
    os::GfxStatus createOrResetDevice();
    void logDeviceNote();
    void judgeResult(os::GfxStatus status);
    [[noreturn]] void failWithoutDevice(const char* reason);
    void windowProc(const os::WindowMessage& message);
    void releaseHeldButton();
    bool cursorInside() const;
    void createMainWindow(int32_t x, int32_t y, int32_t width, int32_t height);

    std::unique_ptr<os::WindowBackend> m_backend;
    std::unique_ptr<os::GfxDevice> m_device;
    // Draws on m_device: made with the first frame it draws, gone with it.
    std::unique_ptr<PLGraphics> m_graphics;
    std::function<void(bool)> m_focusHook;
    std::function<void()> m_displayLostHook;

    bool m_initialised = false;
    bool m_modeApplied = false;
    bool m_switching = false;
    bool m_resizable = false;
    bool m_maximised = false;
    bool m_canGoWindowed = true;
    int32_t m_desktopWidth = 0, m_desktopHeight = 0;
    int32_t m_gameWidth = 1280, m_gameHeight = 768;
    int32_t m_fullScreenWidth = 0, m_fullScreenHeight = 0;
    std::string m_title;
    bool m_mouseInside = false;
    bool m_modeSwitchAllowed = true;
    bool m_wideDesktop = false;
    os::PresentParams m_params;
    bool m_wasForeground = false;
    bool m_volumeRefreshPending = false;
    bool m_lostPictureShown = false;
    uint64_t m_presents = 0;
    os::GfxStatus m_lastDeviceResult = os::GfxStatus::Ok;
};
