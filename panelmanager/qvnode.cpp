// Node construction, sizes, layout, contents and cutting.
#include "qvnode.h"

#include <algorithm>
#include <cmath>

#include "panel_codes.h"
#include "panel_resources.h"
#include "qvnodepanel.h"
#include "ui/window.h"

std::uint16_t QvNode::sm_expandWidth = 9;
std::uint16_t QvNode::sm_activeLineWidth = 0;
QvNode::Images QvNode::sm_images;

namespace {

// Rows count 2..4, columns 2..5; 0 for a code that is not a cut code.
int partsOf(int code, bool& rows) {
    // The codes of each group must be consecutive, because the distance from the first one gives
    // the count: UM_CUT2ROWS + 1 yields 3.
    rows = code >= UM_CUT2ROWS && code <= UM_CUT4ROWS;
    if (rows) return code - UM_CUT2ROWS + 2;
    if (code >= UM_CUT2COLS && code <= UM_CUT5COLS) return code - UM_CUT2COLS + 2;
    return 0;
}

// A cut line across r at the coordinate. A row line keeps a length of at
// least one pixel, so that it stays horizontal even across an empty rectangle.
QvLine lineAcross(bool rows, int coordinate, const plat::Rect& r) {
    // If both ends shared x, QvLine would read the line as vertical and the node would turn from
    // rows into columns.
    if (rows) return QvLine(r.left, coordinate, std::max(r.right, r.left + 1), coordinate);
    return QvLine(coordinate, r.top, coordinate, r.bottom);
}

}  // namespace

// The pictures are shared by all nodes, so this runs with each new node but reloads only when the
// picture generation has changed since the last load.
void QvNode::LoadImages() {
    if (sm_images.generation == qvpanel::pictureGeneration()) return;
    sm_images.generation = qvpanel::pictureGeneration();
    sm_images.expandBG = qvpanel::loadPicture("telescopicbg.png");
    sm_images.expandLeft = qvpanel::loadPicture("telescopic-l.png");
    sm_images.expandRight = qvpanel::loadPicture("telescopic-r.png");
    sm_images.expandBG_h = qvpanel::loadPicture("telescopicbg-h.png");
    sm_images.expandTop = qvpanel::loadPicture("telescopic-t.png");
    sm_images.expandBottom = qvpanel::loadPicture("telescopic-m.png");
    sm_images.lineV = qvpanel::loadPicture("line-v.png");
    sm_images.lineH = qvpanel::loadPicture("line-h.png");
}

QvNode::QvNode(QvNodePanel* owner) : panel(owner) {
    content = new QvContent;
    content->Create(panel ? panel->GetWnd() : nullptr);
    LoadImages();
}

// Child nodes are left alone, as the page owns them. After a cut the content is null, which delete
// accepts.
QvNode::~QvNode() { delete content; }

// Coverings nest: two calls with true need two with false before the node shows again. The check
// for zero keeps the unsigned count from wrapping.
void QvNode::Show(bool cover) {
    if (cover) ++coverCount;
    else if (coverCount > 0) --coverCount;
}

std::vector<QvNode*> QvNode::Children() const { return panel->GetChildNodes(const_cast<QvNode*>(this)); }

void QvNode::Invalidate(const plat::Rect& r) const {
    plat::Window* w = panel->GetWnd();
    if (w && w->exists() && !r.isEmpty()) w->invalidate(r);
}

// With the band width of 9, a rectangle from 0 to 100 with only a bottom band leaves 0 to 91 for
// the content or children.
plat::Rect QvNode::GetInerRect(const plat::Rect& r) const {
    plat::Rect inner = r;
    if (topExpand) inner.top += sm_expandWidth;
    if (rightExpand) inner.right -= sm_expandWidth;
    if (bottomExpand) inner.bottom -= sm_expandWidth;
    return inner;
}

// ---- Sizes -------------------------------------------------------------------

bool QvNode::IsNodeFixedHeight() { return IsContent() && content && content->GetFixedHeight() != 0; }

// A node cut into rows has a fixed width when its first child is a leaf and at least one child,
// tested recursively, is fixed; GetFixedWidth then answers the widest child. A node cut into
// columns does not count as fixed. Heights have no such recursion: only a leaf can be fixed.
bool QvNode::IsNodeFixedWidth() {
    if (IsContent()) return content && content->GetFixedWidth() != 0;
    if (IsCutLineVertical()) return false;
    const std::vector<QvNode*> kids = Children();
    if (kids.empty() || !kids.front()->IsContent()) return false;
    return std::any_of(kids.begin(), kids.end(), [](QvNode* k) { return k->IsNodeFixedWidth(); });
}

