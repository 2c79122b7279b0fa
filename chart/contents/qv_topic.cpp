/*
 * Paints a title made of a commodity name and a caption. set_Commodity looks the name up through
 * the chart data API and stores it, so Paint only joins stored strings. Neither it nor the setters
 * ask the host to repaint.
 */
#include "qv_topic.h"

#include "chart_data_api.h"
#include "text/text.h"
#include "theme.h"

namespace {
constexpr int kTitleIndent = 12;
constexpr int kTitleSpacing = 10;
}  // namespace

CQvTopic::CQvTopic(plat::Window* host) : font_(qvtheme::font(L"BiaoTiLanZiTi")), host_(host) {}

void CQvTopic::set_Commodity(std::uint32_t id) {
    if (id == 0 || id == id_) return;
    id_ = id;
    const auto& fetch = chartDataApi().fetchCommodity;
    if (const auto goods = fetch ? fetch(id) : nullptr) name_ = plat::text::readField(goods->name);
}

// Measures a fixed sample, so the height does not depend on the name; a 20-pixel text gives 40.
int CQvTopic::get_Height() const { return plat::textExtent(font_, L"分时").cy + 2 * kTitleSpacing; }

void CQvTopic::Paint(plat::Canvas* dc) const {
    if (dc == nullptr || !shown) return;
    const std::wstring text = name_ + L"  " + caption_;
    // The background reaches 12 pixels left of the rectangle and 1 above it, while the text starts
    // at its left edge.
    const plat::Rect fill{rect_.left - kTitleIndent, rect_.top - 1, rect_.right, rect_.bottom};
    dc->fillRect(fill, IGetColor(L"BeiJingYanSe"));
    dc->save();
    dc->setFont(font_);
    plat::Rect r = rect_;
    const int width = dc->textExtent(text).cx;
    if (r.left + width < r.right) r.right = r.left + width;
    dc->setBkMode(plat::BkMode::Transparent);
    dc->setTextColor(IGetColor(L"BiaoTiLanWenBenYanSe"));
    // DT_NOPREFIX draws an ampersand in a name literally.
    dc->drawText(text, r, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    dc->restore();
}
