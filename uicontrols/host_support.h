#pragma once
// What the two host windows (skinned dialog and control host) share: the
// left-button and mouse-move routing to their child lists, double-buffered
// painting of a frame, caption and controls, and the cut-corner region.

#include <string>

#include "control_base.h"
#include "skin_images.h"
#include "tooltip.h"
#include "ui/message.h"
#include "ui/region.h"

namespace ui {

// The nine frame pictures of a host, in the order top-left, top-right,
// top, bottom-left, bottom-right, bottom, left, right, centre.
struct HostFrame {
    Picture tl, tr, t, bl, br, b, l, r, c;
    SkinFrameImages Pieces() const;
    // Replaces each piece by a clone of the skin's "GenWindow*" picture.
    void LoadGenWindow();
};

// The window region of a host: its rectangle without the four corner
// pixels. Empty (no clipping) below 4 x 4.
plat::Region CreateCutCornerRegion(int width, int height);

// Routes WM_LBUTTONDOWN/DBLCLK/UP, WM_MOUSEMOVE and WM_MOUSELEAVE to the
// host's child list. True when the message was one of them.
bool RouteHostMouse(plat::Window& window, CTalvorControlBase& host, int& tracking, plat::Message& m);

// A host's WM_DESTROY: its tool tips go, it forgets its window and its
// controls theirs.
void ReleaseHostWindow(CTalvorWindowControl& host, CToolTipCtrl& tooltip);

// Hands a WM_TIMER to the control whose timer it is and a WM_COMMAND to the
// window-backed control it came from. True when one of them took it.
bool RouteHostCommand(plat::Window& window, const plat::Message& m);

// The answer of a host drawn without the system's frame to the messages of
// that frame (help, background erase, activation, size and paint of the
// frame); false for any other message.
bool FramelessAnswer(const plat::Message& m, plat::LResult& answer);

// Paints the frame, the window text in the caption band and the controls.
void PaintHost(plat::Window& window, CTalvorControlBase& host, const HostFrame& frame, const std::wstring& caption);

// The caption text of hosts: "arial" bold 14 px, left aligned and centred
// in (40, 0, width, 30); navy (ARGB 0xFF182C4F) over a light caption band,
// light over a dark one, so that it reads on every skin. `band` is the
// frame's top piece, which paints the band; without it the band counts as
// light.
void DrawHostCaption(plat::Canvas* graphics, int clientWidth, const std::wstring& caption,
                     const plat::Image* band = nullptr);
// The caption's text colour over `band` (see DrawHostCaption).
plat::Color HostCaptionColor(const plat::Image* band);

}  // namespace ui
