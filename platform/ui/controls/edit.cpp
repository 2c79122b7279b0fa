/*
 * Puts one text interface over two Qt widgets: a QLineEdit, or a PlainEdit when ES_MULTILINE is
 * set. The methods learn which one exists by casting nativeWidget(), and without a widget they do
 * nothing or return a default. Typing, pasting and setText() all arrive at the textChanged
 * handler, which first cuts a multi-line text to the limit and then sends EN_CHANGE if the text
 * differs from lastText_.
 */
#include "edit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {
namespace {

// Refuses keys that would break the digits-only rule or the length limit
// in a multi-line edit (a QLineEdit enforces both itself).
class PlainEdit : public QPlainTextEdit {
public:
    explicit PlainEdit(QWidget* parent) : QPlainTextEdit(parent) {}
    bool digitsOnly = false;
    // Room between the frame and the text, outside the scrolled area.
    void setTextMargins(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        // Keys without printable text, such as arrows, Backspace and Enter, skip both checks. If
        // Enter takes the text over the limit, enforceLimit() cuts it afterwards.
        if (!t.isEmpty() && t[0].isPrint()) {
            if (digitsOnly && !t[0].isDigit()) return;
            const Edit* owner = detail::liveOwner<Edit>(this);
            const int limit = owner ? owner->limitText() : 0;
            // The selection is about to be replaced, so it doesn't count: with a limit of 10, 10
            // units present and 3 selected, one key gives 10 - 3 + 1 = 8 and passes.
            if (limit > 0 && toPlainText().size() - textCursor().selectedText().size() + t.size() > limit) return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

}  // namespace

Edit::~Edit() { destroy(); }

QWidget* Edit::createWidget(QWidget* parent) {
    const std::uint32_t s = controlStyle();
    if (s & ES_MULTILINE) {
        auto* e = new PlainEdit(parent);
        e->digitsOnly = s & ES_NUMBER;
        e->setReadOnly(s & ES_READONLY);
        if (s & ES_NOBORDER) e->setFrameShape(QFrame::NoFrame);
        return e;
    }
    auto* e = new QLineEdit(parent);
    e->setReadOnly(s & ES_READONLY);
    e->setFrame(!(s & ES_NOBORDER));
    if (s & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    // The pattern also matches empty text, so the field can be cleared. The validator is a child
    // of the widget and is deleted with it.
    if (s & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    if (s & ES_CENTER) e->setAlignment(Qt::AlignCenter);
    if (s & ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// PlainEdit has no Q_OBJECT macro, so qobject_cast can't single it out and dynamic_cast is used
// for it.
void Edit::setTextMargins(int left, int top, int right, int bottom) {
    if (auto* e = qobject_cast<QLineEdit*>(nativeWidget())) e->setTextMargins(left, top, right, bottom);
    else if (auto* p = dynamic_cast<PlainEdit*>(nativeWidget())) p->setTextMargins(left, top, right, bottom);
}

void Edit::onCreated() {
    QWidget* w = nativeWidget();
    auto changed = [this] {
        std::wstring now = text();
        // textChanged can also fire while the plain text stays the same, for example on a format
        // change. lastText_ is updated before the parent is told, so a setText() made from its
        // EN_CHANGE handler is compared with the current text.
        if (now == lastText_) return;
        lastText_ = std::move(now);
        notifyCommand(EN_CHANGE);
    };
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QObject::connect(e, &QLineEdit::textChanged, e, changed);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(p, &QPlainTextEdit::textChanged, p, [this, changed] {
            // Cutting comes first, so the parent's EN_CHANGE handler reads the text as it will
            // stay.
            enforceLimit();
            changed();
        });
    }
    lastText_ = text();
}


LResult Edit::handleMessage(Message& m) {
    if (m.id == WM_SETFOCUS) notifyCommand(EN_SETFOCUS);
    if (m.id == WM_KILLFOCUS) notifyCommand(EN_KILLFOCUS);
    return Control::handleMessage(m);
}

void Edit::enforceLimit() {
    auto* p = qobject_cast<QPlainTextEdit*>(nativeWidget());
    if (!p || limit_ <= 0) return;
    const QString t = p->toPlainText();
    if (t.size() <= limit_) return;
    // Text set or pasted past the limit is cut at the limit.
    QSignalBlocker block(p);
    QTextCursor c = p->textCursor();
    // With a limit of 5 and the text "abcdefg", the cursor spans positions 5 to 7 and "fg" is
    // removed. Signals are blocked meanwhile, so the cut doesn't re-enter the textChanged handler.
    c.setPosition(limit_);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void Edit::setText(const std::wstring& text) {
    QWidget* w = nativeWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(qt::str(text));
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(qt::str(text));
}

std::wstring Edit::text() const {
    QWidget* w = nativeWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return qt::wstr(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return qt::wstr(p->toPlainText());
    return {};
}

void Edit::setLimitText(int units) {
    limit_ = units > 0 ? units : 0;
    // 32767 is QLineEdit's own default maximum, so lifting the limit puts the widget back to its
    // initial state.
    if (auto* e = qobject_cast<QLineEdit*>(nativeWidget())) e->setMaxLength(limit_ > 0 ? limit_ : 32767);
    enforceLimit();
}

void Edit::setReadOnly(bool on) {
    QWidget* w = nativeWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(on);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setReadOnly(on);
}

bool Edit::isReadOnly() const {
    QWidget* w = nativeWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->isReadOnly();
    return false;
}

void Edit::setSel(int start, int end) {
    QWidget* w = nativeWidget();
    const int length = static_cast<int>(text().size());
    // On a text of 5 units, setSel(0, -1) gives end = 5 and selects everything. A start beyond the
    // text is pulled back to its end.
    if (end < 0 || end > length) end = length;
    if (start > length) start = length;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (start < 0)
            e->deselect();
        else
            e->setSelection(start, end - start);
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = p->textCursor();
        if (start < 0) {
            c.clearSelection();
        } else {
            // The first call moves anchor and caret together, the second only the caret.
            // textCursor() returned a copy, so the selection shows only after setTextCursor().
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
        p->setTextCursor(c);
    }
}

std::pair<int, int> Edit::getSel() const {
    QWidget* w = nativeWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Without a selection QLineEdit reports a start of -1, so the caret position stands for
        // both ends. QTextCursor below already does this by itself.
        if (!e->hasSelectedText()) return {e->cursorPosition(), e->cursorPosition()};
        return {e->selectionStart(), e->selectionEnd()};
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = p->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    return {0, 0};
}

void Edit::replaceSel(const std::wstring& text) {
    QWidget* w = nativeWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->insert(qt::str(text));
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->insertPlainText(qt::str(text));
}

int Edit::lineCount() const {
    // Counts text blocks, not rows on screen: a paragraph wrapped over three rows counts once, and
    // an empty document still has one block.
    if (auto* p = qobject_cast<QPlainTextEdit*>(nativeWidget())) return p->document()->blockCount();
    return 1;
}

void Edit::typeText(const std::wstring& text) {
    QWidget* w = nativeWidget();
    if (!w) return;
    // sendEvent delivers at once, so each unit meets the digit and length checks as a real key
    // does, and the event can live on the stack.
    for (QChar c : qt::str(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

}  // namespace plat
