// Routing of input, command and private messages to the nodes and contents,
// and painting of the page.
#include <algorithm>

#include "panel_resources.h"
#include "qvnodepanel.h"
#include "ui/canvas.h"

namespace {

// A side border stretched to the page's height, in bands of rows, each the
// same stretch clipped to its band: drawn in one go, a column some pixels
// wide and hundreds of rows high went to Qt's thread pool in a dozen pieces,
// and the paint waited for every one of them (milliseconds beside busy
// programs). Qt draws a band of at most 64 rows on the calling thread.
void drawSideBorder(plat::Canvas& dc, const plat::Image& picture, const plat::Rect& border) {
    constexpr int kBandRows = 64;
    for (int top = border.top; top < border.bottom; top += kBandRows) {
        dc.save();
        dc.intersectClipRect({border.left, top, border.right, std::min(border.bottom, top + kBandRows)});
        dc.drawImage(picture, border);
        dc.restore();
    }
}

}  // namespace

QvNode* QvNodePanel::NodeFromResult(std::intptr_t result) const {
    // Node answers carry a node's address; anything else (such as 1) is no node.
    auto* node = reinterpret_cast<QvNode*>(result);
    return (result != 0 && layoutTree.contains(node)) ? node : nullptr;
}

int QvNodePanel::DealStandardMessage(int code, WINDOWS_MSG msg) {
    QvNode* root = GetRootNode();
    if (!root) return 0;
    switch (code) {
    case UM_LBUTTONDOWN:
    case UM_LBUTTONDBLCLK:
    case UM_RBUTTONDOWN:
    case UM_RBUTTONDBLCLK: {
        QvNode* taker = NodeFromResult(root->DealStandardMessage(code, msg));
        if (!taker) break;
        pressNode = taker;
        if (!taker->IsContent() || taker == activeNode) break;
        if (sm_appMode == APPMODE_OPERATE) {
            MakeActive(taker);
        } else {
            QvContent* c = taker->GetContent();
            if (c && c->IsCanActive()) MakeActive(taker);
            else if (fallbackNode) MakeActive(fallbackNode);
        }
        break;
    }
    case UM_LBUTTONUP:
    case UM_RBUTTONUP:
        if (QvNode* pressed = pressNode) {
            pressed->DealStandardMessage(code, msg);
            pressNode = nullptr;
        }
        break;
    case UM_MOUSEMOVE:
        if (pressNode) {
            pressNode->DealStandardMessage(code, msg);
        } else if (QvNode* over = NodeFromResult(root->DealStandardMessage(code, msg)); over && over != hoverNode) {
            if (hoverNode && hoverNode->IsContent()) hoverNode->DealStandardMessage(UM_MOUSELEAVE, msg);
            hoverNode = over;
        }
        break;
    case UM_MOUSELEAVE:
        if (hoverNode && hoverNode->IsContent()) hoverNode->DealStandardMessage(UM_MOUSELEAVE, msg);
        hoverNode = nullptr;
        break;
    default:
        if (activeNode) activeNode->DealStandardMessage(code, msg);
        break;
    }
    return 0;
}

int QvNodePanel::DealCommandMessage(int code) { return activeNode ? activeNode->DealCommandMessage(code) : -1; }

int QvNodePanel::DealCustomizedMessage(int code, MSG_PARAM param, bool activeOnly) {
    if (activeOnly) {
        if (activeNode) activeNode->DealCustomizedMessage(code, param);
        return 1;
    }
    // A content may change the tree while it handles the message (show a
    // pane, replace a content): walk a snapshot and skip nodes gone since.
    for (QvNode* leaf : GetLeafNodes())
        if (layoutTree.contains(leaf)) leaf->DealCustomizedMessage(code, param);
    return 1;
}

void QvNodePanel::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr) return;
    dc->save();
    if (drawActive) {
        dc->fillRect(rect, qvpanel::backgroundColor());
        if (const int b = sm_borderLineWidth; b != 0) {
            if (!sm_bordLeft.isNull()) drawSideBorder(*dc, sm_bordLeft, {rect.left, rect.top, rect.left + b, rect.bottom});
            if (!sm_bordRight.isNull())
                drawSideBorder(*dc, sm_bordRight, {rect.right - b, rect.top, rect.right, rect.bottom});
        }
    }
    dc->restore();
    if (QvNode* root = GetRootNode()) root->Paint(dc, clip);
}
