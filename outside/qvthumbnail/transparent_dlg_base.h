#pragma once
// The translucent dialog base of the chart thumbnails and the drawing tool
// bar: a frameless layered window with a soft shadow in its frame margin, a
// dark rounded panel, a caption band and a close box. Subclasses draw the
// caption and the content; `PaintTransparent` renders the whole window at
// once and hands it to the window system with its alpha.
//
// Layout, in client coordinates of a w x h window with frame margin m:
//   caption: (m, m, w - m, kCaptionBottom)   handed to DrawCaption
//   content: (m, kCaptionBottom, w - m, h - m) handed to DrawContent
// where kCaptionBottom is 46. A left click inside the close-box rectangle
// closes (hides) the dialog.
//
// Threads: UI thread only.

#include <cstdint>

#include "ui/canvas.h"
#include "ui/window.h"

class CTransparentDlgBase : public plat::Window {
public:
    static constexpr int kCaptionBottom = 46;

    explicit CTransparentDlgBase(plat::Window* parent);
    CTransparentDlgBase(int templateId, plat::Window* parent);
    ~CTransparentDlgBase() override;

    // Creates the (hidden) window with the dialog's rectangle, then runs
    // OnInitDialog. False when the window could not be made.
    bool Create();
    int GetTemplateId() const { return templateId_; }

    virtual bool OnInitDialog();
    virtual void DoDataExchange() {}
    // Sees every message first; true when it consumed it.
    virtual bool PreTranslateMessage(plat::Message& msg);
    // The paint handler: the layered picture replaces the back buffer the
    // paint is drawing on, so the picture is rendered just after the paint,
    // from a message the dialog posts to itself (at most one pending).
    void OnPaint();
    // Renders the whole window now. `dc` is accepted for callers that hold
    // a paint context; the picture always covers the whole window.
    void PaintTransparent(plat::Canvas* dc = nullptr);

    virtual void DrawContent(plat::Canvas& dc, const plat::Rect& content);
    virtual void DrawCaption(plat::Canvas& dc, const plat::Rect& caption);

    plat::Rect CaptionRect() const;
    plat::Rect ContentRect() const;

    // Settings of the subclasses.
    int m_nMargin = 18;         // frame margin (shadow) around the panel
    int m_nLayoutMode = 0;      // 0: content under the caption; 1: content fills the panel
    int m_nMarginLeft = 0;      // extra insets of the content
    int m_nMarginTop = 0;
    int m_nMarginRight = 0;
    bool m_bShadow = true;      // draw the shadow in the margin
    bool m_bShowClose = true;   // draw the close box at m_rcClose
    std::uint8_t m_byFlag = 0;  // kept for the subclasses
    plat::Rect m_rcClose;       // close box, client coordinates
    bool m_bCloseHover = false;
    plat::Rect m_rcDialog{0, 0, 474, 270};  // the window's rectangle at creation
    std::uint8_t m_nPanelAlpha = 238;

    plat::LResult handleMessage(plat::Message& msg) override;

private:
    plat::Window* parent_;
    int templateId_ = 0;
    bool repaintPending_ = false;
};
