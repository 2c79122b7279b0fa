#pragma once
// Windows: top-level, child and pop-up windows that receive numbered
// messages in `handleMessage`.
//
// A Window object is created empty and gets its window with `create`; the
// window goes with `destroy` or with the object. WM_DESTROY reaches the
// subclass only when `destroy` runs while the subclass still exists, so a
// subclass that handles it calls `destroy()` in its own destructor.
// Destroying a window destroys its child windows first (their objects stay;
// they just no longer have a window).
//
// Painting: every window has a back buffer. An invalidated area is painted
// by WM_PAINT into the back buffer (get the canvas with `paintCanvas`) and
// then shown; drawing outside paint through `canvas()` (XOR cross-hairs,
// rubber bands) goes to the back buffer and is shown at once. Only the
// part that shows is painted: what lies under opaque child windows stays
// invalid until it shows. A window that paints in place (`paintInPlace`)
// keeps no back buffer until `canvas()` asks for one: WM_PAINT draws
// straight onto the top-level window's picture, the area it shows filled
// white first, as a fresh back buffer is.
//
// Threads: UI thread only, except `post` of message.h.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "cursor.h"
#include "message.h"
#include "region.h"
#include "types.h"

class QWidget;

namespace plat {

// Window styles.
namespace ws {
inline constexpr std::uint32_t Child = 1u << 0;        // inside the parent's client area
inline constexpr std::uint32_t Popup = 1u << 1;        // top-level without caption, owned by the parent
inline constexpr std::uint32_t Frameless = 1u << 2;    // top-level without system frame
inline constexpr std::uint32_t Tool = 1u << 3;         // no task-bar entry
inline constexpr std::uint32_t NoActivate = 1u << 4;   // showing it does not take the focus
inline constexpr std::uint32_t Translucent = 1u << 5;  // per-pixel alpha (layered window)
inline constexpr std::uint32_t Topmost = 1u << 6;
inline constexpr std::uint32_t Visible = 1u << 7;      // shown at creation
inline constexpr std::uint32_t Disabled = 1u << 8;
inline constexpr std::uint32_t Dialog = 1u << 9;       // top-level with a dialog frame
}  // namespace ws

enum class ShowCommand { Hide, Show, ShowNoActivate, Minimize, Maximize, Restore };

struct ScreenInfo {
    Rect geometry;  // the whole screen, in virtual-desktop coordinates
    Rect workArea;  // without task bars and docks
    bool primary = false;
};

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // `rect` is in the parent's client coordinates for a child, screen
    // coordinates otherwise. WM_CREATE is sent before the call returns; a
    // handler answering -1 makes creation fail. False when it failed.
    bool create(Window* parent, const Rect& rect, std::uint32_t style, const std::wstring& caption = {});
    void destroy();
    bool exists() const;
    Handle handle() const;
    Window* parent() const;
    std::uint32_t style() const;
    static Window* fromHandle(Handle h);  // null for a handle of another process or a gone window
    // The window's class name, as other programs ask for it (see
    // ipc::windowClassName): empty unless set; the controls that other
    // programs tell apart carry the system's names ("SysTreeView32").
    void setClassName(const std::wstring& name);
    std::wstring className() const;

    // The message procedure. Subclasses handle what they want and pass the
    // rest to the base, which does the default processing.
    virtual LResult handleMessage(Message& msg);
    // Default processing: WM_CLOSE destroys, WM_NCHITTEST answers from the
    // caption height and resize border, the rest answers 0.
    LResult defaultHandling(Message& msg);
    // Calls handleMessage now (what `send` does for a local window).
    LResult dispatch(std::uint32_t id, WParam wparam = 0, LParam lparam = 0);

    // ---- Geometry ---------------------------------------------------------------
    Rect windowRect() const;  // screen coordinates (GetWindowRect)
    Rect clientRect() const;  // (0, 0, width, height)
    // Child: parent client coordinates; top-level: screen coordinates.
    void move(const Rect& r, bool repaint = true);
    Rect geometryInParent() const;
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;
    Rect clientToScreen(const Rect& r) const;
    Rect screenToClient(const Rect& r) const;
    void setMinimumSize(Size s);

    // ---- Show state ---------------------------------------------------------------
    void show(ShowCommand cmd = ShowCommand::Show);
    void hide() { show(ShowCommand::Hide); }
    bool isVisible() const;
    bool isMinimized() const;
    bool isMaximized() const;
    void bringToFront();  // raise and activate (SetForegroundWindow)
    void raise();         // to the front of the top-level windows, without activating
    // Asks the desktop to draw attention to the top-level window (taskbar
    // flashing, FlashWindowEx) until it is activated or flash(false).
    // Desktops do not let a program take the focus from another, so a
    // window that wants the user raises itself and flashes.
    void flash(bool on);
    bool isFlashing() const;
    void setTopmost(bool on);
    // Ties this top-level window to another top-level window, of this
    // program or another (its owner), as an owned window is tied: the
    // window manager keeps it in front of the owner and raises, minimises
    // and switches them together (WM_TRANSIENT_FOR on X11). Takes effect
    // when the window is next shown. False where the window system cannot
    // tie them or the owner could not be reached.
    bool setOwnerWindow(Handle owner);
    // A dialog made without an owner that a menu or another window of this
    // program opens (a window kept for the program's life): each time it
    // shows it is tied to the window it is opened from (the active window,
    // else the program's largest), so that the window manager does not
    // stack it under that window. An owner set with setOwnerWindow stays.
    void keepInFrontOfOpener();
    void setOpacity(int alpha);  // whole-window alpha 0..255 (layered attributes)

