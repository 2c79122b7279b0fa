// Painting of a node: its bands, its cut lines and then its children or its
// content.
#include "panel_resources.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "ui/canvas.h"

namespace {

// Paints a node inside its parent's painting pass: the expand bands first, then either the content
// or the cut lines followed by the child nodes, recursively. Hidden nodes and nodes outside the
// clip stop the descent, so their whole subtree is skipped. Pictures that are null are left out
// instead of drawn. The red frame of the active pane is a separate step with its own entry point.
void stretch(plat::Canvas* dc, const plat::Image& img, const plat::Rect& r) {
    if (!img.isNull() && !r.isEmpty()) dc->drawImage(img, r);
}

void place(plat::Canvas* dc, const plat::Image& img, int x, int y) {
    if (!img.isNull()) dc->drawImage(img, x, y);
}

}  // namespace

void QvNode::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || !IsShow() || rect.intersect(clip).isEmpty()) return;
    DrawExpand(dc);
    if (IsContent()) {
        if (content) content->Paint(dc, clip);
        return;
    }

    const std::vector<QvNode*> kids = Children();
    const int w = panel->GetCutLineWidth();
    dc->save();
    dc->setPen(plat::Pen{plat::PenStyle::Solid, static_cast<float>(w), qvpanel::backgroundColor()});
    // The second bound keeps kids[i + 1] valid should there be fewer children than the lines call
    // for.
    for (std::size_t i = 0; i < cutLines.size() && i + 1 < kids.size(); ++i) {
        // A line is drawn only between two visible panes.
        if (!kids[i]->IsShow() || !kids[i + 1]->IsShow()) continue;
        const QvLine& l = cutLines[i];
        if (panel->GetDrawActive()) {
            l.Draw(dc);
        } else if (l.IsHorizon()) {
            // The two halves add up to w even when it is odd: with w 5 and the line at y 100 the
            // strip runs from 98 to 103.
            stretch(dc, sm_images.lineH, {l.GetStart().x, l.GetY() - w / 2, l.GetEnd().x, l.GetY() + (w - w / 2)});
        } else if (panel->isDrawVertLine()) {
            stretch(dc, sm_images.lineV, {l.GetX() - w / 2, l.GetStart().y, l.GetX() + (w - w / 2), l.GetEnd().y});
        }
    }
    dc->restore();
    for (QvNode* child : kids) child->Paint(dc, clip);
}

void QvNode::DrawExpand(plat::Canvas* dc) {
    const int ew = sm_expandWidth;
    if (topExpand) {
        const plat::Rect band{rect.left, rect.top, rect.right, rect.top + ew};
        stretch(dc, sm_images.expandBG_h, band);
        QvNode* prev = panel->GetPreSiblingNode(this);
        // The arrow follows the same hidden-neighbour test as ToggleBand, so it flips when the
        // previous pane is covered.
        const plat::Image& arrow = (prev && !prev->IsShow()) ? sm_images.expandBottom : sm_images.expandTop;
        // Centred: a band 300 wide with an arrow 20 wide places it 140 from the left.
        place(dc, arrow, band.left + (band.width() - arrow.width()) / 2, band.top);
    }
    if (bottomExpand) {
        const plat::Rect band{rect.left, rect.bottom - ew, rect.right, rect.bottom};
        stretch(dc, sm_images.expandBG_h, band);
        QvNode* next = panel->GetNextSiblingNode(this);
        const plat::Image& arrow = (next && !next->IsShow()) ? sm_images.expandTop : sm_images.expandBottom;
        place(dc, arrow, band.left + (band.width() - arrow.width()) / 2, band.top);
    }
    if (rightExpand) {
        const plat::Rect band{rect.right - ew, rect.top, rect.right, rect.bottom};
        stretch(dc, sm_images.expandBG, band);
        QvNode* next = panel->GetNextSiblingNode(this);
        const plat::Image& arrow = (next && !next->IsShow()) ? sm_images.expandLeft : sm_images.expandRight;
        place(dc, arrow, band.left, band.top + (band.height() - arrow.height()) / 2);
    }
}

void QvNode::DrawActiveLine(plat::Canvas* dc) {
    if (dc == nullptr || !panel->GetDrawActive()) return;
    const int aw = sm_activeLineWidth;
    const plat::Rect r = GetInerRect(rect);
    dc->save();
    dc->setPen(plat::Pen{plat::PenStyle::Solid, static_cast<float>(aw), plat::rgb(255, 0, 0)});
    dc->line(r.left, r.top + aw / 2, r.right, r.top + aw / 2);
    dc->line(r.right - (aw + 1) / 2, r.top, r.right - (aw + 1) / 2, r.bottom);
    dc->line(r.left, r.bottom - (aw + 1) / 2, r.right, r.bottom - (aw + 1) / 2);
    dc->line(r.left + aw / 2, r.top, r.left + aw / 2, r.bottom - 1);
    dc->restore();
}
