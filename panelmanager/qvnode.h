#pragma once
// A node of a page's layout tree: a leaf holding one content, or an inner
// node cut into rows or columns by cut lines, with one child more than it
// has lines. The node keeps its geometry, lays its children out between its
// cut lines (keeping fixed-size panes at their size), draws its expand bands
// and cut lines, and handles the presses that drag cut lines and toggle
// bands. The tree itself, the active pane and the expand operations that
// hide siblings belong to the page (QvNodePanel); the node calls them.
//
// The page owns its nodes; a node owns its content. UI thread only.

#include <cstdint>
#include <vector>

#include "qvcontent.h"
#include "qvline.h"
#include "ui/image.h"
#include "ui/types.h"

class QvNodePanel;
class QvSerialize;

class QvNode {
public:
    // The band a point falls in.
    enum QVEXPANDTYPE { EXPAND_NONE = 0, EXPAND_TOP = 2, EXPAND_RIGHT = 3, EXPAND_BOTTOM = 4 };

    // A leaf with a placeholder QvContent created on the page's window.
    explicit QvNode(QvNodePanel* panel);
    virtual ~QvNode();
    QvNode(const QvNode&) = delete;
    QvNode& operator=(const QvNode&) = delete;

    QvContent* GetContent() const { return content; }
    const plat::Rect& GetRect() const { return rect; }
    QvNodePanel* GetPanel() const { return panel; }
    void SetSerializeNumber(int number) { serializeNumber = number; }
    int GetSerializeNumber() const { return serializeNumber; }
    void SetActive(bool on) { active = on; }
    bool IsActive() const { return active; }
    // true covers the node one level more, false undoes one covering.
    void Show(bool cover);
    bool IsShow() const { return coverCount == 0; }
    std::uint16_t GetCoverCount() const { return coverCount; }

    bool IsContent() const { return cutLines.empty(); }
    bool IsCutLineVertical() const { return !cutLines.empty() && cutLines.front().IsVertical(); }
    bool IsCutLineHorizon() const { return !cutLines.empty() && cutLines.front().IsHorizon(); }
    const std::vector<QvLine>& GetCutLines() const { return cutLines; }
    const std::vector<double>& GetRatios() const { return ratios; }
    bool HasTopExpand() const { return topExpand; }
    bool HasRightExpand() const { return rightExpand; }
    bool HasBottomExpand() const { return bottomExpand; }

    // The rectangle less its bands.
    plat::Rect GetInerRect(const plat::Rect& r) const;

    // ---- Layout --------------------------------------------------------------
    void SetRect(const plat::Rect& r);
    // Places the cut lines across r: fixed panes from each end at their
    // size, the rest by their ratios.
    void AdjustLinePos(const plat::Rect& r, const plat::Rect& oldInner = {});
    // Gives every child its rectangle between the cut lines; shown children
    // take the space of hidden neighbours, hidden ones are laid out of sight.
    void AdjustNodeRect(const plat::Rect& r);
    void AdjustChildNodeForFixed(QvNode* child = nullptr);

    virtual int GetFixedHeight();
    virtual int GetFixedWidth();
    bool IsNodeFixedHeight();
    bool IsNodeFixedWidth();
    int GetMinWidth();
    int GetMinHeight();

    // Places a content into a leaf. The node owns it in every case: a
    // content refused where its fixed size is not allowed is deleted and the
    // old content stays.
    void SetContent(QvContent* c);
    // Cuts this leaf by a cut code (UM_CUT2ROWS..UM_CUT5COLS) at the given
    // ratios (n - 1 of them) or into equal parts; returns the first new
    // child, which holds the old content and is active. A leaf whose content
    // has a fixed height, an unknown code or a ratio list of the wrong length
    // leaves the node as it is and returns it.
    QvNode* CutActiveNode(int code, const std::vector<double>* cutRatios = nullptr);

    // Turn a band on (false does nothing): a top band on a row that is not
    // the first, a bottom band on a row that is not the last, a right band on
    // a column that is not the last.
    void SetTopExpand(bool on);
    void SetRightExpand(bool on);
    void SetBottomExpand(bool on);
    QVEXPANDTYPE IsInExpandRect(plat::Point p) const;
    // The cut line whose band holds p and whose two children are shown; -1.
    int IsInCutLineRect(plat::Point p);

    // ---- Painting ------------------------------------------------------------
    void Paint(plat::Canvas* dc, const plat::Rect& clip);
    void DrawExpand(plat::Canvas* dc);
    void DrawActiveLine(plat::Canvas* dc);

    // ---- Messages ------------------------------------------------------------
    // Panel input codes. Presses and moves answer the node that took them
    // (as a pointer value) or 0; other codes answer the content's result.
    virtual std::intptr_t DealStandardMessage(int code, WINDOWS_MSG msg);
    virtual int DealCommandMessage(int code);
    virtual int DealCustomizedMessage(int code, MSG_PARAM param);
    QvNode* OnLButtonDown(int code, const WINDOWS_MSG& msg);
    void OnLButtonUp(const WINDOWS_MSG& msg);
    QvNode* OnRButtonDown(int code, const WINDOWS_MSG& msg);
    void OnRButtonUp(const WINDOWS_MSG& msg);
    std::intptr_t OnMouseMove(const WINDOWS_MSG& msg);
    bool IsDragging() const { return dragIndex >= 0; }

    // ---- Layout document -----------------------------------------------------
    void Serialize(QvSerialize& archive);
    void SaveToMemory(QvSerialize& archive);

    // Band thickness and active-frame width in pixels.
    static std::uint16_t sm_expandWidth;
    static std::uint16_t sm_activeLineWidth;

private:
    std::vector<QvNode*> Children() const;
    // Fixed in the direction of this node's cut (height for rows).
    bool IsChildFixed(QvNode* child);
    void SetLine(std::size_t i, int coordinate, const plat::Rect& r);
    int LineCoordinate(std::size_t i) const;
    void Invalidate(const plat::Rect& r) const;
    void ToggleBand(QVEXPANDTYPE band);
    void MakeActiveWithin();
    void DrawDragLine();
    void Store(QvSerialize& archive);
    void Load(QvSerialize& archive);
    static void LoadImages();

    QvContent* content = nullptr;
    std::vector<QvLine> cutLines;
    std::vector<double> ratios;
    QvNodePanel* panel;
    plat::Rect rect;
    std::uint16_t coverCount = 0;
    bool topExpand = false;
    bool rightExpand = false;
    bool bottomExpand = false;
    bool topPressed = false;
    bool rightPressed = false;
    bool bottomPressed = false;
    bool active = false;
    std::int16_t dragIndex = -1;
    int dragMin = 0;
    int dragMax = 0;
    QvLine dragLine;
    int serializeNumber = -1;

    struct Images {
        plat::Image expandBG, expandLeft, expandRight, expandBG_h, expandTop, expandBottom, lineV, lineH;
        int generation = -1;  // picture folder generation loaded from
    };
    static Images sm_images;
};