    void setCaption(const std::wstring& text);
    std::wstring caption() const;

    // ---- Painting -------------------------------------------------------------------
    // Marks the area for WM_PAINT; with `now` the paint happens before the
    // call returns (InvalidateRect + UpdateWindow).
    void invalidate(bool now = false);
    void invalidate(const Rect& r, bool now = false);
    void update();  // paints what is invalid now
    // During WM_PAINT: the canvas on the back buffer, clipped to the invalid
    // area, and that area's bounding rectangle. Null outside WM_PAINT.
    Canvas* paintCanvas();
    Rect paintRect() const;
    // A canvas on the back buffer outside paint (GetDC). What it draws is
    // shown when the canvas goes. Invalid canvas without a window.
    Canvas canvas();
    // Paint straight onto the top-level window's picture, without a back
    // buffer of the window's own: for a window mostly under its children
    // (a frame, a view of panes), whose back buffer would be megabytes of
    // memory for a few lines of border. Its WM_PAINT must draw the whole
    // area asked for. Off by default.
    void paintInPlace(bool inPlace);
    // The part of the window (client coordinates) that its WM_PAINT always
    // covers with opaque pixels wherever it is asked to paint: that part is
    // not filled with the blank colour before the paint. Empty (the
    // default): all that is asked for is filled first.
    void setOpaquePaintArea(const Rect& area);
    // The window and its children rendered into an image (a screenshot).
    Image grab();
    // Layered window content: the image becomes the back buffer and the
    // window takes its size (UpdateLayeredWindow).
    void updateLayered(const Image& img, Point topLeft, int alpha = 255);

    // ---- Timers -----------------------------------------------------------------------
    // WM_TIMER with wparam = id every `ms` milliseconds until killed. Any id,
    // including an object's address; setting an id again restarts it.
    void setTimer(std::uintptr_t id, unsigned ms);
    void killTimer(std::uintptr_t id);

    // ---- Input --------------------------------------------------------------------------
    void setCapture();
    static void releaseCapture();
    static Handle capture();
    void setFocus();
    bool hasFocus() const;
    static Handle focus();
    // The window shown at a screen point (WindowFromPoint): the innermost
    // window of this process there, null over none.
    static Window* atScreenPoint(Point screen);
    void setCursor(const Cursor& c);
    // One WM_MOUSELEAVE when the mouse next leaves the window (TME_LEAVE).
    void trackMouseLeave();
    void enable(bool on);
    bool isEnabled() const;

    // Tooltips shown for rectangles of the client area; ids are the caller's.
    void setTooltip(int id, const Rect& r, const std::wstring& text);
    void removeTooltip(int id);
    std::wstring tooltipAt(Point client) const;

    // Shape of the window; an empty region restores the full rectangle.
    void setRegion(const Region& rgn);

    // Frameless top-level windows: the default WM_NCHITTEST answers HTCAPTION
    // for the top `height` pixels and the border codes within `border`
    // pixels of the edges; a press there drags or resizes the window.
    void setCaptionHeight(int height);
    void setResizeBorder(int border);

    // ---- Modal loop ---------------------------------------------------------------------
    // Runs messages until `endModalLoop`; the window's top-level parent is
    // disabled meanwhile. Returns the code given to endModalLoop.
    int runModalLoop();
    void endModalLoop(int code);
    bool inModalLoop() const;

    // ---- Screens ------------------------------------------------------------------------
    static std::vector<ScreenInfo> screens();
    static Rect workArea(Point screenPoint);  // of the screen holding the point
    // Where a top-level window of `size` goes centred on its owner: over
    // `owner`'s top-level window, else (none, or not showing) over this
    // program's active window, the one the user opened it from, else on the
    // work area of the screen under the mouse; kept inside the work area.
    static Rect centredOn(const Window* owner, Size size);
    // Moves this top-level window there, at its present size.
    void centreOn(const Window* owner);
    static Point cursorPos();  // screen coordinates
    // Confines the mouse pointer to a screen rectangle (right and bottom
    // excluded); none frees it. Emulated: pointer moves asked through
    // setCursorPos are clamped into it.
    static void clipCursor(const std::optional<Rect>& screen);
    static std::optional<Rect> cursorClip();
    // Moves the mouse pointer (screen coordinates), clamped into the cursor
    // clip, and returns where it was put. On the offscreen platform nothing
    // moves (no mouse event is made up).
    static Point setCursorPos(Point screen);

    // The underlying widget, for the platform layer itself (controls, web
    // view). Null without a window.
    QWidget* nativeWidget() const;

    struct Impl;
    Impl& impl() { return *impl_; }

protected:
    // Creates the widget; controls override it to supply their own.
    virtual QWidget* createWidget(QWidget* parent);
    // The control classes let the native widget process an event when the
    // handler passed it on; see controls/control.h.
    virtual bool isNativeControl() const { return false; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
