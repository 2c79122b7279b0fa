#pragma once
// One page: the layout tree of QvNode that fills the client area of a host
// window, with the active pane, the application mode, the drawing style and
// the routing of input and private messages to the contents.
//
// Hosts translate window messages into the panel input codes of
// panel_codes.h, pass private messages through DealCustomizedMessage,
// create and replace contents, cut panes, and load and save the page as a
// layout document through QvSerialize.
//
// The page owns every node (and through them every content); the host window
// is not owned. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ntree.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "qvnode.h"
#include "ui/image.h"
#include "ui/types.h"

namespace plat {
class Window;
class Canvas;
}  // namespace plat
class QvSerialize;

class QvNodePanel {
public:
    using Tree = qvpanel::NaryTree<QvNode*>;
    using SiblingIterator = Tree::SiblingIterator;
    using LeafIterator = Tree::LeafIterator;

    // An empty page (one leaf, active) on the host window; with makeCurrent
    // it becomes GetCurrentPanel().
    QvNodePanel(plat::Window* wnd, bool makeCurrent);
    virtual ~QvNodePanel();
    QvNodePanel(const QvNodePanel&) = delete;
    QvNodePanel& operator=(const QvNodePanel&) = delete;

    static void SetAppMode(QVAPPMODE mode) { sm_appMode = mode; }
    static QVAPPMODE GetAppMode() { return sm_appMode; }
    static QvNodePanel* GetCurrentPanel() { return sm_currentPanel; }

    // Deletes every node and starts again with one active leaf.
    void clearNode();
    // Lays the tree out in r less the side borders (nothing for an empty r).
    void SetRect(const plat::Rect& r);
    const plat::Rect& GetRect() const { return rect; }
    plat::Window* GetWnd() const { return wnd; }
    QvNode* GetSelectNode() const { return pressNode; }
    QvNode* GetActiveNode() const { return activeNode; }
    QvNode* GetRootNode() const { return layoutTree.root(); }
    void SetDrawActive(bool on) { drawActive = on; }
    bool GetDrawActive() const { return drawActive; }
    void allowDrawVertLine(bool on) { drawVertLine = on; }
    bool isDrawVertLine() const { return drawVertLine; }
    void SetCutLineWidth(int width) { cutLineWidth = width; }
    int GetCutLineWidth() const { return cutLineWidth; }

    // ---- Tree navigation -----------------------------------------------------
    QvNode* GetChildNode(QvNode* node, int index) const;
    SiblingIterator GetChildNodeBegin(QvNode* node) const { return layoutTree.childBegin(node); }
    SiblingIterator GetChildNodeEnd(QvNode* node) const { return layoutTree.childEnd(node); }
    std::vector<QvNode*> GetChildNodes(QvNode* node) const { return layoutTree.children(node); }
    // Leaves under the node, or of the whole page for none, in leaf order.
    LeafIterator GetLeafNodeBegin(QvNode* node = nullptr) const { return layoutTree.leafBegin(node); }
    LeafIterator GetLeafNodeEnd(QvNode* = nullptr) const { return layoutTree.leafEnd(); }
    std::vector<QvNode*> GetLeafNodes(QvNode* node = nullptr) const;
    QvNode* GetParentNode(QvNode* node) const { return layoutTree.parent(node); }
    bool HasParentNode(QvNode* node) const { return layoutTree.hasParent(node); }
    QvNode* GetPreSiblingNode(QvNode* node) const { return layoutTree.previousSibling(node); }
    QvNode* GetNextSiblingNode(QvNode* node) const { return layoutTree.nextSibling(node); }
    bool IsSiblingFirst(QvNode* node) const;
    bool IsSiblingLast(QvNode* node) const;
    // Whether the node's parent is cut into columns / rows.
    bool IsNodeVertical(QvNode* node) const;
    bool IsNodeHorizon(QvNode* node) const;
    void AddChildNode(QvNode* parent, QvNode* child);
    void AdjustNodeForFixed(QvNode* node);

