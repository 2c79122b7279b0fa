/*
 * Puts a rich text edit on a QTextBrowser whose document holds the text, the character formats and
 * the inserted pictures; the owner object keeps only the length limit and the two drag and drop
 * callbacks. Positions are document positions, in which a paragraph break and a picture count one
 * each. Typing, pastes and link clicks come up from the widget through the signals connected in
 * onCreated and the overrides of RichEditWidget. Calls that need the widget do nothing, or return
 * a neutral value, while there is none.
 */
#include "rich_edit.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QMimeData>
#include <QMovie>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "ui/font_internal.h"
#include "ui/image_internal.h"
#include "ui/native_theme.h"
#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {
namespace {

// Both properties travel in the picture's own character format: insertObject writes them and
// objects() reads them back, so no separate list has to follow the user's edits.
constexpr int kObjectIdProperty = QTextFormat::UserProperty + 1;
constexpr int kObjectSourceProperty = QTextFormat::UserProperty + 2;

// A null widget stays null through the cast, which is why callers test the result. The cast is
// unchecked and relies on createWidget being the source of the widget.
QTextBrowser* browser(QWidget* w) { return static_cast<QTextBrowser*>(w); }

// Face and height fall back to the base font separately, so a format with only a height keeps the
// base family. A base font sized in points has a pixel size of -1; 12 is used then.
QTextCharFormat toQt(const CharFormat& f, const QFont& base) {
    QTextCharFormat q;
    QFont font = base;
    if (f.face || f.height) {
        Font wanted;
        wanted.face = f.face.value_or(qt::wstr(base.family()));
        wanted.height = f.height.value_or(base.pixelSize() > 0 ? base.pixelSize() : 12);
        font = detail::toQFont(wanted);
    }
    // These come after the font may have been replaced above, so they hold in either case. A link
    // is underlined even if its format does not ask for it.
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline || !f.link.empty());
    q.setFont(font);
    // Text without a colour of its own takes the theme's text colour, links its accent.
    q.setForeground(QColor(qt::color(f.color.value_or(f.link.empty() ? currentNativeTheme().text : currentNativeTheme().accent))));
    if (!f.link.empty()) {
        q.setAnchor(true);
        q.setAnchorHref(qt::str(f.link));
    }
    return q;
}

// Fills every optional field, so a format read back no longer tells which values were left open. A
// link comes back with its underline set, and a font sized in points gives its point size, cut to
// a whole number, as the height.
CharFormat fromQt(const QTextCharFormat& q) {
    CharFormat f;
    f.color = qt::color(q.foreground().color());
    QFont font = q.font();
    f.face = qt::wstr(font.families().isEmpty() ? font.family() : font.families().first());
    f.height = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF());
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    if (q.isAnchor()) f.link = qt::wstr(q.anchorHref());
    return f;
}

// Plays an animated picture for every object of the document that shows
// it: each frame becomes the image resource of all those objects. One movie
// per picture file, so a long chat full of the same faces decodes each
// file once.
class ObjectMovie : public QMovie {
public:
    ObjectMovie(QTextDocument* doc, const QString& file, QObject* parent)
        : QMovie(file, QByteArray(), parent), doc_(doc) {
        // movieFor finds a running movie by this name, so it has to be the same string as the file
        // passed there.
        setObjectName(file);
        connect(this, &QMovie::frameChanged, this, [this](int) {
            const QImage frame = currentImage();
            // Replacing the resource alone does not redraw the pictures; marking the whole
            // document dirty afterwards makes it lay out again with the new frame.
            for (const QUrl& url : urls_) doc_->addResource(QTextDocument::ImageResource, url, frame);
            doc_->markContentsDirty(0, doc_->characterCount());
        });
    }
    void addUrl(const QUrl& url) { urls_.append(url); }

private:
    QTextDocument* doc_;
    QList<QUrl> urls_;
};

// Looks only among the browser's direct children, where insertObject puts its movies. A movie that
// has stopped is passed over, so the file is then read again.
ObjectMovie* movieFor(QTextBrowser* b, const QString& file) {
    for (ObjectMovie* m : b->findChildren<ObjectMovie*>(file, Qt::FindDirectChildrenOnly))
        if (m->state() != QMovie::NotRunning) return m;
    return nullptr;
}

