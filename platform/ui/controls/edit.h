#pragma once
// Single- and multi-line edit. Reports EN_CHANGE after every change of the
// text, EN_SETFOCUS and EN_KILLFOCUS. Typing past the length limit, and
// non-digits with ES_NUMBER, are refused. Positions count UTF-16 units, as
// on Windows.

#include "control.h"

namespace plat {

// Control styles of Edit, at the ES_* values.
inline constexpr std::uint32_t ES_CENTER = 0x1;
inline constexpr std::uint32_t ES_RIGHT = 0x2;
inline constexpr std::uint32_t ES_MULTILINE = 0x4;
inline constexpr std::uint32_t ES_PASSWORD = 0x20;
inline constexpr std::uint32_t ES_READONLY = 0x800;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;
// Not a Windows style: no frame around the text.
inline constexpr std::uint32_t ES_NOBORDER = 0x10000000;

class Edit : public Control {
public:
    ~Edit() override;
    void setText(const std::wstring& text);
    std::wstring text() const;
    // At most `units` UTF-16 units; 0 or less lifts the limit.
    void setLimitText(int units);
    int limitText() const { return limit_; }
    void setReadOnly(bool on);
    // Room between the frame and the text (EM_SETMARGINS, and the
    // formatting rectangle narrowed at top and bottom); a multi-line edit
    // keeps them outside the area its text scrolls in.
    void setTextMargins(int left, int top, int right, int bottom);
    bool isReadOnly() const;
    // Selection from `start` to `end` (exclusive); -1 as end means the end
    // of the text, start -1 removes the selection (EM_SETSEL).
    void setSel(int start, int end);
    std::pair<int, int> getSel() const;
    void replaceSel(const std::wstring& text);
    int lineCount() const;
    // Typing as the user does (keyboard input at the caret).
    void typeText(const std::wstring& text);

    LResult handleMessage(Message& m) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    bool multi() const { return controlStyle() & ES_MULTILINE; }
    void enforceLimit();
    int limit_ = 0;
    std::wstring lastText_;
};

}  // namespace plat
