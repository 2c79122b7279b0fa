/*
 * Draws the status band and hosts a node panel page that holds the status contents. Create makes
 * the window and the page; the first LayOut with a page cuts it into panes and fills them from
 * kContents, and later ones only fit it to the new size. From then on handleMessage hands mouse
 * and content messages to the page, and Paint draws the skin first and the page over it. The page
 * lives from Create until WM_DESTROY, so the handlers test it for null.
 */
#include "status_bar.h"

#include <filesystem>
#include <vector>

#include "content_factory.h"
#include "panel_codes.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"

namespace shell {
namespace {

WINDOWS_MSG pointMsg(plat::WParam wp, plat::Point p) {
    WINDOWS_MSG m;
    m.nFlags = static_cast<std::int32_t>(wp);
    m.x = p.x;
    m.y = p.y;
    return m;
}

}  // namespace

QvRibbonStatusBar::QvRibbonStatusBar() {
    const std::filesystem::path pic = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic";
    left_ = plat::Image::load(pic / "bottombg-l.png");
    centre_ = plat::Image::load(pic / "bottombg-c.png");
    right_ = plat::Image::load(pic / "bottombg-r.png");
}

QvRibbonStatusBar::~QvRibbonStatusBar() {
    // The window goes while the members are still alive; the reset after it does nothing if
    // WM_DESTROY has dropped the page already.
    destroy();
    page_.reset();
}

int QvRibbonStatusBar::Height() { return kStatusBarHeight; }

plat::Rect QvRibbonStatusBar::PageRect(int width, int height) {
    if (width == 0 && height == 0) {
        width = 800;
        height = kStatusBarHeight;
    }
    return plat::Rect{21, 1, width - 21, height - 1};
}

bool QvRibbonStatusBar::Create(plat::Window* frame, const plat::Rect& rect) {
    if (!create(frame, rect, plat::ws::Child | plat::ws::Visible)) return false;
    page_ = std::make_unique<QvNodePanel>(this, false);
    page_->SetDrawActive(false);
    page_->SetCutLineWidth(5);
    LayOut();
    return true;
}

void QvRibbonStatusBar::LayOut() {
    if (!page_) return;
    const plat::Rect c = clientRect();
    page_->SetRect(PageRect(c.width(), c.height()));
    if (!laidOut_) {
        // Set before the cuts, so that a LayOut entered again during them would not cut the page
        // twice.
        laidOut_ = true;
        // Cut lines lie at fractions of the width: the news line takes the
        // first 40 %, the market monitor the next 20 %, the tool boxes the rest.
        const std::vector<double> rows{0.46}, upper{0.4, 0.6}, lower{0.6};
        // Cuts are layout edits, which the page takes in the operation mode.
        const QVAPPMODE mode = QvNodePanel::GetAppMode();
        QvNodePanel::SetAppMode(APPMODE_OPERATE);
        page_->CutActiveNode(UM_CUT2ROWS, &rows);
        // Both rows are fetched before either is cut, so halves[1] still means the lower row after
        // the upper one is divided into three.
        const std::vector<QvNode*> halves = page_->GetLeafNodes();
        if (halves.size() == 2) {
            page_->SetActiveNodeInMyChild(halves[0]);
            page_->CutActiveNode(UM_CUT3COLS, &upper);
            page_->SetActiveNodeInMyChild(halves[1]);
            page_->CutActiveNode(UM_CUT2COLS, &lower);
        }
        QvNodePanel::SetAppMode(mode);
        std::size_t next = 0;
        for (QvNode* leaf : page_->GetLeafNodes()) {
            // Panes and names are paired in order until either runs out. A name whose content
            // cannot be made still uses up its place, so its pane stays empty and the later
            // contents do not shift.
            if (next >= std::size(kContents)) break;
            const char* name = kContents[next++];
            QvContent* content = qvpanel::createContent(name);
            if (!content) {
                plat::softFailure("status bar", std::string("no status content ") + name);
                continue;
            }
            content->Create(this);
            // SetContent names no pane, so the leaf is made the active one first.
            page_->SetActiveNodeInMyChild(leaf);
            page_->SetContent(content);
        }
        page_->SetRect(PageRect(c.width(), c.height()));
    }
    invalidate();
}

void QvRibbonStatusBar::Paint(plat::Canvas& dc, const plat::Rect& clip) {
    const plat::Rect c = clientRect();
    // Without the skin the bar keeps the frame's dark tone.
    dc.gradientFill(c, 0xFF23272E, 0xFF15181D, true);
    dc.fillRect(plat::Rect{0, 0, c.right, 1}, plat::rgb(58, 64, 74));
    // The centre picture fills what the side pictures leave: in a bar 1000 wide with sides of 30
    // and 40 it runs from 30 to 960. A missing side leaves its edge at the bar's border.
    int leftEdge = 0, rightEdge = c.right;
    if (!left_.isNull()) {
        dc.drawImage(left_, 0, 0);
        leftEdge = left_.width();
    }
    if (!right_.isNull()) {
        rightEdge = c.right - right_.width();
        dc.drawImage(right_, rightEdge, 0);
    }
    if (!centre_.isNull() && rightEdge > leftEdge)
        dc.drawImage(centre_, plat::Rect{leftEdge, 0, rightEdge, c.bottom});
    if (page_) page_->Paint(&dc, clip);
}

plat::LResult QvRibbonStatusBar::handleMessage(plat::Message& m) {
    using namespace plat;
    switch (m.id) {
        case WM_DESTROY:
            page_.reset();
            break;
        case WM_SIZE:
            LayOut();
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, since Paint covers the whole client area and
            // erasing first would only flicker.
            return 1;
        case WM_PAINT:
            if (Canvas* c = paintCanvas()) Paint(*c, paintRect());
            return 0;
        case WM_LBUTTONDOWN:
            setFocus();
            // With the capture, moves and the button's release still arrive here when a drag
            // leaves the bar.
            setCapture();
            if (page_) page_->DealStandardMessage(UM_LBUTTONDOWN, pointMsg(0, pointFromLParam(m.lparam)));
            break;
        case WM_LBUTTONUP:
            releaseCapture();
            if (page_) page_->DealStandardMessage(UM_LBUTTONUP, pointMsg(0, pointFromLParam(m.lparam)));
            break;
        case WM_LBUTTONDBLCLK:
            setCapture();
            if (page_) page_->DealStandardMessage(UM_LBUTTONDBLCLK, pointMsg(0, pointFromLParam(m.lparam)));
            break;
        case WM_MOUSEMOVE: {
            const Point p = pointFromLParam(m.lparam);
            if (p == lastMouse_) return 0;
            lastMouse_ = p;
            // A leave request is good for one leave, so it is made once per visit and again after
            // WM_MOUSELEAVE has cleared the flag.
            if (!tracking_) {
                trackMouseLeave();
                tracking_ = true;
            }
            if (page_) page_->DealStandardMessage(UM_MOUSEMOVE, pointMsg(m.wparam, p));
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking_ = false;
            // The page is told only when the cursor is really outside the bar, as a leave can also
            // come from moving onto a child window.
            if (!windowRect().contains(cursorPos()) && page_) page_->DealStandardMessage(UM_MOUSELEAVE, WINDOWS_MSG{});
            return 0;
        case WM_RBUTTONUP:
            return 0;
        case WM_COMMAND:
            // The status contents' buttons give their commands to the frame,
            // which routes them on to the view.
            if (Window* owner = parent()) return owner->dispatch(m.id, m.wparam, m.lparam);
            break;
        default:
            if (IsAllContentMessage(static_cast<int>(m.id))) {
                if (page_) page_->DealCustomizedMessage(static_cast<int>(m.id), m.wparam, m.lparam, false);
                return 0;
            }
            break;
    }
    return Window::handleMessage(m);
}

}  // namespace shell
