#pragma once
// CQvListCtrl: a light list painted into a rectangle of a host window (not a
// window itself): rows of text cells, a highlighted selection that follows
// the pointer, keys and wheel with paging, and a `clicked` signal.
// CQvListCtrlDlg: a borderless pop-up that never takes activation and hosts
// one list over its whole client area; the price input's drop-down.
//
// Threads: user-interface thread; signals are raised synchronously.

#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "platform/ui/font.h"
#include "platform/ui/window.h"

struct ListCell {
    std::string text;  // GBK, at most 259 bytes
    plat::Color textColor = 0;
    unsigned format = 0;  // DT_* flags
    int width = 0;
    plat::Font font;
};

struct ListRow {
    std::vector<ListCell> cells;
    plat::Color backColor = 0;
    plat::Color selBackColor = 0;
    plat::Color selTextColor = 0;
    int selected = 0;
};

class CQvListCtrl {
public:
    CQvListCtrl() = default;
    virtual ~CQvListCtrl() = default;

    plat::Window* host = nullptr;  // painted into and invalidated; not owned
    int curSel = 0;
    bool redrawOnAdd = true;
    plat::Color backColor = plat::rgb(39, 41, 57);
    plat::Color borderColor = plat::rgb(64, 66, 90);
    bool reserveRight = false;
    int reserveWidth = 12;
    int rowHeight = 20;
    bool hasBorder = true;
    int borderWidth = 5;
    int popupRows = 15;
    int rightMargin = 5;
    int leftMargin = 5;
    boost::signals2::signal<void()> clicked;

    void set_Rect(const plat::Rect& rect);
    const plat::Rect& rect() const { return rect_; }
    int calc_cellWidth();
    void add_Row(const ListRow& row);
    void add_Brush(plat::Color colour) { brushes_.insert(colour); }
    std::string get_cellText(int column) const;
    void paint(plat::Canvas& canvas);
    int hit_Test(plat::Point point);
    // Pointer (host client coordinates), key and wheel handling.
    bool deal_Message(const plat::Message& msg, plat::Point client);

    virtual void set_topIndex(int index);
    virtual void select_Next();
    virtual void select_Prev();
    virtual void page_Down();
    virtual void page_Up();
    virtual int get_rowCount() const { return static_cast<int>(rows_.size()); }
    virtual int get_visibleSpan();
    virtual int get_topIndex() const { return top_; }
    virtual int get_lastIndex() const { return last_; }
    virtual int get_pageRows() const { return pageRows_; }

    // Highlights row `index` (clearing the old one) and makes it curSel.
    void select_Row(int index);
    std::size_t fontCount() const { return fonts_.size(); }
    const ListRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

private:
    void update_lastIndex();
    void invalidate();
    int border() const { return hasBorder ? borderWidth : 0; }

    plat::Rect rect_;
    std::vector<ListRow> rows_;
    std::set<plat::Color> brushes_;
    std::vector<plat::Font> fonts_;
    int top_ = 0;
    int last_ = 0;
    int pageRows_ = 0;
    int cellWidth_ = 0;
    plat::Point lastPointer_{-32768, -32768};
};

class CQvListCtrlDlg : public plat::Window {
public:
    CQvListCtrlDlg();
    ~CQvListCtrlDlg() override;

    CQvListCtrl list;
    boost::signals2::signal<void()> selected;
    int popupWidth = 240;

    bool create_Dialog(plat::Window* parent);
    std::string get_selectedText(int column) const { return list.get_cellText(column); }
    // Moves the pop-up (screen coordinates); the list fills the new size at
    // once, shown or hidden.
    void place(const plat::Rect& rect) {
        move(rect);
        list.set_Rect({0, 0, rect.width(), rect.height()});
    }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    boost::signals2::scoped_connection connection_;
};