    // ---- Active pane and lookups ---------------------------------------------
    QvContent* GetActiveContent() const;
    bool IsContentActive(const QvContent* content) const;
    void SetContentActiveFocus();
    bool ActiveNodeIsMyChild(QvNode* node) const;
    void SetActiveNodeInMyChild(QvNode* node);
    // The active leaf takes the content (it may refuse and delete it), which
    // then fetches the shared goods.
    void SetContent(QvContent* content);
    // The first leaf holding `oldContent` takes `newContent`; nothing when no
    // leaf holds it (the caller keeps `newContent`).
    void ReplaceContent(QvContent* oldContent, QvContent* newContent);
    std::vector<QvContent*> GetContentByType(int type) const;
    QvContent* GetContentByIndex(int index) const;
    QvNode* GetNodeByIndex(int index) const;
    // The content of the pane before the command bar's pane; none when there
    // is no command bar or it is the first of its siblings.
    QvContent* GetCommandPreContent() const;
    // Every shown pane fetches the shared goods again, in leaf order.
    void QvShareChanged();

    // ---- Layout changes ------------------------------------------------------
    void CutActiveNode(int code, const std::vector<double>* ratios = nullptr);
    void CutNode(int index, int code, const std::vector<double>* ratios = nullptr);
    void SetRightExpand(bool on);
    void SetTopExpand(bool on);
    void ExpandToRight(QvNode* node, bool expand);
    void ExpandToTop(QvNode* node, bool expand);
    void ExpandToParent(QvContent* content, int levels, bool expand);

    // ---- Dispatch --------------------------------------------------------------
    virtual int DealStandardMessage(int code, WINDOWS_MSG msg);
    virtual int DealCommandMessage(int code);
    // activeOnly: the active content only; else every pane's content, hidden
    // ones included, in leaf order. Hosts pass IsSingleContentMessage(code).
    virtual int DealCustomizedMessage(int code, MSG_PARAM param, bool activeOnly);
    int DealCustomizedMessage(int code, plat::WParam wParam, plat::LParam lParam, bool activeOnly) {
        return DealCustomizedMessage(code, MSG_PARAM{wParam, lParam}, activeOnly);
    }

    // ---- Layout document -------------------------------------------------------
    // Store archive: writes the page; the result says whether the file was
    // written. Load archive: rebuilds the page; false (page unchanged, the
    // reason in LastLoadError) when the document has no page or one beyond
    // the bounds of page_bounds.h.
    bool Serialize(QvSerialize& archive);
    const std::string& LastLoadError() const { return lastLoadError; }
    // Updates the cover counts and the contents' own values in a layout that
    // was loaded into this page and kept in memory; the caller then Saves.
    void SaveToMemory(QvSerialize& archive);

    void Paint(plat::Canvas* dc, const plat::Rect& clip);

    // Link numbers of the last loaded layout, pairs of leaf positions
    // (source, target, ...), written back on store. The linkage dialog edits
    // it directly.
    std::vector<std::string> linkTexts;

    static std::uint16_t sm_borderLineWidth;

private:
    void DeleteAllNodes();
    void NewRootLeaf();
    void MakeActive(QvNode* node);
    QvNode* NodeFromResult(std::intptr_t result) const;
    void ShowSiblings(const std::vector<QvNode*>& siblings, bool expand, bool fetch);
    plat::Rect InnerPageRect() const;
    bool Store(QvSerialize& archive);
    bool Load(QvSerialize& archive);
    void ApplyLinks(const std::string& text);
    static void LoadBorderImages();

    Tree layoutTree;
    std::string lastLoadError;
    plat::Rect rect;
    plat::Window* wnd;
    QvNode* activeNode = nullptr;
    QvNode* fallbackNode = nullptr;
    QvNode* pressNode = nullptr;
    QvNode* hoverNode = nullptr;
    bool drawActive = true;
    bool drawVertLine = false;
    bool isCurrent = false;
    int cutLineWidth = 2;

    static QVAPPMODE sm_appMode;
    static QvNodePanel* sm_currentPanel;
    static plat::Image sm_bordLeft;
    static plat::Image sm_bordRight;
    static int sm_bordGeneration;
};
