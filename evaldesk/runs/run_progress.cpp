/*
 * Draws a run's progress as a flat bar and sets such a bar over a place reserved in a dialog
 * template. SetRange and Advance both end in SetPos, which keeps the position inside the range and
 * asks for a repaint when it changes; Paint then turns the position into pixels through FillWidth.
 * The range and position are plain members without a lock, so the calls belong on the UI thread.
 */
#include "evaldesk/runs/run_progress.h"

#include <algorithm>

#include "dialog_template.h"
#include "evaldesk/dialog_descriptions.h"
#include "ui/canvas.h"
#include "ui_messages.h"

namespace evaldesk {
namespace {
constexpr plat::Color kProgressTrack = plat::rgb(24, 28, 36);
constexpr plat::Color kProgressFrame = plat::rgb(70, 80, 98);
constexpr plat::Color kProgressFill = plat::rgb(46, 120, 214);
}  // namespace

void RunProgressBar::SetRange(std::int64_t low, std::int64_t high) {
    m_low = low;
    m_high = std::max(low, high);
    SetPos(m_pos);
}

void RunProgressBar::SetPos(std::int64_t value) {
    const std::int64_t clamped = std::clamp(value, m_low, m_high);
    if (clamped == m_pos) return;
    m_pos = clamped;
    Invalidate(&rect, false);
}

int RunProgressBar::FillWidth(int track) const {
    // An empty range would divide by zero. The result is cut down to whole pixels: position 25 of
    // 0 to 100 on a 150 pixel track gives 37.
    if (m_high <= m_low || track <= 0) return 0;
    const long double share = static_cast<long double>(m_pos - m_low) / static_cast<long double>(m_high - m_low);
    return static_cast<int>(share * track);
}

void RunProgressBar::Paint(ui::CTalvorPaintArgs& args) {
    plat::Canvas* g = args.graphics;
    if (!g || !IsVisible() || rect.width() <= 2 || rect.height() <= 2) return;
    g->fillRect(rect, kProgressTrack);
    const plat::Rect inner = rect.inflate(-2, -2);
    const int fill = FillWidth(inner.width());
    if (fill > 0) g->fillRect(plat::Rect::fromSize(inner.left, inner.top, fill, inner.height()), kProgressFill);
    g->frameRect(rect, kProgressFrame);
}

RunProgressBar* AddRunProgressBar(ui::CTalvorControlBase& window, int dialogId, int itemId) {
    const DialogDescription* d = findDialogDescription(dialogId);
    if (!d) return nullptr;
    for (const DialogItem& item : d->items) {
        if (item.id != itemId) continue;
        // Template coordinates are in dialog units; the pixel rectangle then moves down by the
        // height of the window's caption.
        const plat::Rect r =
            ui::DialogUnitsToPixels(plat::Rect::fromSize(item.x, item.y, item.cx, item.cy)).offset(0, ui::kCaptionHeight);
        auto* bar = new RunProgressBar();
        bar->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        window.AddControl(bar);
        return bar;
    }
    return nullptr;
}

}  // namespace evaldesk
