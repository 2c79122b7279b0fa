// Mouse handling of a node: presses find the node that takes them, cut lines
// are dragged with a rubber band, bands toggle the neighbouring panes, and
// everything else goes on to the content.
#include <algorithm>

#include "panel_codes.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "ui/window.h"

namespace {

// Routes mouse input down the node tree and turns it into pane resizing, band toggling or content
// messages. A press returns the node that took it, cast to an integer, and a parent stops at the
// first child with a nonzero answer. Later moves and releases act on the node that the page
// reports as selected. Cut lines can be dragged only in operate mode, while bands react only in
// view mode. A drag runs from press through moves to release, and only the release changes the
// stored line and ratio.
plat::Point pointOf(const WINDOWS_MSG& msg) { return {msg.x, msg.y}; }

std::intptr_t asResult(QvNode* node) { return reinterpret_cast<std::intptr_t>(node); }

}  // namespace

// The meaning of the result depends on the code: presses give the taking node or 0, a left release
// gives 1, and unlisted codes give the content's answer, or 0 without content.
std::intptr_t QvNode::DealStandardMessage(int code, WINDOWS_MSG msg) {
    switch (code) {
    case UM_LBUTTONDOWN:
    case UM_LBUTTONDBLCLK:
        return asResult(OnLButtonDown(code, msg));
    case UM_RBUTTONDOWN:
    case UM_RBUTTONDBLCLK: {
        QvNode* taker = OnRButtonDown(code, msg);
        // -1 means that no line is being dragged, so the next release takes the band branch
        // instead of moving a line.
        dragIndex = -1;
        return asResult(taker);
    }
    case UM_LBUTTONUP:
        OnLButtonUp(msg);
        return 1;
    case UM_RBUTTONUP:
        OnLButtonUp(msg);
        return content ? content->DealStandardMessage(UM_RBUTTONUP, msg) : 1;
    case UM_MOUSEMOVE:
        return OnMouseMove(msg);
    default:
        return content ? content->DealStandardMessage(code, msg) : 0;
    }
}

int QvNode::DealCommandMessage(int code) { return content ? content->DealCommandMessage(code) : -1; }

int QvNode::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code == UM_SHOWTRADEPANEL && bottomExpand) {
        MakeActiveWithin();
        QvNode* next = panel->GetNextSiblingNode(this);
        // False uncovers the following siblings. The message still goes on to the content
        // afterwards.
        if (next && !next->IsShow()) panel->ExpandToRight(this, false);
    }
    return content ? content->DealCustomizedMessage(code, param) : -1;
}

void QvNode::MakeActiveWithin() {
    // An active leaf already inside this subtree stays active; otherwise the subtree's first leaf
    // takes over.
    if (!panel->ActiveNodeIsMyChild(this)) panel->SetActiveNodeInMyChild(this);
}

void QvNode::DrawDragLine() {
    plat::Window* w = panel->GetWnd();
    if (!w || !w->exists()) return;
    plat::Canvas dc = w->canvas();
    if (!dc.isValid()) return;
    // The Not mode inverts the pixels, so drawing the same line a second time erases it. dragLine
    // must therefore stay unchanged between the two calls.
    dc.setRop2(plat::Rop2::Not);
    dragLine.Draw(&dc);
}

