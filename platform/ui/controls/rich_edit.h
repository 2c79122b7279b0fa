#pragma once
// Rich edit: text in formatting runs, with embedded pictures ("objects")
// that animate when they are animated GIFs. Reports EN_CHANGE through
// WM_COMMAND after every change, and EN_LINK (NotifyLink) through
// WM_NOTIFY when a link is clicked. Positions count UTF-16 units; an
// embedded object takes one position and reads as U+FFFC in text().

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "control.h"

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

class RichEdit : public Control {
public:
    ~RichEdit() override;
    void setText(const std::wstring& plain);
    std::wstring text() const;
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
    // italics and underline (face and height when set), without moving the
    // selection or reporting a change.
    void setRangeFormat(int start, int end, const CharFormat& format);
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

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    int limit_ = 0;
};

}  // namespace plat
