/*
 * Turns a created window into a watched child control and carries its reports to the parent.
 * create() builds the widget, hooks the event filter and then runs onCreated(), where subclasses
 * connect their signals. Those signals end in notifyCommand() or notifyParent(), which dispatch to
 * the parent synchronously and yield 0 when it is gone.
 */
#include "control.h"

#include <QAbstractScrollArea>
#include <QPalette>
#include <QWidget>

#include "ui/font_internal.h"
#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {

bool Control::create(Window& parent, int id, const Rect& rect, std::uint32_t controlStyle, std::uint32_t windowStyle) {
    // Stored before Window::create because the createWidget overrides read controlStyle() to
    // choose and set up the widget.
    id_ = id;
    controlStyle_ = controlStyle;
    if (!Window::create(&parent, rect, windowStyle | ws::Child)) return false;
    QWidget* w = nativeWidget();
    w->installEventFilter(impl().filter.get());
    // A scroll area receives its mouse events on the viewport, so the filter has to watch both
    // widgets.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(impl().filter.get());
    w->setMouseTracking(true);
    w->setFont(detail::defaultQFont());
    onCreated();
    return exists();
}

void Control::setFont(const Font& font) {
    if (QWidget* w = nativeWidget()) w->setFont(detail::toQFont(font));
}

void Control::setColors(Color background, Color text) {
    QWidget* w = nativeWidget();
    if (!w) return;
    QPalette p = w->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) p.setColor(role, qt::color(background));
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) p.setColor(role, qt::color(text));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

LResult Control::notifyCommand(std::uint32_t code) {
    Window* p = parent();
    if (!p || !p->exists()) return 0;
    return p->dispatch(WM_COMMAND, makeCommandWParam(id_, code), static_cast<LParam>(handle()));
}

LResult Control::notifyParent(NotifyHeader& record, std::int32_t code) {
    Window* p = parent();
    if (!p || !p->exists()) return 0;
    // The header is filled here, so callers set only their own fields. The record may live on the
    // caller's stack because dispatch returns first.
    record.from = handle();
    record.idFrom = static_cast<std::uintptr_t>(id_);
    record.code = code;
    return p->dispatch(WM_NOTIFY, static_cast<WParam>(id_), reinterpret_cast<LParam>(&record));
}

}  // namespace plat