QvNode* QvNode::OnLButtonDown(int code, const WINDOWS_MSG& msg) {
    const plat::Point p = pointOf(msg);
    if (!rect.contains(p)) return nullptr;

    // Bands are tested before content and cut lines, so a press on a band never reaches the
    // content.
    const QVEXPANDTYPE band = IsInExpandRect(p);
    if (band != EXPAND_NONE) {
        // The press only latches the band; the release does the toggling. In other modes the node
        // still takes the press, but nothing is latched.
        if (QvNodePanel::GetAppMode() == APPMODE_VIEW) {
            if (band == EXPAND_TOP) topPressed = true;
            else if (band == EXPAND_RIGHT) rightPressed = true;
            else bottomPressed = true;
        }
        return this;
    }
    if (IsContent()) {
        if (content) content->DealStandardMessage(code, msg);
        return this;
    }

    const int line = IsInCutLineRect(p);
    if (line < 0) {
        for (QvNode* child : Children())
            if (std::intptr_t r = child->DealStandardMessage(code, msg)) return reinterpret_cast<QvNode*>(r);
        return nullptr;
    }
    // Cleared before the early returns below, so a press that starts no drag cannot leave an old
    // index for the release to act on.
    dragIndex = -1;
    if (QvNodePanel::GetAppMode() != APPMODE_OPERATE) return this;

    const std::vector<QvNode*> kids = Children();
    // Line i separates children i and i + 1.
    QvNode* upper = kids[static_cast<std::size_t>(line)];
    QvNode* lower = kids[static_cast<std::size_t>(line) + 1];
    const bool horizontal = cutLines[static_cast<std::size_t>(line)].IsHorizon();
    // A line next to a fixed pane cannot be moved, yet the node still takes the press.
    if (IsChildFixed(upper) || IsChildFixed(lower)) return this;

    dragIndex = static_cast<std::int16_t>(line);
    plat::Window* w = panel->GetWnd();
    if (horizontal) {
        // The limits are offsets from the line's present position. If the upper pane is 200 high
        // with a minimum of 50, and the lower 120 with a minimum of 40, the line may move from
        // -150 to 80.
        dragMin = -(upper->GetRect().height() - upper->GetMinHeight());
        dragMax = lower->GetRect().height() - lower->GetMinHeight();
        if (w) w->setCursor(plat::Cursor::standard(plat::IDC_SIZENS));
    } else {
        dragMin = -(upper->GetRect().width() - upper->GetMinWidth());
        dragMax = lower->GetRect().width() - lower->GetMinWidth();
        if (w) w->setCursor(plat::Cursor::standard(plat::IDC_SIZEWE));
    }
    dragLine = cutLines[static_cast<std::size_t>(line)];
    DrawDragLine();
    return this;
}

std::intptr_t QvNode::OnMouseMove(const WINDOWS_MSG& msg) {
    const plat::Point p = pointOf(msg);
    // The selected node gets moves even when the pointer has left its rectangle, so a drag
    // continues outside it.
    if (panel->GetSelectNode() == this) {
        if (IsContent()) {
            if (content) content->DealStandardMessage(UM_MOUSEMOVE, msg);
        } else if (dragIndex >= 0) {
            const QvLine& line = cutLines[static_cast<std::size_t>(dragIndex)];
            // Erases the band at its old place; this must come before dragLine changes.
            DrawDragLine();
            // The offset is measured from the stored line, which stays put until release, so moves
            // do not add up. With the line at y 300, limits -150 to 80 and the pointer at 420, the
            // offset is 80 and the band is drawn at 380.
            const int offset = line.IsHorizon() ? std::clamp(p.y - line.GetY(), dragMin, dragMax)
                                                : std::clamp(p.x - line.GetX(), dragMin, dragMax);
            dragLine = line;
            if (line.IsHorizon()) dragLine.SetY(line.GetY() + offset);
            else dragLine.SetX(line.GetX() + offset);
            DrawDragLine();
        }
        return 1;
    }

    if (!rect.contains(p)) return 0;
    if (IsContent()) {
        if (content) content->DealStandardMessage(UM_MOUSEMOVE, msg);
        return asResult(this);
    }
    if (IsInExpandRect(p) != EXPAND_NONE) return asResult(this);
    const int line = IsInCutLineRect(p);
    if (line >= 0) {
        const std::vector<QvNode*> kids = Children();
        const std::size_t i = static_cast<std::size_t>(line);
        plat::Window* w = panel->GetWnd();
        // The resize cursor appears under the same conditions that let a press start a drag.
        if (QvNodePanel::GetAppMode() == APPMODE_OPERATE && !IsChildFixed(kids[i]) && !IsChildFixed(kids[i + 1]) && w)
            w->setCursor(plat::Cursor::standard(cutLines[i].IsHorizon() ? plat::IDC_SIZENS : plat::IDC_SIZEWE));
        return asResult(this);
    }
    for (QvNode* child : Children())
        if (std::intptr_t r = child->DealStandardMessage(UM_MOUSEMOVE, msg)) return r;
    return 0;
}

