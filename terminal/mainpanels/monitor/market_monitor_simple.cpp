/*
 * Puts a picture button and a one-line market strip side by side in the status bar, and opens the
 * full list on request. The constructor records the newest content in a file-wide pointer, through
 * which the button's command finds its way to ShowMonitorDialog. The strip and the dialog each
 * have a CMarketMonitor of their own; data messages arriving here go to the strip's. Create has to
 * come before the dialog is shown, since the dialog's place is worked out from the parent window.
 */
#include "market_monitor_simple.h"

#include <filesystem>

#include "market_monitor.h"
#include "market_monitor_dlg.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "terminal/shell/main_frame.h"
#include "theme.h"

IMPLEMENT_QV_CONTENT(QvMarketMonitorSimple, QvContent)

namespace {

// Not an owner: the constructor sets it and the destructor clears it.
QvMarketMonitorSimple* g_monitorRemembered = nullptr;

}  // namespace

MonitorPictureButton::~MonitorPictureButton() { destroy(); }

// Draws at the picture's own size from the button's top-left corner, without scaling; with no
// picture nothing is drawn.
void MonitorPictureButton::drawItem(plat::DrawItem& item) {
    if (!item.canvas || picture_.isNull()) return;
    const plat::Rect src{0, 0, picture_.width(), picture_.height()};
    // Pressed, the picture stays where it is (no pressed offset).
    item.canvas->drawImageKeyed(picture_, plat::Rect::fromSize(0, 0, picture_.width(), picture_.height()), src,
                                0x00FF00FF);
}

QvMarketMonitorSimple::QvMarketMonitorSimple() : monitor_(std::make_unique<CMarketMonitor>()) {
    g_monitorRemembered = this;
    monitor_->SetLayoutModel(SIZE_MODEL_LINE);
    picture_ = plat::Image::load(std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic" / "market.bmp");
    font_ = qvtheme::font(L"STAQ-WenBenZiTi");
}

QvMarketMonitorSimple::~QvMarketMonitorSimple() {
    // A newer content may have taken the place already; its entry must survive the end of an older
    // one.
    if (g_monitorRemembered == this) g_monitorRemembered = nullptr;
    dialog_.reset();
    button_.reset();
    monitor_.reset();
}

QvMarketMonitorSimple* QvMarketMonitorSimple::Remembered() { return g_monitorRemembered; }

bool QvMarketMonitorSimple::Create(plat::Window* parent) {
    if (!QvContent::Create(parent)) return false;
    monitor_->SetTitleGrp(1);
    monitor_->Create(parent);
    monitor_->SetTransparent();
    button_ = std::make_unique<MonitorPictureButton>();
    // Made with an empty rectangle and sized below, once text and picture are set. If creation
    // fails, button_ still holds an object without a window, which is why SetRect asks exists().
    if (button_->create(*parent, shell::ID_MARKETMONITOR, plat::Rect{}, plat::BS_OWNERDRAW | plat::BS_DEFPUSHBUTTON,
                        plat::ws::Visible)) {
        button_->setText(L"市场监控");
        if (!picture_.isNull()) button_->SetPicture(picture_);
        button_->move(plat::Rect::fromSize(0, 0, ButtonWidth(), picture_.isNull() ? 20 : picture_.height()));
        button_->setFont(font_);
    }
    return true;
}

int QvMarketMonitorSimple::ButtonWidth() const { return picture_.isNull() ? kPlainButtonWidth : picture_.width(); }

void QvMarketMonitorSimple::SetRect(plat::Rect r) {
    // The status bar lays its page out again each time the frame's size is
    // set, mostly to the same place; the strip asks the data service for its
    // line again only when its place changes.
    if (placed_ && *placed_ == r) return;
    placed_ = r;
    QvContent::SetRect(r);
    const int w = ButtonWidth();
    // The strip starts 2 pixels after the button: with r.left at 100 and no picture, the button
    // covers 100 to 124 and the strip begins at 126. GetFixedWidth counts the same 2 pixels, so
    // the two have to change together.
    if (button_ && button_->exists()) button_->move(plat::Rect{r.left, r.top - 1, r.left + w, r.bottom});
    monitor_->SetRect(plat::Rect{r.left + w + 2, r.top - 1, r.right, r.bottom});
}

int QvMarketMonitorSimple::GetFixedWidth() { return monitor_->GetVirtualSize().cx + ButtonWidth() + 2; }

int QvMarketMonitorSimple::DealCustomizedMessage(int code, MSG_PARAM param) {
    monitor_->DealCustomizedMessage(code, param);
    return 0;
}

// The dialog is made once; later calls reuse it, with the height the user gave it, but place it
// anew each time.
bool QvMarketMonitorSimple::ShowMonitorDialog() {
    if (!dialogOpen_) {
        dialogOpen_ = true;
        dialog_ = std::make_unique<CMarketMonitorDlg>();
        dialog_->Create();
    }
    if (!dialog_ || !dialog_->exists()) return false;
    // The main window's client area: right edge there, bottom edge on the
    // bottom of its view (without the frame, on the top of the status bar).
    plat::Window* main = parentWnd;
    while (main && main->parent()) main = main->parent();
    if (main) {
        int bottom = main->clientRect().bottom;
        if (auto* frame = dynamic_cast<shell::CMainFrame*>(main); frame && frame->GetView())
            bottom = frame->GetView()->geometryInParent().bottom;
        else if (parentWnd && parentWnd != main)
            bottom = main->screenToClient(parentWnd->windowRect()).top;
        const plat::Point corner = main->clientToScreen(plat::Point{main->clientRect().right, bottom});
        const plat::Rect box = dialog_->windowRect();
        // The size is kept and the bottom-right corner is pinned: a 300 by 200 box with its corner
        // at (1000, 700) goes to (700, 500).
        dialog_->move(plat::Rect{corner.x - box.width(), corner.y - box.height(), corner.x, corner.y});
    }
    dialog_->show(plat::ShowCommand::Show);
    return dialog_->isVisible();
}
