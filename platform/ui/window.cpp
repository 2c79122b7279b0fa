#include "window.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "big_image.h"
#include "canvas_internal.h"
#include "cursor_internal.h"
#include "image_internal.h"
#include "internal.h"
#include "opaque_copy.h"
#include "qt_convert.h"
#include "window_internal.h"

namespace plat {

namespace {
Handle captureHandle = 0;
const char* const kOwnerProperty = "plat.window";

// Makes a destroyed window unreachable from its widget. The widget lives on
// until the event loop deletes it, and the functions connected to its
// signals, or to those of its inner objects (a web page, a combo box's line
// edit, a tree's model), hold the window object, which may be gone by then:
// a page title that arrives late would call into freed memory. Blocked
// objects deliver no signal (`destroyed` still goes out, so Qt's own
// guards keep working); the widget is hidden and about to go, so nothing
// it would tell matters any more.
void silenceWidget(QWidget* w) {
    w->blockSignals(true);
    for (QObject* inner : w->findChildren<QObject*>()) inner->blockSignals(true);
}
}  // namespace

// ---- WindowWidget -----------------------------------------------------------------

namespace detail {

WindowWidget::WindowWidget(Window* o, QWidget* parent) : QWidget(parent), owner(o) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Committed input-method text arrives as WM_IME_COMPOSITION.
    setAttribute(Qt::WA_InputMethodEnabled);
}

WindowWidget::~WindowWidget() = default;

bool WindowWidget::event(QEvent* e) {
    if (owner && translateEvent(owner, this, e)) return true;
    return QWidget::event(e);
}

void WindowWidget::paintEvent(QPaintEvent* e) {
    if (!owner) return;
    Window::Impl& impl = owner->impl();
    QPainter p(this);
    if (impl.paintInPlace(p, e->region())) return;
    impl.ensureBackBuffer();
    // Only what Qt asks for: the parts under opaque children are left
    // invalid and are painted when they show.
    if (!impl.invalid.isEmpty()) impl.runPaint(e->region());
    if (impl.style & ws::Translucent) p.setCompositionMode(QPainter::CompositionMode_Source);
    // An opaque window's picture is copied straight onto the backing store
    // where the painter writes to an image (opaque_copy.h), within the
    // area Qt asks for.
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    QPoint shift;
    if (!(impl.style & ws::Translucent) && device && device->devType() == QInternal::Image &&
        detail::copiesOpaque(p, *static_cast<QImage*>(device), impl.back, shift)) {
        auto& image = *static_cast<QImage*>(device);
        detail::makePagesOnce(image);
        QRegion where = e->region().intersected(impl.back.rect()).translated(shift).intersected(image.rect());
        if (const QRegion system = engine->systemClip(); !system.isEmpty()) where &= system;
        detail::copyOpaque(image, where, impl.back, -shift);
        return;
    }
    for (const QRect& r : e->region()) p.drawImage(r, impl.back, r);
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (owner) owner->dispatch(WM_CLOSE);
}

Window* windowOfWidget(const QObject* widget) {
    if (!widget) return nullptr;
    const QVariant v = widget->property(kOwnerProperty);
    return v.isValid() ? detail::lookupWindow(v.toULongLong()) : nullptr;
}

Window* ownerOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kOwnerProperty);
        if (v.isValid()) {
            Window* win = detail::lookupWindow(v.toULongLong());
            if (win) return win;
        }
    }
    return nullptr;
}

}  // namespace detail

// ---- Impl ---------------------------------------------------------------------------

void Window::Impl::ensureBackBuffer() {
    if (!widget) return;
    const QSize sz = widget->size().expandedTo(QSize(1, 1));
    if (back.size() == sz) return;
    const bool alpha = style & ws::Translucent;
    QImage fresh = detail::bigImage(sz, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (!back.isNull()) {
        // A resized window keeps its picture where it still fits.
        fresh.fill(alpha ? QColor(0, 0, 0, 0) : QColor(255, 255, 255));
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, back);
        blank = QRegion();
    } else {
        blank = QRegion(fresh.rect());
    }
    back = fresh;
    invalid = QRegion(back.rect());
}