// Shows the neighbours on the band's side again when they are hidden, else
// hides them.
void QvNode::ToggleBand(QVEXPANDTYPE band) {
    if (band == EXPAND_TOP) {
        QvNode* prev = panel->GetPreSiblingNode(this);
        panel->ExpandToTop(this, !(prev && !prev->IsShow()));
    } else {
        // Right and bottom bands share this path, because ExpandToRight works on the later
        // siblings whichever way the parent is cut.
        QvNode* next = panel->GetNextSiblingNode(this);
        panel->ExpandToRight(this, !(next && !next->IsShow()));
    }
}

void QvNode::OnLButtonUp(const WINDOWS_MSG& msg) {
    if (panel->GetSelectNode() != this) return;
    const plat::Point p = pointOf(msg);

    if (IsContent()) {
        if (topPressed) {
            topPressed = false;
            // Toggles only if the button is released on the band where it was pressed; the latch
            // is cleared either way.
            if (IsInExpandRect(p) == EXPAND_TOP) ToggleBand(EXPAND_TOP);
        }
        if (bottomPressed) {
            bottomPressed = false;
            if (IsInExpandRect(p) == EXPAND_BOTTOM) ToggleBand(EXPAND_BOTTOM);
        }
        if (rightPressed) {
            rightPressed = false;
            if (IsInExpandRect(p) == EXPAND_RIGHT) ToggleBand(EXPAND_RIGHT);
        } else if (content) {
            // The content receives the release unless it ends a press on the right band.
            content->DealStandardMessage(UM_LBUTTONUP, msg);
        }
        return;
    }

    if (dragIndex < 0) {
        // Pointers to the flags let the loop clear each latch itself.
        const std::pair<bool*, QVEXPANDTYPE> bands[] = {
            {&topPressed, EXPAND_TOP}, {&rightPressed, EXPAND_RIGHT}, {&bottomPressed, EXPAND_BOTTOM}};
        for (const auto& [pressed, band] : bands) {
            if (!*pressed) continue;
            *pressed = false;
            if (IsInExpandRect(p) != band) continue;
            MakeActiveWithin();
            ToggleBand(band);
        }
        return;
    }

    const std::size_t i = static_cast<std::size_t>(dragIndex);
    QvLine& line = cutLines[i];
    const plat::Rect inner = GetInerRect(rect);
    if (line.IsHorizon()) {
        // Clamped exactly as during the move, so the line lands where the rubber band was last
        // allowed to go.
        const int y = line.GetY() + std::clamp(p.y - line.GetY(), dragMin, dragMax);
        line.SetY(y);
        // With inner.top 100, height 400 and y 380 the new ratio is 0.7. An empty rectangle keeps
        // the old ratio, which avoids a division by zero.
        if (inner.height() != 0 && i < ratios.size())
            ratios[i] = static_cast<double>(y - inner.top) / inner.height();
    } else {
        const int x = line.GetX() + std::clamp(p.x - line.GetX(), dragMin, dragMax);
        line.SetX(x);
        if (inner.width() != 0 && i < ratios.size())
            ratios[i] = static_cast<double>(x - inner.left) / inner.width();
    }
    dragIndex = -1;
    dragMin = dragMax = 0;
    // The layout runs last, once the line and its ratio hold the new position.
    AdjustNodeRect(inner);
}

// Picks the taker in the same order as a left press, but latches no band and starts no drag.
QvNode* QvNode::OnRButtonDown(int code, const WINDOWS_MSG& msg) {
    const plat::Point p = pointOf(msg);
    if (!rect.contains(p)) return nullptr;
    if (IsInExpandRect(p) != EXPAND_NONE) return this;
    if (IsContent()) {
        if (content) content->DealStandardMessage(code, msg);
        return this;
    }
    if (IsInCutLineRect(p) >= 0) return this;
    for (QvNode* child : Children())
        if (std::intptr_t r = child->DealStandardMessage(code, msg)) return reinterpret_cast<QvNode*>(r);
    return nullptr;
}

void QvNode::OnRButtonUp(const WINDOWS_MSG& msg) {
    if (panel->GetSelectNode() == this && IsContent() && content)
        content->DealStandardMessage(UM_RBUTTONUP, msg);
}
