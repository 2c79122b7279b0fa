/*
 * Shows the name of the linked goods on a picture strip. The caption arrives in the shared text5,
 * is cut at its parenthesis and kept in title_, which Paint draws into the memory canvas before
 * copying the bitmap to the window. Create loads the pictures and the font, so it has to succeed
 * before the strip can appear and the height can follow the pictures.
 */
#include "title_content.h"

#include <filesystem>

#include "qvutility.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(Title_Content, QvContent)

std::wstring title_NameOf(const std::wstring& caption) {
    // "Name(600000)" gives "Name"; a caption without a parenthesis is kept whole.
    const auto paren = caption.find(L'(');
    return paren == std::wstring::npos ? caption : caption.substr(0, paren);
}

// The properties exist from construction on, so Serialize can fill them before Create reads
// DrawBorder.
Title_Content::Title_Content() : props_(std::make_unique<CTitle_SerializeData>()) { contentType = 7; }

Title_Content::~Title_Content() = default;

void Title_Content::Serialize(QvSerialize& archive) {
    if (props_) props_->Serialize(archive);
}

bool Title_Content::Create(plat::Window* parent) {
    if (parent == nullptr || !QvContent::Create(parent)) return false;
    border = props_->DrawBorder;
    const auto folder = std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic";
    left_ = plat::Image::load(folder / "sglstk_l.png");
    right_ = plat::Image::load(folder / "sglstk_r.png");
    middle_ = plat::Image::load(folder / "sglstk_c.png");
    // Set even if a picture failed to load; without the left one the fixed height is then 2, not
    // 45.
    images_made_ = true;
    font_ = qvtheme::toFont(IGetFont(L"SGL-WenBenDaZiTi"));
    return true;
}

int Title_Content::GetFixedHeight() {
    if (!images_made_) return 45;
    return (left_.isNull() ? 0 : left_.height()) + 2;
}

void Title_Content::fetchgoodsdata(link_message_info) {
    const std::wstring& caption = GetShare().text5;
    // An empty caption keeps the previous title.
    if (!caption.empty()) title_ = title_NameOf(caption);
}

void Title_Content::RecvLinkInfo(const link_message_info&) {
    const std::wstring& caption = GetShare().text5;
    if (caption.empty()) return;
    title_ = title_NameOf(caption);
    // The title is already stored, so a missing window costs just the repaint.
    if (parentWnd != nullptr && parentWnd->exists()) parentWnd->invalidate(rect);
}

void Title_Content::paint_Strip(plat::Canvas& dc, const plat::Rect& r) const {
    if (left_.isNull() || right_.isNull()) return;
    const int top = r.top + (r.height() - left_.height()) / 2;
    const plat::Rect l{r.left, top, r.left + left_.width(), top + left_.height()};
    const plat::Rect rr{r.right - right_.width(), top, r.right, top + left_.height()};
    GdiplusPaintHelper(dc, left_, l);
    GdiplusPaintHelper(dc, right_, rr);
    // The middle is stretched over the gap: ends of 10 in a width of 200 leave 180. Ends that meet
    // leave nothing to fill.
    if (!middle_.isNull() && rr.left > l.right) GdiplusPaintHelper(dc, middle_, plat::Rect{l.right, top, rr.left, rr.bottom});
}

void Title_Content::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    QvContent::Paint(dc, clip);
    if (dc == nullptr || rect.isEmpty()) return;
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    paint_Strip(*memory, rect);
    memory->setFont(font_);
    memory->setBkMode(plat::BkMode::Transparent);
    memory->setTextColor(IGetColor(L"BiaoTiLanWenBenYanSe"));
    plat::Rect text{rect.left + 20, rect.top, rect.right, rect.bottom};
    memory->drawText(title_, text, plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    dc->drawImage(paintBitmap, rect.left, rect.top);
}