// Only local files go into the list; other URLs are left out. Of an image just its presence is
// passed on, not its pixels.
DropData dropDataOf(const QMimeData* source) {
    DropData d;
    if (source->hasUrls())
        for (const QUrl& u : source->urls())
            if (u.isLocalFile()) d.files.emplace_back(u.toLocalFile().toStdString());
    if (source->hasText()) d.text = qt::wstr(source->text());
    d.hasImage = source->hasImage();
    return d;
}

}  // namespace

// The edit's widget: drops and pastes pass the owner's handler first.
class RichEditWidget : public QTextBrowser {
public:
    explicit RichEditWidget(QWidget* parent) : QTextBrowser(parent) {}
    // Opens the protected insertion to playDrop.
    void insertFrom(const QMimeData* source) { insertFromMimeData(source); }

protected:
    // Qt asks this before it hands content to insertFromMimeData. With a handler set, files and
    // pictures are let through even where the text browser would refuse them, as the handler would
    // otherwise never see them.
    bool canInsertFromMimeData(const QMimeData* source) const override {
        RichEdit* owner = detail::liveOwner<RichEdit>(this);
        if (owner && owner->dropHandler_ && (source->hasUrls() || source->hasImage())) return true;
        return QTextBrowser::canInsertFromMimeData(source);
    }
    // Handles pastes and drops alike. True from the handler means it has dealt with the data and
    // nothing is inserted; false leaves the data to Qt's normal insertion.
    void insertFromMimeData(const QMimeData* source) override {
        RichEdit* owner = detail::liveOwner<RichEdit>(this);
        if (owner && owner->dropHandler_) {
            const auto handler = owner->dropHandler_;  // the handler may replace itself
            if (handler(dropDataOf(source))) return;
        }
        QTextBrowser::insertFromMimeData(source);
    }
    // The base class goes first so that the watcher has the last word: in the other order Qt's own
    // accept or ignore would overwrite its answer.
    void dragEnterEvent(QDragEnterEvent* e) override {
        QTextBrowser::dragEnterEvent(e);
        askWatcher(DragPhase::Enter, e);
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        QTextBrowser::dragMoveEvent(e);
        askWatcher(DragPhase::Over, e);
    }
    void dragLeaveEvent(QDragLeaveEvent* e) override {
        QTextBrowser::dragLeaveEvent(e);
        RichEdit* owner = detail::liveOwner<RichEdit>(this);
        if (owner && owner->dragWatcher_) {
            const auto watcher = owner->dragWatcher_;
            // A leave event has neither data nor a place, so both are passed empty, and the answer
            // is not used.
            watcher(DragPhase::Leave, DropData{}, Point{});
        }
    }

private:
    // The watcher's answer decides whether the drop is taken here.
    void askWatcher(DragPhase phase, QDragMoveEvent* e) {
        // Without a watcher the decision of the base class stands. An enter event is also a move
        // event in Qt, so both phases can share this.
        RichEdit* owner = detail::liveOwner<RichEdit>(this);
        if (!owner || !owner->dragWatcher_) return;
        const auto watcher = owner->dragWatcher_;  // the watcher may replace itself
        // Qt gives the place relative to the viewport, while the watcher expects it relative to
        // the whole control; the two differ by the frame.
        const QPoint at = viewport()->mapTo(this, e->position().toPoint());
        if (watcher(phase, dropDataOf(e->mimeData()), Point{at.x(), at.y()})) e->acceptProposedAction();
        else e->ignore();
    }
};

RichEdit::~RichEdit() { destroy(); }

// The text browser starts out read-only and follows links by itself. Here it becomes an editor,
// and a click on a link only emits anchorClicked, which onCreated turns into a notification.
QWidget* RichEdit::createWidget(QWidget* parent) {
    auto* b = new RichEditWidget(parent);
    b->setOpenLinks(false);
    b->setOpenExternalLinks(false);
    b->setReadOnly(false);
    b->setUndoRedoEnabled(false);
    // Has to come after setReadOnly, which resets the interaction flags and would drop the mouse
    // access to links.
    b->setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
    return b;
}

