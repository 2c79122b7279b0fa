#include "modal_hand.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "button_ex.h"
#include "input_play/system_input.h"
#include "input_play/system_input_qt.h"
#include "talvor_dialog.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "tour_context.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

namespace {

// Often enough that a window is acted on as soon as it stands, seldom
// enough to cost nothing while the hand waits.
constexpr int kLookEveryMs = 15;

void clickQtButton(QAbstractButton& button) { clickQtWidget(button, QRectF(button.rect()).center()); }

ui::CTalvorControlBase* findReading(const ui::CChildControls& controls, const std::wstring& text) {
    for (ui::CTalvorControlBase* c : controls.children) {
        if (!c || !c->IsVisible() || !c->IsEnabled()) continue;
        if (const auto* b = dynamic_cast<const ui::CTalvorButtonEx*>(c); b && b->GetText() == text) return c;
        if (ui::CTalvorControlBase* inner = findReading(c->children, text)) return inner;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<QTimer> lookingTimer(const std::function<void()>& look) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(kLookEveryMs);
    QObject::connect(timer.get(), &QTimer::timeout, look);
    timer->start();
    return timer;
}

void clickQtWidget(QWidget& widget, const QPointF& local) { plat::systemInput::clickAt(widget, local); }

void pressQtKey(QWidget& widget, int key, int modifiers, const std::wstring& text) {
    const auto mods = Qt::KeyboardModifiers(modifiers);
    const QString typed = QString::fromStdWString(text);
    plat::systemInput::keyTo(&widget, key, true, mods, typed);
    plat::systemInput::keyTo(&widget, key, false, mods, typed);
}

// ---- ModalHand ----------------------------------------------------------------

ModalHand::ModalHand(std::string name, std::function<plat::Window*()> find, std::function<void(plat::Window&)> act)
    : name_(std::move(name)), find_(std::move(find)), act_(std::move(act)), timer_(lookingTimer([this] { look(); })) {}

ModalHand::~ModalHand() = default;

void ModalHand::look() {
    if (acting_ || done_) return;
    plat::Window* window = find_();
    if (!window) return;
    timer_->stop();
    acting_ = true;
    // Nothing may leave the window's loop by an exception: the failure is
    // kept, and the window closed by the user's Escape (its cancel), so the
    // click that opened it returns.
    try {
        act_(*window);
    } catch (const TourStepFailure& f) {
        failure_ = f.why;
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
    if (!failure_.empty() && window->isVisible()) plat::systemInput::pressKey(*window, plat::VK_ESCAPE);
    acting_ = false;
    done_ = true;
}

void ModalHand::expectDone(std::chrono::milliseconds limit) {
    expectTrue(pumpUntil([this] { return done_; }, limit), "the " + name_ + " did not show");
    expectTrue(failure_.empty(), failure_);
}

// ---- MessageBoxHand ------------------------------------------------------------

MessageBoxHand::MessageBoxHand(std::vector<std::wstring> answers)
    : answers_(std::move(answers)), timer_(lookingTimer([this] { look(); })) {}

MessageBoxHand::~MessageBoxHand() = default;

void MessageBoxHand::look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const QList<QAbstractButton*> buttons = box->buttons();
    if (buttons.empty()) return;
    boxes_.push_back(box->text().toStdWString());
    for (const std::wstring& answer : answers_)
        for (QAbstractButton* button : buttons)
            if (button->text().toStdWString() == answer) return clickQtButton(*button);
    // None of the answers: refused by its last button ("取消", "否"), so the
    // step goes on to tell what the box said.
    clickQtButton(*buttons.back());
}

std::string MessageBoxHand::said() const {
    std::string texts;
    for (const std::wstring& box : boxes_) texts += narrow(box) + "; ";
    return texts.empty() ? std::string() : " (the window said: " + texts + ")";
}

// ---- Controls by their text ---------------------------------------------------------

ui::CTalvorControlBase* controlReading(ui::CTalvorDialog& dialog, const std::wstring& text) {
    return findReading(dialog.children, text);
}

void clickControlReading(ui::CTalvorDialog& dialog, const std::wstring& text) {
    ui::CTalvorControlBase* control = controlReading(dialog, text);
    expectTrue(control != nullptr, "the window \"" + narrow(dialog.title) + "\" has no \"" + narrow(text) + "\" to click");
    clickControl(dialog, *control);
}

namespace {

QAbstractItemView* itemViewOf(const plat::Window& control) {
    QWidget* native = control.nativeWidget();
    auto* view = qobject_cast<QAbstractItemView*>(native);
    if (!view && native) view = native->findChild<QAbstractItemView*>();
    return view;
}

// A click in the middle of a line of an item view (`line` scrolls it into
// sight and gives it in the view's coordinates), once the view shows it:
// the mouse reaches only what the window shows.
bool clickItemLine(QAbstractItemView& view, const std::function<plat::Rect()>& line) {
    // The part of the line the viewport shows, in the viewport's coordinates.
    const auto shown = [&] {
        const plat::Rect r = line();
        if (r.isEmpty()) return QRect();
        const QPoint topLeft = view.viewport()->mapFrom(&view, QPoint(r.left, r.top));
        return QRect(topLeft, QSize(r.width(), r.height())).intersected(view.viewport()->rect());
    };
    if (!pumpUntil([&] { return !shown().isEmpty(); }, kUiLimit)) return false;
    clickQtWidget(*view.viewport(), QRectF(shown()).center());
    return true;
}

}  // namespace

bool clickListRow(plat::ListView& list, int row) {
    QAbstractItemView* view = itemViewOf(list);
    if (!view) return false;
    // Scrolled again while the view lays its rows out.
    return clickItemLine(*view, [&] {
        list.ensureVisible(row);
        return list.itemRect(row);
    });
}

bool clickTreeLine(plat::TreeView& tree, plat::TreeItem item) {
    QAbstractItemView* view = itemViewOf(tree);
    if (!view) return false;
    return clickItemLine(*view, [&] {
        tree.ensureVisible(item);
        return tree.itemRect(item);
    });
}

}  // namespace testkit::tour
