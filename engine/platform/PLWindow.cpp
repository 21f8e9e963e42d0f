/*
 * Sizes the game from the desktop, then keeps one back-end window and one graphics device in step
 * with the chosen mode. initSettings has to run before setWindowed, because the mode code reads
 * the sizes it stores. setWindowed goes through applyWindowMode, which fills m_params, places the
 * window and creates or resets the device; the size getters, mouse scaling and fallback code then
 * read the mode from m_params. Per frame, processMessages feeds input to PLInputSystem, while
 * beginRender and present bracket the drawing and reset the device when it reports NotReset.
 */
#include "platform/PLWindow.h"

#include "WindowArt.h"
#include "core/KZApplicationInfo.h"
#include "core/KZLog.h"
#include "core/PLMisc.h"
#include "os/OsSingleInstance.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "platform/PLImageDecoders.h"
#include "platform/PLInputSystem.h"

#include <cstdlib>

namespace {

// A function-local static exists from its first use, so a back end can be handed over before any
// window is made.
std::unique_ptr<os::WindowBackend>& pendingBackend() {
    static std::unique_ptr<os::WindowBackend> backend;
    return backend;
}

const uint64_t kReturnKey = 13;
// Bits 29 and 30 of lParam follow the Win32 key message layout: Alt held, and key already down
// before this message.
const int64_t kAltBit = int64_t(1) << 29;
const int64_t kWasDownBit = int64_t(1) << 30;

// On failure decodePng leaves rgba empty and both sizes 0, so a caller that ignores the result
// still holds consistent values.
bool decodeArt(const unsigned char* png, size_t size, std::vector<uint8_t>& rgba, int32_t& width,
               int32_t& height) {
    PLMemoryReader reader(png, size);
    return decodePng(reader, rgba, width, height);
}

const char* statusName(os::GfxStatus status) {
    switch (status) {
    case os::GfxStatus::Ok:
        return "ok";
    case os::GfxStatus::Lost:
        return "device lost";
    case os::GfxStatus::NotReset:
        return "device not reset";
    case os::GfxStatus::NotAvailable:
        return "device not available";
    case os::GfxStatus::InvalidCall:
        return "presentation refused";
    case os::GfxStatus::OutOfMemory:
        return "out of video memory";
    case os::GfxStatus::Failed:
        break;
    }
    return "device creation failed";
}

} // namespace

void PLWindow::useBackend(std::unique_ptr<os::WindowBackend> backend) {
    pendingBackend() = std::move(backend);
}

PLWindow::PLWindow() {
    KZLOG_DEBUG("PLWindow::PLWindow");
    // Moving the pointer out empties the slot, so a later instance falls back to SDL unless
    // useBackend is called again.
    m_backend = std::move(pendingBackend());
    if (!m_backend) {
        m_backend = os::createSdlWindowBackend();
    }
    // The handler captures this and uses m_backend, so the destructor must unset it before the
    // back end goes.
    os::processInstance().setActivateHandler([this] { m_backend->restoreAndRaise(); });
    m_backend->setDisplayLostHandler([this] {
        KZLOG_DEBUG("PLWindow: the display is gone; the program ends");
        if (m_displayLostHook) {
            m_displayLostHook();
        }
    });
}

PLWindow::~PLWindow() {
    KZLOG_DEBUG("PLWindow::~PLWindow");
    // Raised first, while the device and back end still exist for the listeners.
    eventDestroyed.raise();
    os::processInstance().setActivateHandler(nullptr);
    // Reverse order of creation: the graphics object draws on the device, and the device came from
    // the back end.
    m_graphics.reset();
    m_device.reset();
    m_backend.reset();
    // The game area is static in PLGraphics and outlives this window, so it returns to the
    // 1280x768 that the members start with.
    PLGraphics::setGameArea(1280, 768);
}

void PLWindow::failWithoutDevice(const char* reason) {
    PLMisc::instance()->showMessageBox("Crash! Plaese re run this application", "Error");
    KZLOG_ERROR("No graphics device: %s", reason);
    std::exit(1);
}

