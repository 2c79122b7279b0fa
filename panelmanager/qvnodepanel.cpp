// The page: construction, tree navigation, the active pane, lookups and
// layout changes.
#include "qvnodepanel.h"

#include "panel_resources.h"
#include "ui/window.h"

// Keeps one page's layout tree, its active leaf and the operations that cut, cover and uncover
// panes. The tree stores plain pointers, so the page itself deletes the nodes. Changes of the
// active leaf pass through MakeActive, which moves the active flag between nodes. Covering or
// uncovering panes ends by setting an ancestor's own rectangle again, which lays out its children
// anew. The application mode is shared by all pages and gates the changes: cutting needs operate
// mode, whereas ExpandToParent works only outside it.
QVAPPMODE QvNodePanel::sm_appMode = APPMODE_OPERATE;
QvNodePanel* QvNodePanel::sm_currentPanel = nullptr;
std::uint16_t QvNodePanel::sm_borderLineWidth = 4;
plat::Image QvNodePanel::sm_bordLeft;
plat::Image QvNodePanel::sm_bordRight;
// The picture generation that the border images belong to; a different current value makes
// LoadBorderImages load them again.
int QvNodePanel::sm_bordGeneration = -1;

void QvNodePanel::LoadBorderImages() {
    if (sm_bordGeneration == qvpanel::pictureGeneration()) return;
    sm_bordGeneration = qvpanel::pictureGeneration();
    sm_bordLeft = qvpanel::loadPicture("boder-l.png");
    sm_bordRight = qvpanel::loadPicture("boder-r.png");
}

QvNodePanel::QvNodePanel(plat::Window* window, bool makeCurrent) : wnd(window) {
    NewRootLeaf();
    if (makeCurrent) {
        isCurrent = true;
        // The page most recently built with makeCurrent wins.
        sm_currentPanel = this;
    }
    LoadBorderImages();
}

QvNodePanel::~QvNodePanel() {
    // A later page may have become current in the meantime, and its pointer must survive this
    // destructor.
    if (isCurrent && sm_currentPanel == this) sm_currentPanel = nullptr;
    DeleteAllNodes();
}

void QvNodePanel::DeleteAllNodes() {
    // The nodes are deleted through the tree's own order, so this has to come before the tree is
    // cleared.
    for (QvNode* node : layoutTree.preOrder()) delete node;
    layoutTree.clear();
    // Reset together with the nodes, because MakeActive would otherwise call SetActive on a
    // deleted one.
    activeNode = fallbackNode = pressNode = hoverNode = nullptr;
}

void QvNodePanel::NewRootLeaf() {
    auto* root = new QvNode(this);
    layoutTree.setRoot(root);
    root->SetSerializeNumber(0);
    MakeActive(root);
}

// Deactivates the old node before activating the new one, so two nodes do not carry the flag at
// once. Null is accepted and leaves no active node; passing the active node again just repeats
// SetActive.
void QvNodePanel::MakeActive(QvNode* node) {
    if (activeNode == node) {
        if (node) node->SetActive(true);
        return;
    }
    if (activeNode) activeNode->SetActive(false);
    activeNode = node;
    if (activeNode) activeNode->SetActive(true);
}

// Only the sides are reduced: with a border of 4, a page from 0 to 800 leaves 4 to 796 for the
// root.
plat::Rect QvNodePanel::InnerPageRect() const {
    plat::Rect r = rect;
    r.left += sm_borderLineWidth;
    r.right -= sm_borderLineWidth;
    return r;
}

void QvNodePanel::clearNode() {
    DeleteAllNodes();
    NewRootLeaf();
    GetRootNode()->SetRect(InnerPageRect());
}

void QvNodePanel::SetRect(const plat::Rect& r) {
    // An empty rectangle is remembered too, but the nodes keep their previous layout.
    rect = r;
    if (rect.isEmpty()) return;
    if (QvNode* root = GetRootNode()) root->SetRect(InnerPageRect());
    if (wnd && wnd->exists()) wnd->invalidate(rect);
}

// ---- Tree navigation ---------------------------------------------------------

QvNode* QvNodePanel::GetChildNode(QvNode* node, int index) const {
    // The sign is checked before the cast, which would turn -1 into a huge index.
    return index < 0 ? nullptr : layoutTree.child(node, static_cast<std::size_t>(index));
}

std::vector<QvNode*> QvNodePanel::GetLeafNodes(QvNode* node) const {
    return layoutTree.leaves(node ? node : GetRootNode());
}

