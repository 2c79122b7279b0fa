#pragma once
// One pane that shows either the K-line chart or the time-share chart of
// one commodity, switched by the tabs "分时图" and "K线图" in a header band
// that also shows the commodity's name. Created by class name
// "KTimeMultiContent"; nearly everything goes on to the inner chart.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "panelmanager/chart_content_data.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/qvcontent.h"
#include "ui/font.h"

class CQvButton_Component;

class KTimeMultiContent : public QvContent {
public:
    DECLARE_QV_CONTENT(KTimeMultiContent)
    // The inner chart kinds, also the tab ids.
    static constexpr int kKLine = 5;
    static constexpr int kTimeShare = 8;
    static constexpr int kHeaderHeight = 42;

    KTimeMultiContent();
    ~KTimeMultiContent() override;

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    void RecvLinkInfo(const link_message_info& info) override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int code) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    // A new inner chart of the kind (5 or 8; other kinds leave none).
    bool createcontent(int kind);
    // Switches the inner chart, keeping the commodity and the rectangle.
    void change_Content(int kind);
    // The name rectangle's width: five full-width characters.
    int GetWidth() const;

    QvContent* inner() const { return inner_.get(); }
    CK_Time_MutliData* properties() const { return props_.get(); }
    CQvButton_Component* tabs() const { return tabs_.get(); }
    const std::wstring& goods_Name() const { return name_; }
    std::uint32_t current_Goods() const { return goods.goods_id; }
    const plat::Rect& name_Rect() const { return name_rect_; }
    const plat::Rect& inner_Rect() const { return inner_rect_; }

private:
    void setgoodsid(const link_message_info& info);
    void DrawName(plat::Canvas& dc, plat::Rect r) const;
    bool LButtonDown(const plat::Point& p);

    std::wstring name_;
    plat::Font font_;
    plat::Rect name_rect_;
    plat::Rect inner_rect_;
    std::unique_ptr<QvContent> inner_;
    std::unique_ptr<CK_Time_MutliData> props_;
    std::unique_ptr<CQvButton_Component> tabs_;
};
