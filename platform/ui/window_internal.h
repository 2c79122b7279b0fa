#pragma once
// Private to platform/ui: the state behind a Window and the translation of
// Qt events into window messages.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "window.h"

class QEvent;

namespace plat::detail {

// The widget of a plain window: a back buffer painted by WM_PAINT.
class WindowWidget : public QWidget {
public:
    WindowWidget(Window* owner, QWidget* parent);
    ~WindowWidget() override;
    Window* owner = nullptr;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

// Translates input, focus, geometry and show events of `widget` into
// messages for `w`. Returns true when the event is consumed: always for a
// plain window; for a native control only when the handler did not ask for
// the default processing.
bool translateEvent(Window* w, QWidget* widget, QEvent* e);

// Watches the widgets of native controls (and their viewports).
class ControlEventFilter : public QObject {
public:
    explicit ControlEventFilter(Window* owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Window* owner_;
};

std::uint32_t mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers mods);
Window* ownerOf(const QWidget* widget);
// The edges a border hit-test code (HTLEFT .. HTBOTTOMRIGHT) sizes; none
// for other codes.
Qt::Edges edgesOf(int hit);

// The live window whose own widget `widget` is; null once that window was
// destroyed (its handle is gone from the table at once, while the widget
// lives on until the event loop deletes it). Widget subclasses and helpers
// that call back into their window find it through this, never through a
// kept pointer, which would outlive the window object.
Window* windowOfWidget(const QObject* widget);
template <class T>
T* liveOwner(const QObject* widget) {
    return static_cast<T*>(windowOfWidget(widget));
}

}  // namespace plat::detail

struct plat::Window::Impl {
    Window* self = nullptr;
    QPointer<QWidget> widget;
    std::unique_ptr<detail::ControlEventFilter> filter;
    std::uint32_t serial = 0;
    Handle handle = 0;
    Window* parent = nullptr;
    std::vector<Window*> children;
    std::uint32_t style = 0;
    // keepInFrontOfOpener: tied as shown to the window it is opened from.
    bool tieToOpener = false;
    std::wstring className;

    QImage back;
    QRegion invalid;
    // The part of a fresh back buffer not painted yet: it is filled with the
    // window's blank colour only as it is painted, so that the pages of a
    // window mostly under its children (a frame, a view of panes) are
    // neither cleared nor painted.
    QRegion blank;
    // Painted straight onto the top-level window's picture (paintInPlace).
    bool inPlace = false;
    // What the window's paint covers wherever asked (setOpaquePaintArea).
    QRect opaquePaint;
    Canvas* paintCanvas = nullptr;
    QRect paintRect;

    std::map<std::uintptr_t, std::unique_ptr<QTimer>> timers;
    bool trackLeave = false;
    struct Tip {
        Rect rect;
        std::wstring text;
    };
    std::map<int, Tip> tooltips;
    int captionHeight = 0;
    int resizeBorder = 0;
    Cursor cursor;

    QEventLoop* modalLoop = nullptr;
    // Set by defaultHandling: the native control may process the event.
    bool defaultRequested = false;
    bool destroying = false;
    // Set by flash(true) until the window is activated or flash(false).
    bool flashing = false;
    // The input-method text committed by the WM_IME_COMPOSITION being sent.
    std::wstring imeResult;

    void ensureBackBuffer();
    // Paints the invalid part of `within` (all of it unless given).
    void runPaint(const std::optional<QRegion>& within = std::nullopt);
    // Fills what is still blank of the back buffer in `region`.
    void clearBlank(const QRegion& region);
    // Paints `asked` straight onto `device`, the picture `p` paints on,
    // when the window paints in place and the device allows it; false,
    // with nothing done, otherwise.
    bool paintInPlace(QPainter& p, const QRegion& asked);
    // The widget went (deleted by Qt with its parent, or by destroy).
    void widgetGone();
    int hitTest(QPoint local) const;
};
