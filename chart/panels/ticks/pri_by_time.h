#pragma once
// The small side panel of a chart page that shows either the tick list
// ("明细") or the price table ("分价") of the page's current goods: two tab
// buttons above the one sub-content, a full-width "更 多" / "还原" button
// below it. The container chooses, lays out and feeds the sub-content and
// paints around it; the sub-content draws itself.
//
// Threads: UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "content_factory.h"
#include "panelmanager/qvcontent.h"

class CButtonUnitDraw;
class CPriVol_SerializeData;

class CPriByTime : public QvContent {
public:
    DECLARE_QV_CONTENT(CPriByTime)
    CPriByTime();
    ~CPriByTime() override;

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedWidth() override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    CPriVol_SerializeData* properties() const { return m_props.get(); }
    QvContent* sub_Content() const { return m_sub.get(); }
    const std::vector<std::unique_ptr<CButtonUnitDraw>>& tab_Buttons() const { return m_tabs; }
    CButtonUnitDraw* more_Button() const { return m_more.get(); }
    const plat::Rect& inner_Frame() const { return m_inner; }
    const plat::Rect& sub_Rect() const { return m_subRect; }

private:
    bool createcontent();
    bool LButtonDown(int flags, plat::Point point);
    void paintcontent(plat::Canvas& dc);
    void drawbutton(plat::Canvas& dc);
    static void draw_MyBorder(plat::Canvas& dc, const plat::Rect& r, plat::Color color);
    void setstockid(const link_message_info& info);
    void invalidate(const plat::Rect& r);

    std::unique_ptr<QvContent> m_sub;
    plat::Rect m_inner;
    plat::Rect m_subRect;
    std::vector<std::unique_ptr<CButtonUnitDraw>> m_tabs;
    std::unique_ptr<CButtonUnitDraw> m_more;
    std::wstring m_moreCaption;
    bool m_morePressed = false;
    std::unique_ptr<CPriVol_SerializeData> m_props;
};
