// The window half of the platform: desktop, display modes, the main window, its messages and
// its graphics device. Messages arrive in the form the window procedure above reads: virtual-key
// numbers in wParam, positions packed into the two signed 16-bit halves of lParam.
#pragma once

#include "os/RenderDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 32;
};

// Window messages, by our own numbers.
enum class Msg : uint32_t {
    None,
    Quit,       // ends the message pump
    Destroy,    // the window was closed
    KeyDown,    // wParam virtual key; lParam repeat count in bits 0-15, bit 30 key was down
    KeyUp,      // wParam virtual key
    SysKeyDown, // Alt combinations and F10; lParam bit 29 Alt held, bit 30 key was down
    SysKeyUp,
    Char,      // wParam one UTF-16 code unit
    MouseMove, // lParam x low 16 bits, y high 16 bits, signed, in window pixels
    LButtonDown,
    LButtonUp,
    RButtonDown,
    RButtonUp,
    MButtonDown,
    MButtonUp,
    MouseWheel, // wParam high 16 bits: signed delta, 120 a notch away from the user
};

struct WindowMessage {
    Msg message = Msg::None;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

inline int64_t packPosition(int32_t x, int32_t y) {
    return int64_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}
inline int32_t positionX(int64_t lParam) {
    return int16_t(uint16_t(lParam & 0xFFFF));
}
inline int32_t positionY(int64_t lParam) {
    return int16_t(uint16_t((lParam >> 16) & 0xFFFF));
}

enum class GfxStatus { Ok, Lost, NotReset, NotAvailable, InvalidCall, OutOfMemory, Failed };

// The presentation of the main window: windowed at the game size, or full screen.
struct PresentParams {
    bool windowed = true;
    int32_t width = 0;
    int32_t height = 0;
    // The size a frame is drawn at where the device draws in software: the finished frame is
    // stretched once to the window instead of every picture on its own. 0: the window's size.
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
};

// The graphics device of the main window: a render device with a life of its own.
class GfxDevice : public RenderDevice {
public:
    virtual GfxStatus testCooperativeLevel() = 0;
    // Applies new presentation parameters; pictures are made again from their CPU copies.
    virtual GfxStatus reset(const PresentParams& params) = 0;
    virtual void clear() = 0; // opaque black
    virtual GfxStatus present() = 0;
    // True when present waits for the display's next refresh, which then paces the frames.
    virtual bool presentWaitsForDisplay() const = 0;
    // False when the last present left the window's pixels as they were: the frame drew what
    // the one before it had. Devices that cannot tell answer true.
    virtual bool lastPresentChangedPixels() const { return true; }
    // How far the last present's changes moved, in whole frame pixels, when all they did was
    // move pictures of the frame before; 0 when nothing changed, -1 for any other change and
    // on devices that cannot tell.
    virtual int32_t lastPresentMove() const { return -1; }
    // Puts a picture straight on the window, outside the frame.
    virtual void showPicture(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) = 0;
    // The back buffer as RGBA bytes, rows top to bottom; false when it cannot be read.
    virtual bool readPixels(std::vector<uint8_t>& rgba) = 0;
    // A line for the log about how the device draws, once; empty when nothing changed.
    virtual std::string takeNote() { return {}; }
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // The device factory; false when there is no graphics at all. Windows made later carry the
    // class name (empty: the back end's default).
    virtual bool initGraphics(const std::string& windowClass) = 0;
    // Why initGraphics failed, in one line naming the display it could not open.
    virtual std::string graphicsFailure() const = 0;
    virtual bool desktopMode(DisplayMode& mode) = 0;
    // Dots per inch of the screen; false when it cannot be told.
    virtual bool screenDpi(int32_t& dpi) = 0;
    // The display's modes in order; false past the end.
    virtual bool displayMode(int32_t index, DisplayMode& mode) = 0;

    virtual bool hasWindow() const = 0;
    // Made hidden; shown by show().
    virtual void createWindow(const std::string& title, int32_t x, int32_t y, int32_t width,
                              int32_t height, bool resizable, const std::vector<uint8_t>& iconRgba,
                              int32_t iconSize) = 0;
    // Windowed: client area at (x, y) of the given size. Full screen is set by the device's
    // presentation parameters.
    virtual void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                             bool resizable) = 0;
    virtual void show(bool maximised) = 0;
    virtual void raise() = 0;
    // Brings a minimised window back and to the front.
    virtual void restoreAndRaise() = 0;
    virtual bool isMaximised() const = 0;
    virtual bool isNormal() const = 0; // neither minimised nor maximised
    // Shown and not minimised: what is drawn can be seen.
    virtual bool isVisible() const = 0;
    virtual bool hasFocus() const = 0;
    // Cursor in client pixels; false while it is not over the window.
    virtual bool cursorPosition(int32_t& x, int32_t& y) const = 0;
    virtual bool leftButtonHeld() const = 0;
    virtual bool rightButtonHeld() const = 0;

    // The next waiting message; false when none is left.
    virtual bool pollMessage(WindowMessage& message) = 0;
    virtual void postQuit() = 0;
    virtual void delay(uint32_t milliseconds) = 0;
    // Sleeps up to `seconds`, returning early when messages wait for the window or a later
    // start knocks: a hidden window that comes back is drawn at once.
    virtual void waitForMessages(double seconds) = 0;

    // Creates the device of the main window; null with the reason in status on failure.
    virtual std::unique_ptr<GfxDevice> createDevice(const PresentParams& params,
                                                    GfxStatus& status) = 0;

    // Called once when the connection to the display is gone for good, on the thread that
    // noticed, wherever the program was. The process ends as soon as it returns, without its
    // exit list: it must not call the window system or its device again.
    virtual void setDisplayLostHandler(std::function<void()> handler) = 0;
};

std::unique_ptr<WindowBackend> createSdlWindowBackend();

// Starts finding out, in a child process, whether the display has a GL driver on real
// hardware. Called before any other thread of the process exists; the SDL back end's window
// draws in software until the answer is in. The answer is kept in `verdictFile` (empty: not
// kept), and a later start on the same display reads it there instead of asking again.
void startRendererProbe(const std::string& verdictFile = {});

// Whether the SDL back end draws with SDL's software renderer: on the headless video drivers,
// and where the GL driver (named by its renderer string, null when unknown) is a software
// rasteriser.
bool wantsSoftwareRenderer(const char* videoDriver, const char* glRenderer);

} // namespace os