void RichEdit::onCreated() {
    QTextBrowser* b = browser(nativeWidget());
    QObject::connect(b, &QTextEdit::textChanged, b, [this, b] {
        // The user's typing beyond the limit is taken back at once.
        if (limit_ > 0 && !quiet() && length() > limit_) {
            Quiet q(*this);
            QTextCursor c = b->textCursor();
            // The excess is taken from just before the caret, where the new text ends, not from
            // the end of the document. With a limit of 10 and a full box, pasting 3 characters at
            // 4 gives length 13 and caret 7, so 4 to 7 is removed and the older text stays.
            const int excess = length() - limit_;
            const int end = c.position();
            c.setPosition(std::max(0, end - excess));
            c.setPosition(end, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            notifyCommand(EN_MAXTEXT);
            return;
        }
        notifyCommand(EN_CHANGE);
    });
    QObject::connect(b, &QTextBrowser::anchorClicked, b, [this, b](const QUrl& url) {
        NotifyLink n;
        n.url = qt::wstr(url.toString());
        QTextCursor c = b->textCursor();
        // The signal carries only the target, so the reported range is the browser's selection at
        // this moment.
        n.cpMin = c.selectionStart();
        n.cpMax = c.selectionEnd();
        notifyParent(n.hdr, EN_LINK);
    });
}

void RichEdit::setText(const std::wstring& plain) {
    Quiet q(*this);
    if (QTextBrowser* b = browser(nativeWidget())) {
        b->setPlainText(qt::str(plain));
        // Plain text: no format carried over from what the box held before.
        const QSignalBlocker block(b);
        QTextCursor all(b->document());
        all.select(QTextCursor::Document);
        all.setCharFormat(QTextCharFormat());
        // The caret has a format of its own, apart from that of the characters; without this the
        // next typed text would still take the old look.
        b->setCurrentCharFormat(QTextCharFormat());
        // Colours set by applyColouring live in the line layouts, where the character formats
        // reset above do not reach them.
        for (QTextBlock blk = b->document()->begin(); blk.isValid(); blk = blk.next())
            if (!blk.layout()->formats().isEmpty()) blk.layout()->clearFormats();
    }
}

// The raw text keeps the one placeholder character of each picture, and each separator is swapped
// for exactly one newline, so offsets in the Qt string match document positions.
std::wstring RichEdit::text() const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return {};
    QString t = b->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, u'\n');
    t.replace(QChar::LineSeparator, u'\n');
    return qt::wstr(t);
}

// A negative count reads to the end, and a count beyond the end is cut: with length 10, start 8
// and count 5 give the two characters 8 and 9. A start outside the text gives an empty string.
std::wstring RichEdit::textRange(int start, int count) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return {};
    const int n = length();
    if (start < 0 || start >= n) return {};
    const int end = count < 0 ? n : std::min(n, start + count);
    QTextCursor c(b->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QString t = c.selectedText();
    t.replace(QChar::ParagraphSeparator, u'\n');
    t.replace(QChar::LineSeparator, u'\n');
    return qt::wstr(t);
}

void RichEdit::clear() {
    if (QTextBrowser* b = browser(nativeWidget())) {
        // The movies belong to the browser, not to the document, so clearing the text alone would
        // leave them playing. They are deleted once control is back in the event loop, not in the
        // middle of this call.
        for (QMovie* m : b->findChildren<QMovie*>()) m->deleteLater();
        b->clear();
    }
}

void RichEdit::setReadOnly(bool on) {
    if (QTextBrowser* b = browser(nativeWidget())) b->setReadOnly(on);
}

void RichEdit::setBackground(Color c) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    QPalette p = b->palette();
    p.setColor(QPalette::Base, qt::color(c));
    b->setPalette(p);
    // The viewport paints the page; it keeps its own palette once a theme
    // reached it.
    b->viewport()->setPalette(p);
    b->viewport()->setAutoFillBackground(true);
}

// Writes through a cursor of its own at the end, so a selection of the user is not replaced.
// insertText, by contrast, works at the caret and does replace it.
void RichEdit::appendText(const std::wstring& text, const CharFormat& format) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    QTextCursor c(b->document());
    c.movePosition(QTextCursor::End);
    c.insertText(qt::str(text), toQt(format, b->font()));
}