// The frame and band are added to the content's own height: 30 with one band and no frame gives
// 39. A banded leaf with unfixed content still answers 9, so ask IsNodeFixedHeight whether a pane
// is fixed.
int QvNode::GetFixedHeight() {
    if (!IsContent()) return 0;
    int h = (content ? content->GetFixedHeight() : 0) + 2 * sm_activeLineWidth;
    if (topExpand || bottomExpand) h += sm_expandWidth;
    return h;
}

int QvNode::GetFixedWidth() {
    if (IsContent()) return (content ? content->GetFixedWidth() : 0) + 2 * sm_activeLineWidth;
    if (IsCutLineVertical()) return 0;
    int widest = 0;
    for (QvNode* k : Children()) widest = std::max(widest, k->GetFixedWidth());
    return widest;
}

// Stacked rows share the width, so the widest child decides; columns stand side by side, so their
// minimums add up along with the lines between them. Three plain columns of 10 with 4-pixel lines
// need 38.
int QvNode::GetMinWidth() {
    if (IsContent()) return 10 + 2 * sm_activeLineWidth + (rightExpand ? sm_expandWidth : 0);
    const std::vector<QvNode*> kids = Children();
    int result = 0;
    if (IsCutLineHorizon()) {
        for (QvNode* k : kids) result = std::max(result, k->GetMinWidth());
    } else {
        for (QvNode* k : kids) result += k->GetMinWidth();
        if (!kids.empty()) result += panel->GetCutLineWidth() * static_cast<int>(kids.size() - 1);
    }
    return result;
}

int QvNode::GetMinHeight() {
    if (IsContent()) return 10 + 2 * sm_activeLineWidth;
    const std::vector<QvNode*> kids = Children();
    int result = 0;
    if (IsCutLineVertical()) {
        for (QvNode* k : kids) result = std::max(result, k->GetMinHeight());
    } else {
        for (QvNode* k : kids) result += k->GetMinHeight();
        if (!kids.empty()) result += panel->GetCutLineWidth() * static_cast<int>(kids.size() - 1);
    }
    return result;
}

bool QvNode::IsChildFixed(QvNode* child) {
    return IsCutLineHorizon() ? child->IsNodeFixedHeight() : child->IsNodeFixedWidth();
}

// ---- Layout ------------------------------------------------------------------

int QvNode::LineCoordinate(std::size_t i) const {
    return cutLines[i].IsVertical() ? cutLines[i].GetX() : cutLines[i].GetY();
}

void QvNode::SetLine(std::size_t i, int coordinate, const plat::Rect& r) {
    cutLines[i] = lineAcross(IsCutLineHorizon(), coordinate, r);
}

void QvNode::SetRect(const plat::Rect& r) {
    const plat::Rect oldInner = GetInerRect(rect);
    const plat::Rect inner = GetInerRect(r);
    if (!IsContent()) {
        // The lines must be placed first, because AdjustNodeRect reads their positions. It then
        // calls SetRect on each child, which carries the layout down the tree.
        AdjustLinePos(inner, oldInner);
        AdjustNodeRect(inner);
    } else if (content) {
        const int aw = sm_activeLineWidth;
        content->SetRect(inner.inflate(-aw, -aw));
    }
    rect = r;
}

void QvNode::AdjustLinePos(const plat::Rect& r, const plat::Rect&) {
    const std::vector<QvNode*> kids = Children();
    const std::size_t n = cutLines.size();
    // The indexing below relies on one child more than there are lines; on a mismatch the lines
    // stay where they are.
    if (n == 0 || kids.size() != n + 1) return;
    const bool rows = IsCutLineHorizon();
    const int w = panel->GetCutLineWidth();
    auto fixedSize = [rows](QvNode* k) { return rows ? k->GetFixedHeight() : k->GetFixedWidth(); };
    const int nearEdge = rows ? r.top : r.left;
    const int farEdge = rows ? r.bottom : r.right;

    // From the start: fixed panes keep their size.
    std::size_t first = 0;
    // Line i follows child i, and its coordinate is the middle of the gap. With 4-pixel lines from
    // edge 0, fixed panes of 30 and 20 put the lines at 32 and 56, and AdjustNodeRect then gives
    // the panes 0 to 30 and 34 to 54.
    while (first < n && IsChildFixed(kids[first])) {
        const int c = first == 0 ? nearEdge + fixedSize(kids[0]) + w / 2
                                 : LineCoordinate(first - 1) + w + fixedSize(kids[first]);
        SetLine(first, c, r);
        ++first;
    }
    // From the end, likewise.
    std::ptrdiff_t last = static_cast<std::ptrdiff_t>(n) - 1;
    // The half width rounds up here to match the near edge in AdjustNodeRect: far edge 100, size
    // 20 and width 3 give a line at 78 and a pane from 80. If every pane is fixed, this pass
    // places all lines again and the first pane absorbs the difference.
    while (last >= 0 && IsChildFixed(kids[static_cast<std::size_t>(last) + 1])) {
        const std::size_t j = static_cast<std::size_t>(last);
        const int c = j == n - 1 ? farEdge - fixedSize(kids[j + 1]) - (w + 1) / 2
                                 : LineCoordinate(j + 1) - w - fixedSize(kids[j + 1]);
        SetLine(j, c, r);
        --last;
    }
    // The rest by their ratios: rows rounded, columns truncated.
    const int extent = farEdge - nearEdge;
    // Ratios are measured over the whole extent, not over what the fixed panes leave. At extent
    // 101 a ratio of 0.5 gives 51 for rows and 50 for columns. Nothing runs when the two passes
    // above have met.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(first); i <= last; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (k >= ratios.size()) break;
        const double offset = ratios[k] * extent;
        const int c = nearEdge + static_cast<int>(rows ? std::floor(offset + 0.5) : offset);
        SetLine(k, c, r);
    }
}