bool PLWindow::initSettings(const PLWindowSettings& settings) {
    KZLOG_DEBUG("PLWindow::initSettings");
    KZApplicationInfo* info = KZApplicationInfo::get();
    if (!m_backend->initGraphics(info ? info->getWindowClassName() : std::string())) {
        // Nothing could show a box: the line goes to the log and standard error, and the
        // program ends rather than run on without a window.
        KZLOG_ERROR("%s", m_backend->graphicsFailure().c_str());
        std::exit(1);
    }
    m_resizable = settings.resizable;

    os::DisplayMode desktop;
    m_backend->desktopMode(desktop);
    KZLOG_DEBUG("current desktop width/height %d %d", desktop.width, desktop.height);
    m_desktopWidth = desktop.width;
    m_desktopHeight = desktop.height;

    // The height test guards the division. 1920x1080 gives 1.78 and a 1280 wide game; 1280x1024
    // gives 1.25 and 1024.
    m_wideDesktop =
        m_desktopHeight > 0 && static_cast<float>(double(m_desktopWidth) / m_desktopHeight) > 1.5f;
    m_gameWidth = m_wideDesktop ? 1280 : 1024;
    m_gameHeight = 768;
    PLGraphics::setGameArea(m_gameWidth, m_gameHeight);

    KZLOG_DEBUG("pre get dpi");
    int32_t dpi = 0;
    // An unreadable dpi leaves windowed mode allowed; only a known value other than 96 forbids it,
    // and toggleFullScreen is what honours that.
    if (!m_backend->screenDpi(dpi)) {
        KZLOG_DEBUG("could not confirm dpi");
    } else {
        KZLOG_DEBUG("confirmed dpi = %d", dpi);
        if (dpi != 96) {
            KZLOG_DEBUG("dpi != 100%%");
            m_canGoWindowed = false;
        }
    }
    KZLOG_DEBUG("post set process dpi aware");

    m_fullScreenWidth = m_desktopWidth;
    m_fullScreenHeight = m_desktopHeight;
    // If either side is too small, both are replaced. A 1024x600 desktop counts as wide, so
    // 1280x768 is sought among the display modes, and the desktop size comes back if it is not
    // listed.
    if (m_fullScreenWidth < m_gameWidth || m_fullScreenHeight < m_gameHeight) {
        m_fullScreenWidth = m_gameWidth;
        m_fullScreenHeight = m_gameHeight;
    }
    bool found = false;
    os::DisplayMode mode;
    for (int32_t i = 0; !found && m_backend->displayMode(i, mode); ++i) {
        KZLOG_DEBUG("supports %dx%d %d", mode.width, mode.height, mode.bitsPerPixel);
        found = mode.width == m_fullScreenWidth && mode.height == m_fullScreenHeight;
    }
    if (!found) {
        m_fullScreenWidth = m_desktopWidth;
        m_fullScreenHeight = m_desktopHeight;
    }

    m_maximised = settings.maximised;
    // Equality counts too: on a 1366x768 desktop the 1280x768 game fills the full height, leaving
    // no room for a window frame.
    if (m_gameWidth >= m_desktopWidth || m_gameHeight >= m_desktopHeight) {
        m_canGoWindowed = false;
        m_modeSwitchAllowed = false;
        KZLOG_DEBUG("can't go windowed");
    }
    if (KZApplicationInfo* app = KZApplicationInfo::get()) {
        m_title = app->getTitle();
    }
    // A second instance was turned away by the entry point; its requests reach the pump.
    m_initialised = true;
    return true;
}

int32_t PLWindow::getWidth() const {
    return m_params.windowed ? m_gameWidth : m_fullScreenWidth;
}

int32_t PLWindow::getHeight() const {
    return m_params.windowed ? m_gameHeight : m_fullScreenHeight;
}

// The right and bottom edges are exclusive, and a position that cannot be read counts as outside.
bool PLWindow::cursorInside() const {
    int32_t x = 0, y = 0;
    return m_backend->cursorPosition(x, y) && x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

bool PLWindow::setWindowed(bool windowed) {
    // While this is set, windowProc does not turn a Destroy message into the end of the program.
    m_switching = true;
    if (!windowed && m_backend->hasWindow()) {
        // Read before the window is resized for full screen, so that a later return to windowed
        // mode can show it maximised again.
        m_maximised = m_backend->isMaximised();
    }
    // Nothing is reset when the mode already holds, but listeners still get both events.
    if (m_modeApplied && m_params.windowed == windowed) {
        m_switching = false;
        eventModeApplied.raise();
        eventModeChanged.raise();
        return true;
    }
    if (!applyWindowMode(windowed)) {
        // Cleared on this way out too, or closing the window could never end the program.
        m_switching = false;
        return false;
    }
    m_switching = false;
    m_backend->show(windowed && m_resizable && m_maximised);
    m_backend->raise();
    m_modeApplied = true;
    // Taken again for the new size, so the next processMessages does not mistake the switch for
    // the cursor leaving.
    m_mouseInside = cursorInside();
    eventModeApplied.raise();
    eventModeChanged.raise();
    return true;
}

void PLWindow::createMainWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::vector<uint8_t> icon;
    int32_t iconWidth = 0, iconHeight = 0;
    decodeArt(kWindowIconPng, sizeof(kWindowIconPng), icon, iconWidth, iconHeight);
    m_backend->createWindow(m_title, x, y, width, height, m_resizable, icon, iconWidth);
}