void Window::Impl::clearBlank(const QRegion& region) {
    const QRegion fill = blank.intersected(region);
    if (fill.isEmpty()) return;
    blank -= fill;
    const QColor colour = (style & ws::Translucent) ? QColor(0, 0, 0, 0) : QColor(255, 255, 255);
    QPainter p(&back);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : fill) p.fillRect(r, colour);
}

bool Window::Impl::paintInPlace(QPainter& p, const QRegion& asked) {
    if (!inPlace || !back.isNull() || (style & ws::Translucent) || !widget) return false;
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto& image = *static_cast<QImage*>(device);
    QPoint shift;
    if (!detail::writesStraight(p, image, shift)) return false;
    const QRect placed = widget->rect().translated(shift);
    if (!image.rect().contains(placed)) return false;
    detail::makePagesOnce(image);
    QRegion region = asked.intersected(widget->rect());
    if (const QRegion system = engine->systemClip(); !system.isEmpty()) region &= system.translated(-shift);
    if (region.isEmpty()) return true;
    // The window's part of the device's pixels, in the window's own
    // coordinates, as its back buffer for this paint only: the painter's
    // memory is written while it paints, as a kept picture's copy is.
    auto* pixels = const_cast<uchar*>(std::as_const(image).constBits()) +
                   static_cast<qsizetype>(placed.top()) * image.bytesPerLine() + static_cast<qsizetype>(placed.left()) * 4;
    back = QImage(pixels, placed.width(), placed.height(), image.bytesPerLine(), image.format());
    // Nothing of the picture is kept: the area asked for is painted afresh,
    // white first.
    blank = region;
    invalid += region;
    runPaint(region);
    back = QImage();
    blank = QRegion();
    return true;
}

void Window::Impl::runPaint(const std::optional<QRegion>& within) {
    QRegion region = invalid.intersected(back.rect());
    if (within) region &= *within;
    invalid -= region;
    if (region.isEmpty()) return;
    if (!opaquePaint.isEmpty() && region.intersects(opaquePaint)) {
        // The paint covers this part itself: a fill first would be written
        // over at once.
        const QRegion covered = region.intersected(opaquePaint);
        blank -= covered;
        clearBlank(region.subtracted(covered));
    } else {
        clearBlank(region);
    }
    auto ci = std::make_unique<Canvas::Impl>(&back);
    ci->baseClip = region;
    ci->applyClip();
    Canvas canvas(std::move(ci));
    paintCanvas = &canvas;
    paintRect = region.boundingRect();
    self->dispatch(WM_PAINT);
    paintCanvas = nullptr;
}