void QvNode::AdjustNodeRect(const plat::Rect& r) {
    const std::vector<QvNode*> kids = Children();
    const std::size_t n = cutLines.size();
    if (n == 0 || kids.size() != n + 1) return;
    const bool rows = IsCutLineHorizon();
    const int w = panel->GetCutLineWidth();

    std::vector<std::size_t> before(kids.size(), 0), after(kids.size(), 0);
    std::size_t hidden = 0;
    std::ptrdiff_t lastShown = -1;
    for (std::size_t k = 0; k < kids.size(); ++k) {
        if (kids[k]->IsShow()) {
            before[k] = hidden;
            hidden = 0;
            lastShown = static_cast<std::ptrdiff_t>(k);
        } else {
            ++hidden;
            if (k + 1 == kids.size() && lastShown >= 0) after[static_cast<std::size_t>(lastShown)] = hidden;
        }
    }

    for (std::size_t k = 0; k < kids.size(); ++k) {
        plat::Rect rc = r;
        int& nearEdge = rows ? rc.top : rc.left;
        int& farEdge = rows ? rc.bottom : rc.right;
        // The outermost slots keep the edges of r. Elsewhere the two halves add up to the full
        // line width: a 5-pixel line at 100 ends one pane at 98 and starts the next at 103.
        if (k - before[k] != 0) nearEdge = LineCoordinate(k - before[k] - 1) + (w + 1) / 2;
        if (k + after[k] != n) farEdge = LineCoordinate(k + after[k]) - w / 2;
        if (kids[k]->IsShow()) kids[k]->SetRect(rc);
        else kids[k]->SetRect(rc.offset(-10000, -10000));
    }
    Invalidate(rect);
}

void QvNode::AdjustChildNodeForFixed(QvNode*) {
    const plat::Rect inner = GetInerRect(rect);
    AdjustLinePos(inner, inner);
    AdjustNodeRect(inner);
}

// ---- Contents and cutting ----------------------------------------------------

void QvNode::SetContent(QvContent* c) {
    // Setting the content already held must stop here, since the old content is deleted below and
    // c would dangle.
    if (c == nullptr || c == content) return;
    if (!IsContent()) {
        delete c;  // an inner node holds no content
        return;
    }
    // The newcomer takes over the link list, so it must be read before the old content is deleted.
    c->AddLinkInfo(content ? content->GetLinkInfo() : std::vector<QvContent*>{});

    bool fixedRule = false;
    bool accepted = true;
    // AdjustLinePos honours fixed sizes only in unbroken runs from either end. A fixed row is
    // therefore taken only at an end or beside a neighbour whose GetFixedHeight is not 0.
    if (c->GetFixedHeight() != 0 && panel->IsNodeHorizon(this)) {
        fixedRule = true;
        QvNode* prev = panel->GetPreSiblingNode(this);
        QvNode* next = panel->GetNextSiblingNode(this);
        accepted = panel->IsSiblingFirst(this) || panel->IsSiblingLast(this) ||
                   (prev && prev->GetFixedHeight() != 0) || (next && next->GetFixedHeight() != 0);
    } else if (c->GetFixedWidth() != 0 && panel->IsNodeVertical(this)) {
        fixedRule = true;
        // A fixed column must be first or last only while the page's GetDrawActive is true;
        // otherwise any position is accepted.
        accepted = !panel->GetDrawActive() || panel->IsSiblingFirst(this) || panel->IsSiblingLast(this);
    }
    if (!accepted) {
        delete c;
        return;
    }
    delete content;
    content = c;
    // A fixed size can move the cut lines around this node, so the page does the adjusting.
    // Otherwise the node keeps its rectangle and only the new content needs to receive it.
    if (fixedRule) {
        panel->AdjustNodeForFixed(this);
    } else {
        SetRect(rect);
        Invalidate(rect);
    }
}