bool PLWindow::applyWindowMode(bool windowed) {
    // Filled before the window and device calls, which read it. The frame keeps the game size in
    // both modes; only the outer size changes.
    m_params.windowed = windowed;
    m_params.width = windowed ? m_gameWidth : m_fullScreenWidth;
    m_params.height = windowed ? m_gameHeight : m_fullScreenHeight;
    m_params.frameWidth = m_gameWidth;
    m_params.frameHeight = m_gameHeight;
    if (windowed) {
        // Centres the window: 1280x768 on a 1920x1080 desktop lands at 320, 156.
        const int32_t x = m_desktopWidth / 2 - m_params.width / 2;
        const int32_t y = m_desktopHeight / 2 - m_params.height / 2;
        if (m_backend->hasWindow()) {
            m_backend->placeWindow(x, y, m_params.width, m_params.height, m_resizable);
        } else {
            createMainWindow(x, y, m_params.width, m_params.height);
        }
    } else {
        if (!m_backend->hasWindow()) {
            // The 100x100 size is provisional, since placeWindow sets the real one straight after.
            createMainWindow(0, 0, 100, 100);
        }
        m_backend->placeWindow(0, 0, m_params.width, m_params.height, false);
    }
    return createOrResetDevice() != os::GfxStatus::NotAvailable;
}

os::GfxStatus PLWindow::createOrResetDevice() {
    os::GfxStatus status = os::GfxStatus::Ok;
    if (m_device) {
        status = m_device->reset(m_params);
        // Stored before judgeResult, which may switch to windowed and reset again; the member then
        // keeps the newer outcome.
        m_lastDeviceResult = status;
        judgeResult(status);
        logDeviceNote();
        return status;
    }
    // Up to three tries, each ordinary failure followed by half a second's wait, so giving up
    // takes about 1.5 seconds.
    for (int attempt = 0; attempt < 3 && !m_device; ++attempt) {
        std::unique_ptr<os::GfxDevice> device = m_backend->createDevice(m_params, status);
        if (device) {
            m_graphics.reset();
            m_device = std::move(device);
            break;
        }
        if (status == os::GfxStatus::InvalidCall && !m_params.windowed) {
            // The full-screen mode was refused: windowed it is, from now on.
            setWindowed(true);
            m_modeSwitchAllowed = false;
            if (m_device) {
                return m_lastDeviceResult;
            }
            continue;
        }
        m_backend->delay(500);
    }
    if (!m_device) {
        failWithoutDevice(statusName(status));
    }
    m_lastDeviceResult = status;
    judgeResult(status);
    logDeviceNote();
    return status;
}

void PLWindow::logDeviceNote() {
    const std::string note = m_device ? m_device->takeNote() : std::string();
    if (!note.empty()) {
        KZLOG_DEBUG("%s", note.c_str());
    }
}

// Logs everything but Ok, and answers a refused full-screen presentation by going windowed.
void PLWindow::judgeResult(os::GfxStatus status) {
    switch (status) {
    case os::GfxStatus::Ok:
        return;
    case os::GfxStatus::Lost:
        KZLOG_ERROR("D3D Device Lost");
        break;
    case os::GfxStatus::InvalidCall:
        KZLOG_ERROR("D3D Invaild Call");
        // Windowed presentation has nothing further to fall back to.
        if (!m_params.windowed) {
            // The nested call sets m_params.windowed before it resets the device, so a second
            // refusal cannot recurse again.
            setWindowed(true);
            m_modeSwitchAllowed = false;
        }
        break;
    case os::GfxStatus::NotAvailable:
        KZLOG_ERROR("D3D NOT AVAILABLE");
        break;
    case os::GfxStatus::OutOfMemory:
        KZLOG_ERROR("D3D Out of Memory");
        break;
    default:
        break;
    }
    KZLOG_ERROR("D3D Not Ok");
}

bool PLWindow::toggleFullScreen() {
    // The target is the windowed flag: true means leaving full screen, which is what
    // m_canGoWindowed can forbid.
    const bool target = !m_params.windowed;
    if (target && !m_canGoWindowed) {
        return !m_params.windowed;
    }
    setWindowed(target);
    // Read again rather than derived from the target, because a refused full-screen mode may have
    // fallen back to windowed.
    return !m_params.windowed;
}

void PLWindow::destroyWindow() {
    KZLOG_DEBUG("PLWindow::destroy");
    m_backend->postQuit();
}

