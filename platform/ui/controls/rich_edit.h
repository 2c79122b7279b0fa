#pragma once
// Rich edit: text in formatting runs, with embedded pictures ("objects")
// that animate when they are animated GIFs. Reports EN_CHANGE through
// WM_COMMAND after every change, and EN_LINK (NotifyLink) through
// WM_NOTIFY when a link is clicked. Positions count UTF-16 units; an
// embedded object takes one position and reads as U+FFFC in text().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "control.h"

class QTextCharFormat;

namespace plat {

struct CharFormat {
    std::optional<Color> color;
    std::optional<std::wstring> face;
    std::optional<int> height;  // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::wstring link;  // non-empty: the run is a link to this target
};

struct RichRun {
    int start = 0;
    int length = 0;
    std::wstring text;
    CharFormat format;  // every field filled
};

struct RichObject {
    int position = 0;
    std::uint64_t id = 0;
    std::filesystem::path source;
};

struct NotifyLink {
    NotifyHeader hdr;
    std::uint32_t msg = WM_LBUTTONUP;
    int cpMin = 0, cpMax = 0;
    std::wstring url;
};

inline constexpr wchar_t kObjectChar = 0xFFFC;

// Paragraph layout (PARAFORMAT2): indents in pixels, line spacing as a
// percentage of single spacing. Unset fields are left as they are.
struct ParaFormat {
    std::optional<int> leftIndent;
    std::optional<int> firstLineIndent;  // relative to the left indent
    std::optional<int> rightIndent;
    std::optional<int> lineSpacingPercent;
};

// What the user dropped or pasted: local files, text, a picture.
struct DropData {
    std::vector<std::filesystem::path> files;
    std::wstring text;
    bool hasImage = false;
};

// The phases of a drag over the edit.
enum class DragPhase { Enter, Over, Leave };

class RichEdit : public Control {
public:
    ~RichEdit() override;
    void setText(const std::wstring& plain);
    std::wstring text() const;
    // The text of [start, start + count) (count -1: to the end), reading
    // only that range: cheap however long the whole text is.
    std::wstring textRange(int start, int count) const;
    void clear();
    void setReadOnly(bool on);
    void setBackground(Color c);
    // Appends at the end in the given format.
    void appendText(const std::wstring& text, const CharFormat& format = {});
    // Inserts at the caret (replacing the selection) in the given format.
    void insertText(const std::wstring& text, const CharFormat& format = {});
    // Embeds the picture at the caret. False when it cannot be read. An
    // animated GIF plays while the object is in the text.
    bool insertObject(const std::filesystem::path& picture, std::uint64_t id);
    std::vector<RichObject> objects() const;
    // Formatting runs in order (objects are runs of their own).
    std::vector<RichRun> runs() const;
    int length() const;
    void setSel(int start, int end);  // end -1: the end of the text
    std::pair<int, int> getSel() const;
    int lineCount() const;
    void scrollToEnd();
    // Plays the link click as the user does (EN_LINK follows).
    void clickLinkAt(int position);

    // The character position nearest to a client point (EM_CHARFROMPOS),
    // and the client point of a position's top left (EM_POSFROMCHAR).
    int charFromPos(Point client) const;
    Point posFromChar(int position) const;
    // The line of a position and the first position of a line (0-based).
    int lineFromChar(int position) const;
    int lineIndex(int line) const;
    int firstVisibleLine() const;
    // Gives the characters of [start, end) the format's colour, boldness,
    // italics and underline (face, height and link when set), without moving the
    // selection or reporting a change.
    void setRangeFormat(int start, int end, const CharFormat& format);
    // Makes [start, end) one link to `target` (underlined) in one step,
    // keeping each character's other format, without moving the selection
    // or reporting a change.
    void setRangeLink(int start, int end, const std::wstring& target);
    // Adds `pixels` (negative: takes them) after each character of
    // [start, end), keeping every other format, without moving the selection
    // or reporting a change: texts that line columns up with spaces widen or
    // narrow their padding.
    void setRangeLetterSpacing(int start, int end, double pixels);
    // Colours [start, end) for display: the spans (absolute positions, in
    // order) in their colour and boldness, the rest in `plain`. The text and
    // its formats (runs()) stay as they are and no change is reported; a
    // line the user edits loses its colours until it is coloured again.
    struct ColourSpan {
        int start = 0;
        int length = 0;
        Color color = 0;
        bool bold = false;
    };
    void applyColouring(int start, int end, const std::vector<ColourSpan>& spans, Color plain);
    // The colour a character is shown in (colouring first, then its format).
    Color displayColorAt(int position) const;
    // The most UTF-16 units the user may enter (0: no limit); typing beyond
    // it is refused with EN_MAXTEXT.
    void setLimitText(int units);
    int limitText() const { return limit_; }
    // The distance between tab stops, in pixels.
    void setTabStops(int pixels);
    // Plays typing at the caret as the user does (the limit applies).
    void typeText(const std::wstring& text);

    // The number of embedded objects.
    int objectCount() const;
    // The format of the character at a position (every field filled).
    CharFormat formatAt(int position) const;
    // The format that new text typed by the user gets, and the edit's
    // default font (EM_SETCHARFORMAT with SCF_DEFAULT).
    void setDefaultFormat(const CharFormat& format);
    CharFormat defaultFormat() const;
    // Paragraph layout of the paragraphs touching [start, end) (end -1: to
    // the end), without reporting a change.
    void setParagraphFormat(int start, int end, const ParaFormat& format);
    // Every field filled, for the paragraph holding the position.
    ParaFormat paragraphFormatAt(int position) const;
    // Drops and pastes first go to the handler; when it answers true the
    // edit inserts nothing itself. Without a handler the edit inserts text
    // and pictures as usual.
    void setDropHandler(std::function<bool(const DropData&)> handler);
    // Plays a drop at the caret as the user does.
    void playDrop(const DropData& data);
    // Told as a drag enters, moves over and leaves the edit (client
    // coordinates; none for Leave). For Enter and Over the answer says
    // whether the edit takes the drop there; Leave's answer is not used.
    // A drag refused at Enter gets no Leave (the window system tells only
    // a window that took the drag).
    // Without a watcher the edit takes what it can insert.
    void setDragWatcher(std::function<bool(DragPhase, const DropData&, Point)> watcher);
    // Plays a drag as the user's mouse does; for Enter and Over, whether
    // the edit would take the drop.
    bool playDrag(DragPhase phase, const DropData& data, Point p = {});

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    // Merges `f` into the characters of [start, end) (end -1: the end of the
    // text) without moving the selection or reporting a change.
    void mergeRange(int start, int end, const QTextCharFormat& f);

    int limit_ = 0;
    std::function<bool(const DropData&)> dropHandler_;
    std::function<bool(DragPhase, const DropData&, Point)> dragWatcher_;
    friend class RichEditWidget;
};

}  // namespace plat