void Window::Impl::widgetGone() {
    if (destroying) return;
    // Qt deleted the widget with its parent: the window is gone.
    destroying = true;
    self->dispatch(WM_DESTROY);
    while (!timers.empty()) self->killTimer(timers.begin()->first);
    if (parent) {
        auto& siblings = parent->impl().children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
    parent = nullptr;
    if (serial) detail::unregisterWindow(serial);
    serial = 0;
    handle = 0;
    widget = nullptr;
    destroying = false;
}

int Window::Impl::hitTest(QPoint local) const {
    if (!widget) return HTNOWHERE;
    const int w = widget->width(), h = widget->height(), b = resizeBorder;
    if (b > 0 && !widget->isMaximized()) {
        const bool left = local.x() < b, right = local.x() >= w - b;
        const bool top = local.y() < b, bottom = local.y() >= h - b;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if (captionHeight > 0 && local.y() < captionHeight) return HTCAPTION;
    return HTCLIENT;
}

// ---- Window ---------------------------------------------------------------------------

Window::Window() : impl_(new Impl) { impl_->self = this; }

Window::~Window() { destroy(); }

QWidget* Window::createWidget(QWidget* parent) { return new detail::WindowWidget(this, parent); }

bool Window::create(Window* parent, const Rect& rect, std::uint32_t style, const std::wstring& caption) {
    if (exists() || !QApplication::instance()) return false;
    const bool child = style & ws::Child;
    if (child && (!parent || !parent->exists())) return false;
    QWidget* parentWidget = parent && parent->exists() ? parent->nativeWidget() : nullptr;

    QWidget* w = createWidget(parentWidget);
    if (!w) return false;
    impl_->widget = w;
    impl_->style = style;
    impl_->parent = parent;
    impl_->serial = detail::registerWindow(this);
    impl_->handle = makeHandle(currentProcessId(), impl_->serial);
    w->setProperty(kOwnerProperty, QVariant::fromValue<qulonglong>(impl_->handle));
    if (parent) parent->impl_->children.push_back(this);
    // The filter is also the guard of the widget's end: when Qt deletes the
    // widget with its parent, the window is gone; when `destroy` deletes it,
    // the filter goes first and nothing is reported twice.
    impl_->filter = std::make_unique<detail::ControlEventFilter>(this);
    QObject::connect(w, &QObject::destroyed, impl_->filter.get(), [impl = impl_.get()] { impl->widgetGone(); });

    if (!child) {
        Qt::WindowFlags f = Qt::Window;
        if (style & ws::Dialog) f = Qt::Dialog;
        if (style & ws::Tool) f = Qt::Tool;
        if (style & (ws::Frameless | ws::Popup)) f |= Qt::FramelessWindowHint;
        if (style & ws::Topmost) f |= Qt::WindowStaysOnTopHint;
        if (style & ws::NoActivate) {
            f |= Qt::WindowDoesNotAcceptFocus;
            w->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        w->setWindowFlags(f);
        if (style & ws::Tool) detail::keepOffTaskbar(*w);
        if (style & ws::Translucent) w->setAttribute(Qt::WA_TranslucentBackground);
    }
    w->setGeometry(qt::rect(rect));
    if (!caption.empty()) w->setWindowTitle(qt::str(caption));
    if (style & ws::Disabled) w->setEnabled(false);
    // A child without ws::Visible stays hidden when its parent shows.
    if (child && !(style & ws::Visible)) w->hide();

    if (dispatch(WM_CREATE) == -1) {
        destroy();
        return false;
    }
    if (exists() && (style & ws::Visible)) show(style & ws::NoActivate ? ShowCommand::ShowNoActivate : ShowCommand::Show);
    return exists();
}

void Window::destroy() {
    if (!impl_->widget || impl_->destroying) return;
    impl_->destroying = true;
    dispatch(WM_DESTROY);
    // Children first lose their windows (and get WM_DESTROY), as on Windows.
    auto children = impl_->children;
    for (Window* c : children) c->destroy();
    while (!impl_->timers.empty()) killTimer(impl_->timers.begin()->first);
    if (captureHandle == impl_->handle) releaseCapture();
    if (impl_->modalLoop) impl_->modalLoop->exit(IDCANCEL);
    if (impl_->parent) {
        auto& siblings = impl_->parent->impl_->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    detail::dropHotKeys(impl_->handle);
    detail::unregisterWindow(impl_->serial);
    QWidget* w = impl_->widget;
    if (auto* ww = dynamic_cast<detail::WindowWidget*>(w)) ww->owner = nullptr;
    if (impl_->filter) w->removeEventFilter(impl_->filter.get());
    impl_->filter.reset();
    silenceWidget(w);
    w->hide();
    // The widget may be in the middle of one of its own events (WM_CLOSE).
    w->deleteLater();
    impl_->widget = nullptr;
    impl_->serial = 0;
    impl_->handle = 0;
    impl_->back = QImage();
    impl_->invalid = QRegion();
    impl_->blank = QRegion();
    impl_->destroying = false;
}

bool Window::exists() const { return !impl_->widget.isNull() && impl_->handle != 0; }
Handle Window::handle() const { return impl_->handle; }
Window* Window::parent() const { return impl_->parent; }
std::uint32_t Window::style() const { return impl_->style; }
void Window::setClassName(const std::wstring& name) { impl_->className = name; }
std::wstring Window::className() const { return impl_->className; }
Window* Window::fromHandle(Handle h) { return detail::lookupWindow(h); }
QWidget* Window::nativeWidget() const { return impl_->widget.data(); }

LResult Window::handleMessage(Message& msg) { return defaultHandling(msg); }

LResult Window::defaultHandling(Message& msg) {
    impl_->defaultRequested = true;
    switch (msg.id) {
        case WM_CLOSE: destroy(); return 0;
        case WM_NCHITTEST: {
            if (!impl_->widget) return HTNOWHERE;
            QPoint local = impl_->widget->mapFromGlobal(QPoint(xFromLParam(msg.lparam), yFromLParam(msg.lparam)));
            return impl_->hitTest(local);
        }
        default: return 0;
    }
}

LResult Window::dispatch(std::uint32_t id, WParam wparam, LParam lparam) {
    Message m{id, wparam, lparam};
    return handleMessage(m);
}

// ---- Geometry ----------------------------------------------------------------------------

Rect Window::windowRect() const {
    QWidget* w = impl_->widget;
    if (!w) return {};
    if (w->isWindow()) return qt::rect(w->frameGeometry());
    return Rect::fromSize(w->mapToGlobal(QPoint(0, 0)).x(), w->mapToGlobal(QPoint(0, 0)).y(), w->width(), w->height());
}

Rect Window::clientRect() const {
    QWidget* w = impl_->widget;
    return w ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

void Window::move(const Rect& r, bool repaint) {
    QWidget* w = impl_->widget;
    if (!w) return;
    w->setGeometry(qt::rect(r.normalized()));
    if (repaint) invalidate();
}

Rect Window::geometryInParent() const {
    QWidget* w = impl_->widget;
    return w ? qt::rect(w->geometry()) : Rect{};
}

Point Window::clientToScreen(Point p) const {
    QWidget* w = impl_->widget;
    return w ? qt::point(w->mapToGlobal(qt::point(p))) : p;
}

Point Window::screenToClient(Point p) const {
    QWidget* w = impl_->widget;
    return w ? qt::point(w->mapFromGlobal(qt::point(p))) : p;
}

Rect Window::clientToScreen(const Rect& r) const {
    Point a = clientToScreen(r.topLeft());
    return r.offset(a.x - r.left, a.y - r.top);
}

Rect Window::screenToClient(const Rect& r) const {
    Point a = screenToClient(r.topLeft());
    return r.offset(a.x - r.left, a.y - r.top);
}

void Window::setMinimumSize(Size s) {
    if (impl_->widget) impl_->widget->setMinimumSize(qt::size(s));
}

// ---- Show state ------------------------------------------------------------------------------

namespace {

// Qt forgets its active widget window when the window hides, but not the
// window system's focus: a window hidden and shown again before the focus
// left it for good has the keyboard while Qt names no active window, and
// asking the window system for the focus changes nothing it would report.
void resumeActivation(QWidget* top) {
    if (top->isVisible() && QGuiApplication::focusWindow() == top->windowHandle() &&
        QApplication::activeWindow() != top)
        QApplication::setActiveWindow(top);
}

}  // namespace

void Window::show(ShowCommand cmd) {
    QWidget* w = impl_->widget;
    if (!w) return;
    if (impl_->tieToOpener && w->isWindow() && cmd != ShowCommand::Hide && cmd != ShowCommand::Minimize &&
        !(impl_->style & ws::Popup))
        detail::tieAsShown(*w, w->parentWidget());
    switch (cmd) {
        case ShowCommand::Hide: w->hide(); break;
        case ShowCommand::Show:
            w->show();
            if (w->isWindow() && !(impl_->style & ws::NoActivate)) {
                w->activateWindow();
                resumeActivation(w);
            }
            break;
        case ShowCommand::ShowNoActivate: {
            const bool had = w->testAttribute(Qt::WA_ShowWithoutActivating);
            w->setAttribute(Qt::WA_ShowWithoutActivating);
            w->show();
            w->setAttribute(Qt::WA_ShowWithoutActivating, had);
            break;
        }
        case ShowCommand::Minimize: w->showMinimized(); break;
        case ShowCommand::Maximize: w->showMaximized(); break;
        case ShowCommand::Restore: w->showNormal(); break;
    }
}

bool Window::isVisible() const { return impl_->widget && impl_->widget->isVisible(); }
bool Window::isMinimized() const { return impl_->widget && impl_->widget->isMinimized(); }
bool Window::isMaximized() const { return impl_->widget && impl_->widget->isMaximized(); }

void Window::keepInFrontOfOpener() { impl_->tieToOpener = true; }

void Window::bringToFront() {
    QWidget* w = impl_->widget;
    if (!w) return;
    QWidget* top = w->window();
    if (impl_->tieToOpener && !top->isVisible() && !(impl_->style & ws::Popup))
        detail::tieAsShown(*top, top->parentWidget());
    if (top->isMinimized()) top->showNormal();
    if (!top->isVisible()) top->show();
    top->raise();
    top->activateWindow();
    resumeActivation(top);
    // Windows of other programs shown over this one come along.
    if (Window* topWindow = detail::windowOfWidget(top)) detail::noteRaised(topWindow);
}

void Window::raise() {
    QWidget* w = impl_->widget;
    if (!w) return;
    QWidget* top = w->window();
    top->raise();
    // Windows of other programs shown over this one come along.
    if (Window* topWindow = detail::windowOfWidget(top)) detail::noteRaised(topWindow);
}

void Window::flash(bool on) {
    QWidget* w = impl_->widget;
    if (!w) return;
    impl_->flashing = on && !w->window()->isActiveWindow();
    if (impl_->flashing) QApplication::alert(w->window(), 0);
}

bool Window::isFlashing() const {
    QWidget* w = impl_->widget;
    // Activation ends the request, as the taskbar stops flashing then.
    if (impl_->flashing && w && w->window()->isActiveWindow()) impl_->flashing = false;
    return impl_->flashing;
}

void Window::setTopmost(bool on) {
    QWidget* w = impl_->widget;
    if (!w || !w->isWindow()) return;
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) w->show();  // changing flags hides a window
}

void Window::setOpacity(int alpha) {
    if (impl_->widget) impl_->widget->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void Window::setCaption(const std::wstring& text) {
    if (impl_->widget) impl_->widget->setWindowTitle(qt::str(text));
}

std::wstring Window::caption() const { return impl_->widget ? qt::wstr(impl_->widget->windowTitle()) : std::wstring(); }

// ---- Painting -----------------------------------------------------------------------------------

void Window::invalidate(bool now) {
    if (impl_->widget) invalidate(clientRect(), now);
}

void Window::invalidate(const Rect& r, bool now) {
    QWidget* w = impl_->widget;
    if (!w) return;
    QRect q = qt::rect(r.normalized()).intersected(w->rect());
    if (q.isEmpty()) return;
    if (isNativeControl()) {
        w->update(q);
        if (now) w->repaint(q);
        return;
    }
    impl_->invalid += q;
    if (now)
        update();
    else
        w->update(q);
}

void Window::update() {
    QWidget* w = impl_->widget;
    if (!w || impl_->invalid.isEmpty()) return;
    if (w->isVisible()) {
        w->repaint(impl_->invalid);
    } else if (!impl_->inPlace || !impl_->back.isNull()) {
        // Hidden windows still paint into their back buffer, so that a
        // later grab or show sees the current picture (a window painting in
        // place paints when it shows or is grabbed).
        impl_->ensureBackBuffer();
        impl_->runPaint();
    }
}

Canvas* Window::paintCanvas() { return impl_->paintCanvas; }
Rect Window::paintRect() const { return qt::rect(impl_->paintRect); }

Canvas Window::canvas() {
    if (!impl_->widget || isNativeControl()) {
        return Canvas(std::make_unique<Canvas::Impl>(nullptr));
    }
    const bool kept = !impl_->back.isNull();
    impl_->ensureBackBuffer();
    // A window painting in place keeps its picture from now on, painted
    // first as it shows, so that what is drawn lands on it.
    if (!kept && impl_->inPlace) impl_->runPaint();
    // Drawing outside a paint lands on the picture as it will show.
    impl_->clearBlank(impl_->blank);
    auto ci = std::make_unique<Canvas::Impl>(&impl_->back);
    QPointer<QWidget> w = impl_->widget;
    ci->onEnd = [w] {
        if (w) w->update();
    };
    return Canvas(std::move(ci));
}

void Window::setOpaquePaintArea(const Rect& area) { impl_->opaquePaint = qt::rect(area); }

void Window::paintInPlace(bool inPlace) {
    if (impl_->inPlace == inPlace) return;
    impl_->inPlace = inPlace;
    if (!inPlace || impl_->back.isNull() || !impl_->widget) return;
    // The kept picture goes: the window paints afresh where it shows.
    impl_->back = QImage();
    impl_->blank = QRegion();
    impl_->invalid = QRegion(impl_->widget->rect());
    impl_->widget->update();
}

Image Window::grab() {
    Image img;
    if (!impl_->widget) return img;
    QWidget* w = impl_->widget;
    // A translucent window keeps its alpha in the picture.
    const bool alpha = impl_->style & ws::Translucent;
    // Its pages made in one go: a fresh window-sized picture faults in page
    // by page otherwise, which costs more than the drawing.
    QImage out = detail::bigImage(w->size().expandedTo(QSize(1, 1)),
                                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(alpha ? QColor(0, 0, 0, 0) : QColor(255, 255, 255));
    w->render(&out, QPoint(), QRegion(), alpha ? QWidget::DrawChildren : QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Converted where it lies: a converted copy of a picture this size is
    // made in pieces on Qt's thread pool, which on a busy machine costs tens
    // of milliseconds (and fresh pages) for one pass over the pixels.
    out.convertTo(QImage::Format_ARGB32_Premultiplied);
    img.impl().image = std::move(out);
    return img;
}

void Window::updateLayered(const Image& img, Point topLeft, int alpha) {
    QWidget* w = impl_->widget;
    if (!w || img.isNull()) return;
    impl_->back = img.impl().image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    impl_->invalid = QRegion();
    impl_->blank = QRegion();
    w->setGeometry(QRect(qt::point(topLeft), impl_->back.size()));
    w->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
    w->update();
}

// ---- Timers ----------------------------------------------------------------------------------------

void Window::setTimer(std::uintptr_t id, unsigned ms) {
    if (!impl_->widget) return;
    auto& t = impl_->timers[id];
    if (!t) {
        t = std::make_unique<QTimer>();
        Window* self = this;
        QObject::connect(t.get(), &QTimer::timeout, [self, id] {
            if (self->exists()) self->dispatch(WM_TIMER, id, 0);
        });
    }
    t->start(static_cast<int>(std::max(1u, ms)));
}

void Window::killTimer(std::uintptr_t id) {
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return;
    // Often called from the timer's own WM_TIMER: the timer object goes
    // once its signal has returned.
    it->second->stop();
    it->second.release()->deleteLater();
    impl_->timers.erase(it);
}

// ---- Input -------------------------------------------------------------------------------------------

void Window::setCapture() {
    QWidget* w = impl_->widget;
    if (!w) return;
    Handle previous = captureHandle;
    captureHandle = impl_->handle;
    if (w->isVisible()) w->grabMouse();
    if (previous && previous != captureHandle) send(previous, WM_CAPTURECHANGED, 0, 0);
}

void Window::releaseCapture() {
    Handle previous = captureHandle;
    captureHandle = 0;
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    if (previous && isWindow(previous)) send(previous, WM_CAPTURECHANGED, 0, 0);
}

Handle Window::capture() { return isWindow(captureHandle) ? captureHandle : 0; }

void Window::setFocus() {
    if (impl_->widget) impl_->widget->setFocus(Qt::OtherFocusReason);
}

bool Window::hasFocus() const { return impl_->widget && impl_->widget->hasFocus(); }

Handle Window::focus() {
    Window* w = detail::ownerOf(QApplication::focusWidget());
    return w ? w->handle() : 0;
}

Window* Window::atScreenPoint(Point screen) { return detail::ownerOf(QApplication::widgetAt(screen.x, screen.y)); }

void Window::setCursor(const Cursor& c) {
    impl_->cursor = c;
    if (impl_->widget) impl_->widget->setCursor(c.impl().qcursor());
}

void Window::trackMouseLeave() { impl_->trackLeave = true; }

void Window::enable(bool on) {
    QWidget* w = impl_->widget;
    if (!w || w->isEnabled() == on) return;
    w->setEnabled(on);
    dispatch(WM_ENABLE, on ? 1 : 0, 0);
}

bool Window::isEnabled() const { return impl_->widget && impl_->widget->isEnabled(); }

void Window::setTooltip(int id, const Rect& r, const std::wstring& text) { impl_->tooltips[id] = {r, text}; }
void Window::removeTooltip(int id) { impl_->tooltips.erase(id); }

std::wstring Window::tooltipAt(Point p) const {
    // Later tools win where they overlap, as they are on top.
    std::wstring found;
    for (const auto& [id, tip] : impl_->tooltips) {
        if (tip.rect.contains(p)) found = tip.text;
    }
    return found;
}

void Window::setRegion(const Region& rgn) {
    QWidget* w = impl_->widget;
    if (!w) return;
    if (rgn.isEmpty())
        w->clearMask();
    else
        w->setMask(rgn.impl().region);
}

void Window::setCaptionHeight(int height) { impl_->captionHeight = std::max(0, height); }
void Window::setResizeBorder(int border) { impl_->resizeBorder = std::max(0, border); }

// ---- Modal loop -------------------------------------------------------------------------------------------

int Window::runModalLoop() {
    if (!impl_->widget || impl_->modalLoop) return -1;
    QWidget* owner = impl_->parent && impl_->parent->nativeWidget() ? impl_->parent->nativeWidget()->window() : nullptr;
    const bool ownerWasEnabled = owner && owner->isEnabled();
    if (owner) owner->setEnabled(false);
    // Disabling a widget disables its owned windows too; the dialog that
    // runs the loop is the one window that must go on taking input.
    if (owner && impl_->widget->isWindow()) impl_->widget->setEnabled(true);
    QEventLoop loop;
    impl_->modalLoop = &loop;
    QPointer<QWidget> guard = impl_->widget;
    int code = loop.exec();
    impl_->modalLoop = nullptr;
    if (owner && ownerWasEnabled) owner->setEnabled(true);
    return code;
}

void Window::endModalLoop(int code) {
    if (impl_->modalLoop) impl_->modalLoop->exit(code);
}

bool Window::inModalLoop() const { return impl_->modalLoop != nullptr; }

// ---- Screens -------------------------------------------------------------------------------------------------

std::vector<ScreenInfo> Window::screens() {
    std::vector<ScreenInfo> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        out.push_back({qt::rect(s->geometry()), qt::rect(s->availableGeometry()), s == primary});
    }
    return out;
}

Rect Window::workArea(Point p) {
    QScreen* s = QGuiApplication::screenAt(qt::point(p));
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? qt::rect(s->availableGeometry()) : Rect{};
}

Point Window::cursorPos() { return qt::point(QCursor::pos()); }

namespace {
std::optional<Rect>& cursorClipRect() {
    static std::optional<Rect> clip;
    return clip;
}
}  // namespace

void Window::clipCursor(const std::optional<Rect>& screen) {
    cursorClipRect() = screen ? std::optional<Rect>(screen->normalized()) : std::nullopt;
}

std::optional<Rect> Window::cursorClip() { return cursorClipRect(); }

Point Window::setCursorPos(Point p) {
    if (const auto& clip = cursorClipRect(); clip && !clip->isEmpty()) {
        p.x = std::clamp(p.x, clip->left, clip->right - 1);
        p.y = std::clamp(p.y, clip->top, clip->bottom - 1);
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) QCursor::setPos(qt::point(p));
    return p;
}

}  // namespace plat