bool QvNodePanel::IsSiblingFirst(QvNode* node) const {
    return layoutTree.contains(node) && layoutTree.indexOf(node) == 0;
}

bool QvNodePanel::IsSiblingLast(QvNode* node) const {
    return layoutTree.contains(node) && layoutTree.indexOf(node) + 1 == layoutTree.siblingCount(node);
}

bool QvNodePanel::IsNodeVertical(QvNode* node) const {
    QvNode* parent = GetParentNode(node);
    return parent && parent->IsCutLineVertical();
}

bool QvNodePanel::IsNodeHorizon(QvNode* node) const {
    QvNode* parent = GetParentNode(node);
    return parent && parent->IsCutLineHorizon();
}

void QvNodePanel::AddChildNode(QvNode* parent, QvNode* child) {
    // The tree may refuse the child, for which this method then takes care of deletion.
    if (!layoutTree.appendChild(parent, child)) delete child;
}

void QvNodePanel::AdjustNodeForFixed(QvNode* node) {
    // The root has no parent to share space with, so it is laid out again in its present
    // rectangle.
    if (QvNode* parent = GetParentNode(node)) parent->AdjustChildNodeForFixed(node);
    else if (node) node->SetRect(node->GetRect());
}

// ---- Active pane and lookups ---------------------------------------------------

QvContent* QvNodePanel::GetActiveContent() const { return activeNode ? activeNode->GetContent() : nullptr; }

bool QvNodePanel::IsContentActive(const QvContent* content) const {
    return content != nullptr && GetActiveContent() == content;
}

void QvNodePanel::SetContentActiveFocus() {
    if (QvContent* c = GetActiveContent()) c->ReSetFocus(true);
}

bool QvNodePanel::ActiveNodeIsMyChild(QvNode* node) const {
    if (!activeNode || !layoutTree.contains(node)) return false;
    for (QvNode* leaf : layoutTree.leaves(node))
        if (leaf == activeNode) return true;
    return false;
}

void QvNodePanel::SetActiveNodeInMyChild(QvNode* node) {
    const std::vector<QvNode*> leaves = layoutTree.leaves(node);
    // Without leaves the active node stays as it is.
    if (!leaves.empty()) MakeActive(leaves.front());
}

void QvNodePanel::SetContent(QvContent* content) {
    if (!activeNode) {
        // Ownership passes to the page even when no node is active, so the content is deleted
        // here.
        delete content;
        return;
    }
    activeNode->SetContent(content);
    // The content is read back from the node, because the node may have refused and deleted the
    // one passed in.
    if (QvContent* c = activeNode->GetContent()) c->fetchgoodsdata(link_message_info{});
}

void QvNodePanel::ReplaceContent(QvContent* oldContent, QvContent* newContent) {
    // Without this test a null would match the first leaf that has no content.
    if (oldContent == nullptr) return;
    for (QvNode* leaf : GetLeafNodes()) {
        if (leaf->GetContent() != oldContent) continue;
        leaf->SetContent(newContent);
        if (QvContent* c = leaf->GetContent()) c->fetchgoodsdata(link_message_info{});
        return;
    }
}

std::vector<QvContent*> QvNodePanel::GetContentByType(int type) const {
    std::vector<QvContent*> found;
    for (QvNode* leaf : GetLeafNodes())
        if (QvContent* c = leaf->GetContent(); c && c->get_ContentType() == type) found.push_back(c);
    return found;
}