void RichEdit::insertText(const std::wstring& text, const CharFormat& format) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    QTextCursor c = b->textCursor();
    c.insertText(qt::str(text), toQt(format, b->font()));
    // textCursor() returned a copy, so the moved caret is handed back to the view.
    b->setTextCursor(c);
}

// Inserts the picture at the caret as a single character that refers to an image resource of the
// document. Returns false, with nothing changed, when the picture cannot be read.
bool RichEdit::insertObject(const std::filesystem::path& picture, std::uint64_t id) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return false;
    const QString file = QString::fromStdString(picture.string());
    // Id 7 gives the name plat-object:7. Ids must differ between different pictures of one
    // document, since a second picture under the same name replaces the resource of the first.
    const QUrl url(QStringLiteral("plat-object:%1").arg(id));
    QTextDocument* doc = b->document();
    ObjectMovie* playing = movieFor(b, file);
    QImage first;
    bool animated = false;
    if (playing) {
        // The new object joins on the frame the others are showing, and the file is not decoded
        // again.
        first = playing->currentImage();
    } else {
        QImageReader reader(file);
        detail::nameFormat(reader);
        first = reader.read();
        // The reader returns 0 when the format cannot tell its number of frames, so anything but
        // exactly 1 counts as animated.
        animated = reader.supportsAnimation() && reader.imageCount() != 1;
    }
    if (first.isNull()) return false;
    // Registered before the image is inserted, so that the layout finds it under its name and need
    // not ask the browser to load the URL.
    doc->addResource(QTextDocument::ImageResource, url, first);
    QTextImageFormat f;
    f.setName(url.toString());
    f.setWidth(first.width());
    f.setHeight(first.height());
    f.setProperty(kObjectIdProperty, QVariant::fromValue<qulonglong>(id));
    f.setProperty(kObjectSourceProperty, file);
    QTextCursor c = b->textCursor();
    c.insertImage(f);
    b->setTextCursor(c);
    if (playing) {
        playing->addUrl(url);
    } else if (animated) {
        // As a child of the browser the movie can be found by movieFor and is removed by clear().
        // The URL is added before the start so that the first frame already reaches this picture.
        auto* movie = new ObjectMovie(doc, file, b);
        movie->addUrl(url);
        movie->start();
    }
    return true;
}

// Walks the document anew on each call, so the result is in document order and leaves out what the
// user has deleted.
std::vector<RichObject> RichEdit::objects() const {
    std::vector<RichObject> out;
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return out;
    for (QTextBlock block = b->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // Pictures without the id property did not come from insertObject and are not
            // reported.
            if (!f.isImageFormat() || !f.hasProperty(kObjectIdProperty)) continue;
            // A fragment may hold several equal objects side by side.
            for (int i = 0; i < frag.length(); ++i) {
                // A fragment at 5 with length 2 gives objects at 5 and 6, both with the same id
                // and source.
                out.push_back({frag.position() + i, f.property(kObjectIdProperty).toULongLong(),
                               f.property(kObjectSourceProperty).toString().toStdString()});
            }
        }
    }
    return out;
}

// Paragraph breaks belong to no run, so use each run's position instead of adding up lengths:
// "ab", a break and "cd" give runs at 0 and 3, while length() is 5.
std::vector<RichRun> RichEdit::runs() const {
    std::vector<RichRun> out;
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return out;
    for (QTextBlock block = b->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            out.push_back({frag.position(), frag.length(), qt::wstr(frag.text()), fromQt(frag.charFormat())});
        }
    }
    return out;
}

int RichEdit::length() const {
    QTextBrowser* b = browser(nativeWidget());
    // Qt also counts the closing paragraph separator, so an empty document has one character there
    // and length 0 here.
    return b ? b->document()->characterCount() - 1 : 0;
}

// A negative end, or one past the text, means the end of the text, so 0 and -1 select everything.
// The start becomes the anchor; an end below it puts the caret in front of the selection.
void RichEdit::setSel(int start, int end) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    const int n = length();
    if (end < 0 || end > n) end = n;
    start = std::clamp(start, 0, n);
    QTextCursor c = b->textCursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    b->setTextCursor(c);
}

// The smaller position comes first, whichever way the selection was made.
std::pair<int, int> RichEdit::getSel() const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return {0, 0};
    QTextCursor c = b->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
}

