/*
 * Runs the pop-up list window, which draws its own picture frame and caption around a
 * CMarketMonitor. The list object is made before the window; WM_CREATE puts it into the window,
 * and onInitDialog dresses the frame and the close button and places the list. From then on OnSize
 * holds the width to the list's own and the height to whole rows, while messages with content
 * codes go straight to the list. Closing only hides the window, so the list lives until the
 * destructor.
 */
#include "market_monitor_dlg.h"

#include <algorithm>
#include <filesystem>

#include "market_monitor.h"
#include "panel_codes.h"
#include "qvutility.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// The height that is not list: 35 pixels on top and 20 at the bottom, 55 in all.
constexpr int kMonitorDlgBands = CMarketMonitorDlg::kTop + CMarketMonitorDlg::kSide;

// The static's initialiser runs once per process, so a second dialog does not register the
// template again.
void monitorDlgRegisterTemplate() {
    static const bool registered = [] {
        ui::RegisterDialogTemplate(CMarketMonitorDlg::kTemplateId, ui::DialogTemplate{{148, 159}, L"市场监控", 0});
        return true;
    }();
    (void)registered;
}

// Null when the file cannot be loaded; onInitDialog then leaves the piece or button image as it
// was.
ui::Picture monitorDlgPicture(const char* name) {
    const plat::Image img =
        plat::Image::load(std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic" / name);
    return img.isNull() ? nullptr : std::make_unique<plat::Image>(img);
}

}  // namespace

// The comma expression registers the template before the base constructor receives its id; a call
// in the body would come too late.
CMarketMonitorDlg::CMarketMonitorDlg()
    : ui::CTalvorDialog((monitorDlgRegisterTemplate(), kTemplateId), nullptr),
      monitor_(std::make_unique<CMarketMonitor>()) {
    monitor_->SetLayoutModel(SIZE_MODEL_LIST);
    const std::wstring pixmaps = plat::text::fromUtf8(CQvPathMgr::Instance().GetRootPath()) + L"/pixmaps/";
    ui::LoadSkinImages(L"images.xml", pixmaps);
}

CMarketMonitorDlg::~CMarketMonitorDlg() {
    // The list's grids are children of this window: they go first.
    monitor_.reset();
    // Destroyed here, while the object is still a CMarketMonitorDlg, the window can still send
    // messages to this class's handleMessage. They find monitor_ null, which OnSize and the
    // content-message branch check for.
    destroy();
}

// The remainder left after taking the bands off: 300 high with rows of 18 gives (300 - 55) % 18 =
// 11, so 13 rows fit once the top edge has moved down by 11.
int CMarketMonitorDlg::RowSnap(int clientHeight, int rowHeight) {
    if (rowHeight <= 0 || clientHeight <= kMonitorDlgBands) return 0;
    return (clientHeight - kMonitorDlgBands) % rowHeight;
}

bool CMarketMonitorDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    // The dialog's own frame: the outside picture on the eight border
    // pieces, the inside picture in the centre; a missing picture leaves
    // the skin's piece.
    for (ui::Picture* piece : {&frame.tl, &frame.tr, &frame.t, &frame.bl, &frame.br, &frame.b, &frame.l, &frame.r})
        if (ui::Picture p = monitorDlgPicture("mm_outside.png")) *piece = std::move(p);
    if (ui::Picture p = monitorDlgPicture("mm_inside.png")) frame.c = std::move(p);
    if (btnClose) {
        const ui::Picture normal = monitorDlgPicture("close-n.png");
        const ui::Picture hover = monitorDlgPicture("close-h.png");
        if (normal) {
            btnClose->SetNormalImage(normal.get());
            btnClose->SetDownImage(normal.get());
        }
        if (hover) btnClose->SetHoverImage(hover.get());
        btnClose->SetText(L"");
        // The button takes its picture's size, centred in the caption band
        // at the right, so the picture is not stretched.
        if (normal) {
            ui::CTalvorStyleBase* style = btnClose->GetStyle();
            style->m2 = normal->width();
            style->m3 = normal->height();
            // A picture 15 high gives (35 - 15) / 2 = 10; one higher than the caption band gives 0
            // rather than a negative offset.
            style->m1 = std::max(0, (kTop - normal->height()) / 2);
            style->m0 = style->m1;
        }
    }
    if (ui::CTalvorControlBase* icon = children.FindByName(L"TalvorDialog::btnIcon")) {
        icon->SetVisible(false);
        RemoveControl(icon, true);
    }
    const plat::Rect c = clientRect();
    const plat::Point origin{0, 0};
    // Laid out only now, so that the pass sees the close button's new style and no longer finds
    // the icon.
    children.OnHostSize(c.width(), c.height(), &origin);
    monitor_->SetRect(plat::Rect{c.left + kSide, c.top + kTop, c.right - kSide, c.bottom - kSide});
    monitor_->SetBkColor(kListBackground);
    const plat::Size list = monitor_->GetVirtualSize();
    // Room for the list's full width and five rows: with rows of 20 the least height is 5 * 20 +
    // 55 = 155.
    setMinimumSize({list.cx + 2 * kSide, 5 * monitor_->GetRowHeigh() + kMonitorDlgBands});
    invalidate();
    return true;
}

