#pragma once
// QueryPage: what the eight pages of the query window share. A page is a
// child window in the page area below the tab row; it paints its frames and
// labels in the module's dark look, hands its controls' notifications to
// its handlers, and lays its list out again when it is resized.
//
// Threads: user-interface thread.

#include <string>
#include <vector>

#include "pages/condition_rows.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

class CSpotTrade_Mgr;
namespace spot {
class QueryCopies;
}

namespace spot {

class QueryPage : public plat::Window {
public:
    explicit QueryPage(QueryCopies& copies) : copies_(copies) {}
    ~QueryPage() override;

    bool createPage(plat::Window& parent, const plat::Rect& rect);
    // The refresh the query window runs for a result kind (500: everything).
    virtual void refresh(int kind) = 0;
    // The refresh the page runs when its tab becomes current.
    virtual void pageShown() { refresh(500); }
    virtual void setFacade(CSpotTrade_Mgr* facade) { facade_ = facade; }
    CSpotTrade_Mgr* facade() const { return facade_; }

    plat::LResult handleMessage(plat::Message& m) override;
    // The text of a painted frame or label (by the order it was added in).
    std::wstring paintedText(std::size_t index) const;

protected:
    // Creates the controls in a client area of `size`.
    virtual void build(plat::Size size) = 0;
    // Places the controls for a client area of `size`.
    virtual void layout(plat::Size size) = 0;
    virtual void command(int /*id*/, int /*code*/) {}
    virtual plat::LResult notify(int /*id*/, plat::NotifyHeader& /*header*/) { return 0; }

    // A report list with grid lines and full-row selection.
    void makeList(plat::ListView& list, int id, const plat::Rect& rect, std::uint32_t style,
                  std::uint32_t exStyle = 0);
    static void setColumns(plat::ListView& list, const std::vector<ColumnSpec>& columns);
    // Every column (width - 18) / count wide, as the pages keep them.
    static void spreadColumns(plat::ListView& list, int width);
    void makeCombo(plat::ComboBox& box, int id, const plat::Rect& rect, bool editable);
    void makeButton(plat::Button& button, int id, const plat::Rect& rect, const std::wstring& text,
                    std::uint32_t style = plat::BS_PUSHBUTTON);
    // Painted texts: a frame with its caption, or a label.
    void addFrame(const plat::Rect& rect, const std::wstring& caption);
    void addLabel(const plat::Rect& rect, const std::wstring& text);
    void setFrame(std::size_t index, const plat::Rect& rect);
    void setCaption(std::size_t index, const std::wstring& text);
    // Shows or hides a painted text (by the order it was added in).
    void showPainted(std::size_t index, bool shown);

    // The commodity filter: "全部" (when `with_all`) and a "%-10s%s" line
    // per commodity of the commodity page's copy; the first line chosen when
    // there are commodities and nothing was chosen.
    void refillCommodityFilter(plat::ComboBox& box, bool with_all);
    // The code the filter box shows: its text up to the first blank.
    static std::wstring filterCode(const plat::ComboBox& box);
    int decimalsOf(const std::wstring& display_code) const;
    int nameOrderType() const;

    QueryCopies& copies_;
    CSpotTrade_Mgr* facade_ = nullptr;

private:
    void paint();
    struct Painted {
        plat::Rect rect;
        std::wstring text;
        bool frame = false;
        bool shown = true;
    };
    std::vector<Painted> painted_;
};

// Control ids every page gives its list and its commodity filter.
inline constexpr int kQueryList = 3034;
inline constexpr int kCommodityFilter = 3000;

// Filter-row geometry shared by the pages.
inline constexpr int kFilterTop = 18;
inline constexpr int kFilterHeight = 22;
inline constexpr int kListTop = kFilterTop + kFilterHeight + 6;

}  // namespace spot