// A line is a paragraph here, not a wrapped row on the screen; lineFromChar, lineIndex and
// firstVisibleLine count the same way.
int RichEdit::lineCount() const {
    QTextBrowser* b = browser(nativeWidget());
    return b ? b->document()->blockCount() : 0;
}

void RichEdit::scrollToEnd() {
    if (QTextBrowser* b = browser(nativeWidget())) b->verticalScrollBar()->setValue(b->verticalScrollBar()->maximum());
}

// Plays a click on the link at this character; without a link there, nothing happens. The
// character is selected before the signal is sent because the handler in onCreated takes the
// reported range from the selection.
void RichEdit::clickLinkAt(int position) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    QTextCursor c(b->document());
    c.setPosition(position + 1);
    const QString href = c.charFormat().anchorHref();
    if (href.isEmpty()) return;
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    b->setTextCursor(c);
    emit b->anchorClicked(QUrl(href));
}

// Qt looks up the position in viewport coordinates, so the frame is taken off first; posFromChar
// adds it again on the way back.
int RichEdit::charFromPos(Point client) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return 0;
    const QPoint inViewport = b->viewport()->mapFrom(b, qt::point(client));
    return b->cursorForPosition(inViewport).position();
}

Point RichEdit::posFromChar(int position) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return {};
    QTextCursor c(b->document());
    c.setPosition(std::clamp(position, 0, length()));
    const QRect r = b->cursorRect(c);
    return qt::point(b->viewport()->mapTo(b, r.topLeft()));
}

int RichEdit::lineFromChar(int position) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return 0;
    return b->document()->findBlock(std::clamp(position, 0, length())).blockNumber();
}

// Returns the position of the line's first character, or -1 when there is no such line.
int RichEdit::lineIndex(int line) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return -1;
    const QTextBlock block = b->document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

int RichEdit::firstVisibleLine() const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return 0;
    // Probes a point just inside the top left corner, so a paragraph that is partly scrolled out
    // still counts as the first visible one.
    return b->cursorForPosition(QPoint(2, 2)).block().blockNumber();
}

// Shared by the setRange methods. A negative end means the end of the text; an end before the
// start is raised to it, which leaves an empty range and changes nothing.
void RichEdit::mergeRange(int start, int end, const QTextCharFormat& f) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    const int total = length();
    start = std::clamp(start, 0, total);
    end = end < 0 ? total : std::clamp(end, start, total);
    if (start == end) return;
    Quiet q(*this);
    QTextCursor c(b->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    // Formatting is not an edit: the document's change signal stays silent.
    const QSignalBlocker block(b);
    c.mergeCharFormat(f);
    b->viewport()->update();
}

// Colour, weight, italic and underline are always written, with the theme's text colour when none
// is given. Face and height change only when given, and an empty link leaves a link already in the
// range as it is.
void RichEdit::setRangeFormat(int start, int end, const CharFormat& format) {
    QTextCharFormat f;
    f.setForeground(QColor(qt::color(format.color.value_or(currentNativeTheme().text))));
    f.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(format.italic);
    f.setFontUnderline(format.underline);
    if (format.face) f.setFontFamilies({qt::str(*format.face)});
    if (format.height) f.setProperty(QTextFormat::FontPixelSize, *format.height);
    if (!format.link.empty()) {
        f.setAnchor(true);
        f.setAnchorHref(qt::str(format.link));
        f.setFontUnderline(true);
    }
    mergeRange(start, end, f);
}

void RichEdit::setRangeLetterSpacing(int start, int end, double pixels) {
    QTextCharFormat f;
    // The spacing would be read as a percentage unless this type is set.
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(pixels);
    mergeRange(start, end, f);
}

void RichEdit::setRangeLink(int start, int end, const std::wstring& target) {
    if (target.empty()) return;
    // Only the link's own properties: the merge keeps every other one of
    // each character, so a link over mixed formats is still one step.
    QTextCharFormat f;
    f.setAnchor(true);
    f.setAnchorHref(qt::str(target));
    f.setFontUnderline(true);
    mergeRange(start, end, f);
}