void CMarketMonitorDlg::onCancel() {
    // Escape hides the dialog like its close button; the object stays for
    // the next showing.
    hide();
}

// Works in two passes. A size that does not fit is corrected with move and not laid out; the
// WM_SIZE that follows from the move then fits and reaches the base class and the list. With rows
// of 20, a height of 258 is moved to 255, where RowSnap gives 0. Until the list has grids and a
// row height there is nothing to step by, and the base class handles the message alone.
void CMarketMonitorDlg::OnSize(int cx, int cy, plat::Message& m) {
    const int rowHeight = monitor_ ? monitor_->GetRowHeigh() : 0;
    if (!monitor_ || monitor_->GetGridCount() == 0 || rowHeight <= 0) {
        ui::CTalvorDialog::handleMessage(m);
        return;
    }
    const int width = monitor_->GetVirtualSize().cx + 2 * kSide;
    const int snap = RowSnap(cy, rowHeight);
    if (snap != 0 || cx != width) {
        // Only the height changes, in whole rows: the top edge gives way.
        plat::Rect r = windowRect();
        // The bottom edge stays where it is, which keeps the dialog resting on the line where
        // ShowMonitorDialog put it.
        r.top += snap;
        r.right = r.left + width;
        move(r, true);
        return;
    }
    plat::Message sized{plat::WM_SIZE, m.wparam, plat::sizeToLParam(width, cy)};
    ui::CTalvorDialog::handleMessage(sized);
    monitor_->SetRect(plat::Rect{kSide, kTop, width - kSide, cy - kSide});
}

void CMarketMonitorDlg::OnPaint() {
    plat::Canvas* g = paintCanvas();
    if (!g) return;
    const plat::Rect client = clientRect();
    const plat::Rect clip = paintRect();
    // Painted from back to front: the frame covers the whole client area, so the caption and the
    // child controls have to come after it.
    ui::DrawSkinImage(client.height(), client.width(), frame.Pieces(), g, 0, 0);
    const std::wstring text = caption();
    if (!text.empty()) {
        const plat::Font font{L"Arial", 12, plat::FW_BOLD};
        g->save();
        g->setFont(font);
        g->setBkMode(plat::BkMode::Transparent);
        g->setTextColor(plat::rgb(0xB8, 0xDC, 0xFE));
        plat::Rect band{kSide, 0, kSide + client.width(), kTop};
        g->drawText(text, band, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        g->restore();
    }
    ui::CTalvorPaintArgs args(g, &clip);
    children.Paint(args);
}

plat::LResult CMarketMonitorDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_CREATE: {
            // The base class goes first, and -1 from it makes the window's creation fail, so the
            // list is not created in a window that is about to go.
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            if (r == -1) return -1;
            monitor_->Create(this);
            return 0;
        }
        case plat::WM_SIZE:
            OnSize(plat::loWord(m.lparam), plat::hiWord(m.lparam), m);
            return 0;
        case plat::WM_PAINT:
            OnPaint();
            return 0;
        case plat::WM_CLOSE:
            // The close button (and any close request) hides the dialog;
            // the content that made it shows it again.
            hide();
            return 0;
        default: break;
    }
    // The list's data messages are posted to this window.
    if (IsAllContentMessage(static_cast<int>(m.id)) && monitor_) {
        monitor_->DealCustomizedMessage(static_cast<int>(m.id), MSG_PARAM{m.wparam, m.lparam});
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}