QvNode* QvNode::CutActiveNode(int code, const std::vector<double>* cutRatios) {
    if (!IsContent() || (content && content->GetFixedHeight() != 0)) return this;
    bool rows = false;
    const int n = partsOf(code, rows);
    if (n == 0) return this;
    if (cutRatios && cutRatios->size() != static_cast<std::size_t>(n - 1)) return this;

    active = false;
    const plat::Rect inner = GetInerRect(rect);
    if (cutRatios) {
        ratios = *cutRatios;
    } else {
        ratios.clear();
        // Each ratio is a line's distance from the start, not a pane's share: four parts give
        // 0.25, 0.5 and 0.75, which in an inner height of 200 starting at 10 puts the lines at 60,
        // 110 and 160.
        for (int k = 1; k < n; ++k) ratios.push_back(static_cast<double>(k) / n);
    }
    cutLines.clear();
    for (double ratio : ratios) {
        const int c = rows ? static_cast<int>(inner.height() * ratio + inner.top)
                           : static_cast<int>(inner.width() * ratio + inner.left);
        // From the first line on, IsContent is false and this node counts as an inner one.
        cutLines.push_back(lineAcross(rows, c, inner));
    }

    QvNode* first = nullptr;
    // All children must be in the page's tree before the content moves, because SetContent asks
    // the page about siblings.
    for (int k = 0; k < n; ++k) {
        auto* child = new QvNode(panel);
        panel->AddChildNode(this, child);
        if (k == 0) first = child;
    }
    QvContent* moving = content;
    // Ownership passes to the first child; clearing the pointer keeps this node's destructor from
    // deleting the same content.
    content = nullptr;
    first->SetContent(moving);
    AdjustNodeRect(inner);
    first->SetActive(true);
    return first;
}

// ---- Bands ---------------------------------------------------------------------

void QvNode::SetTopExpand(bool on) {
    if (!on || !panel->IsNodeHorizon(this) || panel->IsSiblingFirst(this)) return;
    topExpand = true;
    // The rectangle is unchanged, but GetInerRect now takes the band off, so the content is laid
    // out 9 pixels shorter.
    SetRect(rect);
}

void QvNode::SetBottomExpand(bool on) {
    if (!on || !panel->IsNodeHorizon(this) || panel->IsSiblingLast(this)) return;
    bottomExpand = true;
    SetRect(rect);
}

void QvNode::SetRightExpand(bool on) {
    if (!on || !panel->IsNodeVertical(this) || panel->IsSiblingLast(this)) return;
    rightExpand = true;
    SetRect(rect);
}

// The bands lie along the outer rectangle, outside what GetInerRect leaves. Where two would
// overlap in a corner, the order of the tests decides, top before right before bottom.
QvNode::QVEXPANDTYPE QvNode::IsInExpandRect(plat::Point p) const {
    const int ew = sm_expandWidth;
    if (topExpand && plat::Rect{rect.left, rect.top, rect.right, rect.top + ew}.contains(p)) return EXPAND_TOP;
    if (rightExpand && plat::Rect{rect.right - ew, rect.top, rect.right, rect.bottom}.contains(p))
        return EXPAND_RIGHT;
    if (bottomExpand && plat::Rect{rect.left, rect.bottom - ew, rect.right, rect.bottom}.contains(p))
        return EXPAND_BOTTOM;
    return EXPAND_NONE;
}

int QvNode::IsInCutLineRect(plat::Point p) {
    const int w = panel->GetCutLineWidth();
    const std::vector<QvNode*> kids = Children();
    for (std::size_t i = 0; i < cutLines.size() && i + 1 < kids.size(); ++i) {
        const QvLine& l = cutLines[i];
        // This is the same gap AdjustNodeRect leaves between panes: a 5-pixel line at 100 answers
        // from 98 to 103.
        plat::Rect band = l.IsVertical()
                              ? plat::Rect{l.GetX() - w / 2, l.GetStart().y, l.GetX() + (w + 1) / 2, l.GetEnd().y}
                              : plat::Rect{l.GetStart().x, l.GetY() - w / 2, l.GetEnd().x, l.GetY() + (w + 1) / 2};
        // Beside a hidden child the shown neighbour is laid out over the line, so a point there
        // belongs to that pane and not to the line.
        if (band.contains(p) && kids[i]->IsShow() && kids[i + 1]->IsShow()) return static_cast<int>(i);
    }
    return -1;
}