void PLWindow::windowProc(const os::WindowMessage& message) {
    using os::Msg;
    int64_t lParam = message.lParam;
    switch (message.message) {
    case Msg::Destroy:
        if (!m_switching) {
            m_backend->postQuit();
        }
        break;
    case Msg::SysKeyDown:
        // Alt+Enter, not its key repeats.
        if (message.wParam == kReturnKey && (lParam & kAltBit) && !(lParam & kWasDownBit)) {
            toggleFullScreen();
        }
        break;
    case Msg::MouseMove:
    case Msg::LButtonDown:
    case Msg::LButtonUp:
    case Msg::RButtonDown:
    case Msg::RButtonUp:
    case Msg::MButtonDown:
    case Msg::MButtonUp:
        // Full-screen positions are scaled to game coordinates: at 1920x1080 with a 1280x768 game,
        // 960, 540 becomes 640, 384. The size tests prevent division by zero.
        if (!m_params.windowed && getWidth() > 0 && getHeight() > 0) {
            const float x = static_cast<float>(os::positionX(lParam)) * m_gameWidth / getWidth();
            const float y = static_cast<float>(os::positionY(lParam)) * m_gameHeight / getHeight();
            lParam = os::packPosition(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
        break;
    default:
        break;
    }
    // Messages handled above are forwarded as well, with the scaled position for mouse input.
    PLInputSystem::instance()->handleMessage(this, message.message, message.wParam, lParam);
}

bool PLWindow::processMessages() {
    const bool foreground = m_backend->hasWindow() && m_backend->hasFocus();
    if (foreground != m_wasForeground) {
        if (m_focusHook) {
            m_focusHook(foreground);
        }
        if (foreground) {
            eventActivated.raise();
        } else {
            eventDeactivated.raise();
        }
        m_wasForeground = foreground;
    }
    // Every second frame while the window is in its normal state the playing sounds get their
    // volumes again; minimised or maximised it waits, looking every frame.
    if (!m_volumeRefreshPending) {
        m_volumeRefreshPending = true;
    } else if (m_backend->hasWindow() && m_backend->isNormal()) {
        if (KZSoundMgr* sounds = KZSoundMgr::existingInstance()) {
            sounds->refreshPlayingVolumes();
        }
        m_volumeRefreshPending = false;
    }
    m_backend->delay(1);
    // A later start asked this instance to come to the front.
    os::processInstance().answerKnocks();

    os::WindowMessage message;
    while (m_backend->pollMessage(message)) {
        if (message.message == os::Msg::Quit) {
            // Returns at once, leaving any messages queued behind the quit undelivered.
            return false;
        }
        windowProc(message);
    }
    if (m_backend->hasWindow()) {
        const bool inside = cursorInside();
        // Acts only on the step from inside to outside, so a cursor that stays outside causes no
        // repeated releases.
        if (inside != m_mouseInside && !inside) {
            releaseHeldButton();
        }
        m_mouseInside = inside;
    }
    return true;
}

void PLWindow::waitForMessages(double seconds) {
    m_backend->waitForMessages(seconds);
}

// Sends at most one release, the left button taking precedence, straight to the input system with
// a position of 0, 0.
void PLWindow::releaseHeldButton() {
    // Components never wait for a release that happened outside the window.
    if (m_backend->leftButtonHeld()) {
        PLInputSystem::instance()->handleMessage(this, os::Msg::LButtonUp, 0, 0);
    } else if (m_backend->rightButtonHeld()) {
        PLInputSystem::instance()->handleMessage(this, os::Msg::RButtonUp, 0, 0);
    }
}

PLGraphics* PLWindow::beginRender() {
    // A frame nobody can see costs a core's worth of drawing for nothing.
    if (!m_device || !m_backend->isVisible()) {
        return nullptr;
    }
    const os::GfxStatus status = m_device->testCooperativeLevel();
    logDeviceNote();
    switch (status) {
    case os::GfxStatus::Ok:
        m_device->clear();
        if (!m_graphics) {
            m_graphics = std::make_unique<PLGraphics>(*m_device);
        } else {
            m_graphics->restart();
        }
        return m_graphics.get();
    case os::GfxStatus::NotReset:
        // The frame is skipped even if the reset succeeds; drawing resumes with the next call.
        createOrResetDevice();
        return nullptr;
    default:
        return nullptr;
    }
}

bool PLWindow::isVisible() const {
    return m_backend && m_backend->hasWindow() && m_backend->isVisible();
}

void PLWindow::present() {
    if (!m_device) {
        return;
    }
    // Counted before the outcome is known, so presents that report a lost device are included.
    ++m_presents;
    switch (m_device->present()) {
    case os::GfxStatus::Lost:
        if (!m_lostPictureShown) {
            std::vector<uint8_t> rgba;
            int32_t width = 0, height = 0;
            if (decodeArt(kLostDevicePng, sizeof(kLostDevicePng), rgba, width, height)) {
                m_device->showPicture(rgba, width, height);
            }
            // Set even when decoding fails, so the art is decoded once per loss and not every
            // frame. A present that reports neither Lost nor NotReset arms it again.
            m_lostPictureShown = true;
        }
        break;
    case os::GfxStatus::NotReset:
        createOrResetDevice();
        break;
    default:
        m_lostPictureShown = false;
        break;
    }
}