// Gives each span its colour and the gaps between them the plain one. Spans use document positions
// and must be sorted by start, because the index below only moves forward while the lines are
// walked.
void RichEdit::applyColouring(int start, int end, const std::vector<ColourSpan>& spans, Color plain) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    const int total = length();
    start = std::clamp(start, 0, total);
    end = end < 0 ? total : std::clamp(end, start, total);
    QTextDocument* doc = b->document();
    // The colours are display formats of the lines' layouts, as a syntax
    // highlighter keeps them: the text and its own formats stay untouched,
    // and a line that is edited is coloured again by its owner.
    size_t next = 0;
    for (QTextBlock blk = doc->findBlock(start); blk.isValid() && blk.position() < end; blk = blk.next()) {
        const int bs = blk.position(), be = bs + blk.length();
        const int from = std::max(bs, start), to = std::min(be, end);
        QList<QTextLayout::FormatRange> ranges;
        for (const QTextLayout::FormatRange& r : blk.layout()->formats())
            if (r.start + r.length <= from - bs || r.start >= to - bs) ranges.append(r);  // outside the range: kept
        // Cuts a piece to the part of the range within this line. Pieces that end up empty are
        // dropped, so touching spans and spans lying before the range need no special case.
        auto add = [&](int a, int z, Color color, bool bold) {
            a = std::max(a, from);
            z = std::min(z, to);
            if (z <= a) return;
            QTextLayout::FormatRange r;
            // Layout formats count from the start of their line: in a line that begins at 10,
            // position 14 becomes 4.
            r.start = a - bs;
            r.length = z - a;
            r.format.setForeground(qt::color(color));
            if (bold) r.format.setFontWeight(QFont::Bold);
            ranges.append(r);
        };
        // `at` is the end of what is coloured so far. In a line from 0 to 10, a span at 3 of
        // length 4 gives plain 0 to 3, colour 3 to 7 and, after the loop, plain 7 to 10.
        int at = from;
        while (next < spans.size() && spans[next].start < to) {
            const ColourSpan& s = spans[next];
            add(at, s.start, plain, false);
            add(s.start, s.start + s.length, s.color, s.bold);
            at = std::max(at, std::min(s.start + s.length, to));
            // Leaving before the increment keeps the span for the next line. One at 8 of length 6
            // colours 8 to 10 here and, with the next line starting at 10, 10 to 14 there.
            if (s.start + s.length > to) break;  // continues in the next line
            ++next;
        }
        add(at, to, plain, false);
        blk.layout()->setFormats(ranges);
    }
    // The document does not notice formats set on a layout, so it is told to lay out and draw this
    // stretch again.
    doc->markContentsDirty(start, end - start);
}

// The display colours of applyColouring win over the text's own colour, as they do on the screen;
// the character's format is asked only when none of them covers the position.
Color RichEdit::displayColorAt(int position) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return 0;
    const QTextBlock blk = b->document()->findBlock(position);
    if (!blk.isValid()) return 0;
    const int offset = position - blk.position();
    for (const QTextLayout::FormatRange& r : blk.layout()->formats())
        if (offset >= r.start && offset < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            return qt::color(r.format.foreground().color());
    QTextCursor c(b->document());
    c.setPosition(std::min(position + 1, length()));
    return qt::color(c.charFormat().foreground().color());
}

// Zero or less means no limit. Text already in the box is not cut here; the limit is tested when
// the text next changes.
void RichEdit::setLimitText(int units) { limit_ = std::max(0, units); }

void RichEdit::setTabStops(int pixels) {
    if (QTextBrowser* b = browser(nativeWidget())) b->setTabStopDistance(std::max(1, pixels));
}

// Runs without Quiet, so the text is treated like the user's typing, length limit included.
void RichEdit::typeText(const std::wstring& text) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    b->insertPlainText(qt::str(text));
}

int RichEdit::objectCount() const { return static_cast<int>(objects().size()); }

// At or past the end, the format of the last character is returned.
CharFormat RichEdit::formatAt(int position) const {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return {};
    QTextCursor c(b->document());
    // A cursor reports the format of the character before it.
    c.setPosition(std::clamp(position + 1, 0, length()));
    return fromQt(c.charFormat());
}

// Two places are set: the document's default font serves text that carries no font, and the
// current format, with its colour, serves what is typed next at the caret.
void RichEdit::setDefaultFormat(const CharFormat& format) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    const QTextCharFormat f = toQt(format, b->font());
    b->document()->setDefaultFont(f.font());
    b->setCurrentCharFormat(f);
}