QvNode* QvNodePanel::GetNodeByIndex(int index) const {
    const std::vector<QvNode*> leaves = GetLeafNodes();
    return (index >= 0 && static_cast<std::size_t>(index) < leaves.size()) ? leaves[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

QvContent* QvNodePanel::GetContentByIndex(int index) const {
    QvNode* leaf = GetNodeByIndex(index);
    return leaf ? leaf->GetContent() : nullptr;
}

QvContent* QvNodePanel::GetCommandPreContent() const {
    for (QvNode* leaf : GetLeafNodes()) {
        QvContent* c = leaf->GetContent();
        if (!c || c->get_ContentType() != CONTENT_TYPE_COMMAND_BAR) continue;
        // The neighbour is a sibling in the tree, not the previous leaf. If that sibling is itself
        // cut, this gives whatever GetContent returns for it.
        QvNode* prev = GetPreSiblingNode(leaf);
        return prev ? prev->GetContent() : nullptr;
    }
    return nullptr;
}

void QvNodePanel::QvShareChanged() {
    // Hidden panes are skipped; they fetch when ExpandToRight or ExpandToTop uncovers them.
    for (QvNode* leaf : GetLeafNodes())
        if (QvContent* c = leaf->GetContent(); c && leaf->IsShow()) c->fetchgoodsdata(link_message_info{});
}

// ---- Layout changes --------------------------------------------------------------

void QvNodePanel::CutActiveNode(int code, const std::vector<double>* ratios) {
    if (sm_appMode != APPMODE_OPERATE || !activeNode) return;
    QvNode* first = activeNode->CutActiveNode(code, ratios);
    // Getting the same node back means that nothing was cut.
    if (first != activeNode) {
        // Clearing the pointer first keeps MakeActive from calling SetActive(false) on the node
        // that was just cut.
        activeNode = nullptr;  // the cut node is no longer a leaf
        MakeActive(first);
    }
}

void QvNodePanel::CutNode(int index, int code, const std::vector<double>* ratios) {
    if (sm_appMode != APPMODE_OPERATE) return;
    // The index counts the root's direct children, unlike GetNodeByIndex, which counts leaves.
    QvNode* child = GetChildNode(GetRootNode(), index);
    if (!child || !child->IsContent()) return;
    const bool wasActive = child == activeNode;
    QvNode* first = child->CutActiveNode(code, ratios);
    if (first == child) return;
    if (wasActive) {
        activeNode = nullptr;
        MakeActive(first);
    } else {
        first->SetActive(false);  // only the page's active leaf carries the flag
    }
}

void QvNodePanel::SetRightExpand(bool on) {
    if (sm_appMode == APPMODE_OPERATE && activeNode) activeNode->SetRightExpand(on);
}

void QvNodePanel::SetTopExpand(bool on) {
    if (sm_appMode == APPMODE_OPERATE && activeNode) activeNode->SetTopExpand(on);
}

void QvNodePanel::ShowSiblings(const std::vector<QvNode*>& siblings, bool expand, bool fetch) {
    for (QvNode* sibling : siblings) {
        // True covers a pane and false uncovers it.
        sibling->Show(expand);
        QvContent* c = sibling->GetContent();
        if (!c) continue;
        // Visibility is asked again instead of derived from expand, so the enabled state follows
        // what Show really led to.
        c->Enable(sibling->IsShow() ? 1 : 0);
        if (fetch && sibling->IsShow()) c->fetchgoodsdata(link_message_info{});
    }
}

void QvNodePanel::ExpandToRight(QvNode* node, bool expand) {
    QvNode* parent = GetParentNode(node);
    if (!parent) return;
    std::vector<QvNode*> after;
    // Collects every later sibling, not just the nearest one.
    for (QvNode* s = GetNextSiblingNode(node); s; s = GetNextSiblingNode(s)) after.push_back(s);
    ShowSiblings(after, expand, true);
    // The parent's rectangle does not change; setting it again shares the space out among the
    // panes now visible.
    parent->SetRect(parent->GetRect());
}

void QvNodePanel::ExpandToTop(QvNode* node, bool expand) {
    QvNode* parent = GetParentNode(node);
    if (!parent) return;
    std::vector<QvNode*> before;
    // The walk goes backwards, so inserting at the front restores sibling order: for the third
    // child it meets 1, then 0, and ends with 0, 1.
    for (QvNode* s = GetPreSiblingNode(node); s; s = GetPreSiblingNode(s)) before.insert(before.begin(), s);
    ShowSiblings(before, expand, true);
    parent->SetRect(parent->GetRect());
}

void QvNodePanel::ExpandToParent(QvContent* content, int levels, bool expand) {
    if (sm_appMode == APPMODE_OPERATE || content == nullptr) return;
    QvNode* current = nullptr;
    for (QvNode* leaf : GetLeafNodes()) {
        if (leaf->GetContent() == content) {
            current = leaf;
            break;
        }
    }
    if (!current) return;
    // Each step covers or uncovers the siblings at one level and then climbs. With levels 2 these
    // are the leaf's siblings and then its parent's; the climb stops early at the root.
    for (int step = 0; step < levels && HasParentNode(current); ++step) {
        std::vector<QvNode*> siblings;
        for (QvNode* s : GetChildNodes(GetParentNode(current)))
            if (s != current) siblings.push_back(s);
        // No fetch here, so uncovered contents keep the data they have.
        ShowSiblings(siblings, expand, false);
        current = GetParentNode(current);
    }
    // One layout from the highest node reached takes in all the levels changed below it.
    current->SetRect(current->GetRect());
}
