#pragma once
// The single-stock panel: the quote fields of one goods as a small form of
// label and value cells (a goods-information block or an order book of 1, 5
// or 10 levels), drawn windowless into the page. Clicks add the goods to a
// user block, open the title's web page or ask for a quick order; hovering
// an information cell opens its pop-up page after 300 ms.
//
// Created by class name ("CSingleStock_Content", type 1) from page layouts,
// directly by the main program (type 1 or 2), and by the minute dialog on
// "mult_time.dat" with a pasted background.
//
// Threads: UI thread only; quote arrival comes in as the posted 45426.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panelmanager/content_factory.h"
#include "panelmanager/panel_content_data.h"
#include "panelmanager/qvcontent.h"
#include "ui/cursor.h"
#include "ui/image.h"

class CSingleStock_Data;
class CSingleStock_Lable;
class CSingleStock_View;
class QvTimer;
class QvWindowTip;

// The information pop-up of a title: its address with the goods code put
// in (percent-encoded) and its size from the "@width=..@height=.." suffix
// (353 x 200 when absent or not numeric).
struct SglPopup {
    std::wstring url;
    int width = 353;
    int height = 200;
};
SglPopup sgl_PopupOf(const std::wstring& pop_url, const std::wstring& goods_code);
// Whether an address may be opened: http and https only.
bool sgl_IsWebAddress(const std::wstring& url);

class CSingleStock_Content : public QvContent {
public:
    DECLARE_QV_CONTENT(CSingleStock_Content)
    explicit CSingleStock_Content(int type = 1);
    ~CSingleStock_Content() override;

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedHeight() override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    virtual void Print(plat::Canvas*) {}
    virtual void Print() {}

    void SetFileName(const std::string& name);
    void set_StockId(std::uint32_t id);
    // Fetches and redraws: the whole panel after a goods change, only the
    // changed cells on a refresh. 1 when fetched.
    int fetch_Data(bool refresh);
    void do_view();
    void do_Timer();
    void hide_InfoWnd();

    CSingleStock_Data* get_ptrData() const { return data_.get(); }
    CSglStock_SerializeData* get_ptrSerializeData() const { return props_.get(); }
    CSingleStock_View* get_View() const { return view_.get(); }
    CSingleStock_Lable* get_Form() const { return form_.get(); }
    QvWindowTip* get_Tip() const { return tip_.get(); }
    const std::wstring& last_TipText() const { return last_tip_; }
    const std::wstring& pending_PopupUrl() const { return popup_url_; }
    const plat::Rect& popup_Rect() const { return popup_rect_; }
    bool has_Capture() const { return capture_; }
    bool is_type5Stall() const;
    // Page rectangles invalidated by the last fetch.
    const std::vector<plat::Rect>& last_Invalidated() const { return last_invalidated_; }

private:
    int LButtonUp(unsigned flags, plat::Point p);
    int MouseMove(unsigned flags, plat::Point p);
    void MouseLeave(plat::Point p);
    void popup_RMenu(plat::Point screen);
    void insert_SelfBlock(std::uint32_t block, std::uint32_t goods, const std::wstring& block_name);
    void Paint_Content(plat::Canvas* dc, const plat::Rect& clip);
    void draw_FrameBorder(plat::Canvas* dc, const plat::Rect& r) const;
    void release_Capture();
    std::wstring goods_Text(int which) const;

    bool capture_ = false;
    int last_hit_ = -1;
    std::wstring popup_url_;
    plat::Rect last_hit_rect_;
    plat::Rect popup_rect_;
    plat::Cursor hand_;
    bool hand_loaded_ = false;
    std::unique_ptr<CSglStock_SerializeData> props_;
    std::unique_ptr<CSingleStock_Lable> form_;
    std::unique_ptr<CSingleStock_Data> data_;
    std::unique_ptr<CSingleStock_View> view_;
    plat::Image background_;
    bool background_made_ = false;
    std::unique_ptr<QvWindowTip> tip_;
    std::unique_ptr<QvTimer> timer_;
    std::wstring last_tip_;
    std::vector<plat::Rect> last_invalidated_;
};