CharFormat RichEdit::defaultFormat() const {
    QTextBrowser* b = browser(nativeWidget());
    return b ? fromQt(b->currentCharFormat()) : CharFormat{};
}

// Works on whole paragraphs: each one the range touches is changed, and an empty range still
// changes the paragraph it lies in, unlike in mergeRange. Values that are not given stay as they
// are.
void RichEdit::setParagraphFormat(int start, int end, const ParaFormat& format) {
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return;
    const int total = length();
    start = std::clamp(start, 0, total);
    end = end < 0 ? total : std::clamp(end, start, total);
    Quiet q(*this);
    const QSignalBlocker block(b);
    QTextCursor c(b->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextBlockFormat f;
    if (format.leftIndent) f.setLeftMargin(*format.leftIndent);
    if (format.firstLineIndent) f.setTextIndent(*format.firstLineIndent);
    if (format.rightIndent) f.setRightMargin(*format.rightIndent);
    if (format.lineSpacingPercent)
        f.setLineHeight(std::max(1, *format.lineSpacingPercent), QTextBlockFormat::ProportionalHeight);
    c.mergeBlockFormat(f);
}

ParaFormat RichEdit::paragraphFormatAt(int position) const {
    ParaFormat p;
    QTextBrowser* b = browser(nativeWidget());
    if (!b) return p;
    const QTextBlockFormat f = b->document()->findBlock(std::clamp(position, 0, length())).blockFormat();
    p.leftIndent = static_cast<int>(f.leftMargin());
    p.firstLineIndent = static_cast<int>(f.textIndent());
    p.rightIndent = static_cast<int>(f.rightMargin());
    // Paragraphs without a proportional line height report 100.
    p.lineSpacingPercent =
        f.lineHeightType() == QTextBlockFormat::ProportionalHeight ? static_cast<int>(f.lineHeight()) : 100;
    return p;
}

void RichEdit::setDropHandler(std::function<bool(const DropData&)> handler) { dropHandler_ = std::move(handler); }

namespace {

void fillDropMime(QMimeData& mime, const DropData& data) {
    QList<QUrl> urls;
    for (const auto& f : data.files) urls.append(QUrl::fromLocalFile(QString::fromStdString(f.string())));
    if (!urls.isEmpty()) mime.setUrls(urls);
    if (!data.text.empty()) mime.setText(qt::str(data.text));
    if (data.hasImage) {
        // DropData only says whether there is an image, so a single pixel is enough to make the
        // mime data report one.
        QImage dot(1, 1, QImage::Format_ARGB32);
        dot.fill(Qt::white);
        mime.setImageData(dot);
    }
}

}  // namespace

// Enters where a real drop hands over its data, so the drop handler is asked first and Qt's
// insertion follows if it declines.
void RichEdit::playDrop(const DropData& data) {
    auto* b = static_cast<RichEditWidget*>(browser(nativeWidget()));
    if (!b) return;
    QMimeData mime;
    fillDropMime(mime, data);
    b->insertFrom(&mime);
}

void RichEdit::setDragWatcher(std::function<bool(DragPhase, const DropData&, Point)> watcher) {
    dragWatcher_ = std::move(watcher);
}

// Sends real drag events to the viewport, which is where Qt delivers them for a scrolling view.
// They are handled before sendEvent returns, so the local mime data lives long enough and the
// accepted flag already holds the answer.
bool RichEdit::playDrag(DragPhase phase, const DropData& data, Point p) {
    auto* b = static_cast<RichEditWidget*>(browser(nativeWidget()));
    if (!b) return false;
    QWidget* view = b->viewport();
    if (phase == DragPhase::Leave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view, &leave);
        return false;
    }
    QMimeData mime;
    fillDropMime(mime, data);
    // The point is relative to the control and is mapped to the viewport here; askWatcher maps it
    // back, so the watcher sees the caller's point.
    const QPointF at = view->mapFrom(b, QPoint(p.x, p.y));
    if (phase == DragPhase::Enter) {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        return enter.isAccepted();
    }
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    return move.isAccepted();
}

}  // namespace plat
