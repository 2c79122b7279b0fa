/*
 * Renders a dialog as one picture with alpha and hands it to the window system. Create makes the
 * window, places the close box and runs OnInitDialog, which paints the first picture. From then on
 * handleMessage drives everything: size and hover changes call PaintTransparent at once, while a
 * paint message only posts a request to render later. PaintTransparent draws shadow, panel,
 * caption, content and close box in that order, so later parts cover earlier ones.
 */
#include "transparent_dlg_base.h"

#include <algorithm>

#include "theme.h"
#include "ui/image.h"

CTransparentDlgBase::CTransparentDlgBase(plat::Window* parent) : parent_(parent) {}
CTransparentDlgBase::CTransparentDlgBase(int templateId, plat::Window* parent) : parent_(parent), templateId_(templateId) {}
CTransparentDlgBase::~CTransparentDlgBase() { destroy(); }

bool CTransparentDlgBase::Create() {
    // A second call succeeds without moving the close box or running OnInitDialog again.
    if (exists()) return true;
    if (!create(parent_, m_rcDialog, plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::Translucent)) return false;
    if (m_rcClose.isEmpty()) {
        const plat::Rect c = clientRect();
        // Needs the client size, hence after creation. A width of 474 and a margin of 18 give
        // (432, 26, 448, 42), a 16-pixel square. A rectangle set before Create is kept.
        m_rcClose = plat::Rect{c.right - m_nMargin - 24, m_nMargin + 8, c.right - m_nMargin - 8, m_nMargin + 24};
    }
    DoDataExchange();
    OnInitDialog();
    return true;
}

// An override that does not call this version must paint for itself, or Create ends without a
// picture.
bool CTransparentDlgBase::OnInitDialog() {
    PaintTransparent();
    return true;
}

bool CTransparentDlgBase::PreTranslateMessage(plat::Message&) { return false; }

plat::Rect CTransparentDlgBase::CaptionRect() const {
    const plat::Rect c = clientRect();
    // The maximum keeps the band from turning upside down: with a margin of 50, top and bottom are
    // both 50 and the caption is merely empty.
    return plat::Rect{c.left + m_nMargin, c.top + m_nMargin, c.right - m_nMargin, std::max(c.top + m_nMargin, kCaptionBottom)};
}

plat::Rect CTransparentDlgBase::ContentRect() const {
    const plat::Rect c = clientRect();
    // In layout 1 the content starts at the panel's top and overlaps the caption band; being drawn
    // later, it covers the caption.
    const int top = m_nLayoutMode == 1 ? c.top + m_nMargin : std::max(c.top + m_nMargin, kCaptionBottom);
    return plat::Rect{c.left + m_nMargin + m_nMarginLeft, top + m_nMarginTop, c.right - m_nMargin - m_nMarginRight,
                      c.bottom - m_nMargin};
}

namespace {

constexpr std::uint32_t kLayeredRepaint = plat::WM_APP + 0x1D3;

}  // namespace

void CTransparentDlgBase::OnPaint() {
    paintCanvas();  // the layered picture is the window's content
    // The flag takes the result of the post, so after a failed post the next paint tries again.
    if (!repaintPending_) repaintPending_ = plat::post(handle(), kLayeredRepaint, 0, 0);
}

void CTransparentDlgBase::PaintTransparent(plat::Canvas*) {
    if (!exists()) return;
    const plat::Rect client = clientRect();
    if (client.isEmpty()) return;
    plat::Image img(client.width(), client.height());
    // Starts fully transparent, so whatever is not drawn on stays see-through.
    img.fill(0, 0);
    {
        plat::Canvas c(img);
        c.setAntialias(true);
        const plat::Rect panel = client.inflate(-m_nMargin, -m_nMargin);
        if (m_bShadow && m_nMargin > 0) {
            // Layers of growing, fainter rounded rectangles make the shadow.
            c.setPen(plat::Pen{plat::PenStyle::Null});
            // No more layers than the margin has pixels, and at most 12. With 12, alpha rises from
            // 5 for the outermost to 38 for the innermost, and the overlap darkens the shadow
            // further towards the panel.
            const int steps = std::min(m_nMargin, 12);
            for (int i = steps; i >= 1; --i) {
                const int alpha = 5 + (steps - i) * 3;
                c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(0, 0, 0), alpha});
                const plat::Rect r = panel.inflate(i, i).offset(0, 2);
                c.roundRect(r, 14 + i, 14 + i);
            }
        }
        c.setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"UI-BianKuangSe"), 255});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, IGetColor(L"UI-ChuangKouBeiJingSe"), m_nPanelAlpha});
        c.roundRect(panel, 10, 10);
        if (m_nLayoutMode != 1) {
            const plat::Rect caption = CaptionRect();
            c.setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"UI-BianKuangSe"), 200});
            c.line(caption.left + 6, caption.bottom - 1, caption.right - 6, caption.bottom - 1);
        }
        c.setAntialias(false);
        // Clipping keeps subclass drawing inside its rectangle. The restore is essential: the
        // default caption and content do not overlap, so intersecting both clips would leave no
        // content visible.
        c.save();
        c.intersectClipRect(CaptionRect());
        DrawCaption(c, CaptionRect());
        c.restore();
        c.save();
        c.intersectClipRect(ContentRect());
        DrawContent(c, ContentRect());
        c.restore();
        if (m_bShowClose && !m_rcClose.isEmpty()) {
            c.setAntialias(true);
            if (m_bCloseHover) {
                c.setPen(plat::Pen{plat::PenStyle::Null});
                c.setBrush(plat::Brush{plat::BrushStyle::Solid, IGetColor(L"UI-JuJueSe"), 230});
                c.roundRect(m_rcClose, 6, 6);
            }
            const plat::Rect x = m_rcClose.inflate(-4, -4);
            c.setPen(plat::Pen{plat::PenStyle::Solid, 1.6f, IGetColor(L"UI-BiaoTiWenBenSe")});
            c.lineF(static_cast<float>(x.left), static_cast<float>(x.top), static_cast<float>(x.right), static_cast<float>(x.bottom));
            c.lineF(static_cast<float>(x.right), static_cast<float>(x.top), static_cast<float>(x.left), static_cast<float>(x.bottom));
            c.setAntialias(false);
        }
    }
    // The canvas has gone out of scope by now, so drawing is finished before the picture is handed
    // over. The window keeps its position.
    updateLayered(img, windowRect().topLeft());
}

void CTransparentDlgBase::DrawContent(plat::Canvas&, const plat::Rect&) {}

void CTransparentDlgBase::DrawCaption(plat::Canvas& dc, const plat::Rect& caption) {
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(qvtheme::font(L"UI-BiaoTiZiTi"));
    dc.setTextColor(IGetColor(L"UI-BiaoTiWenBenSe"));
    dc.drawText(this->caption(), plat::Rect{caption.left + 12, caption.top, caption.right - 32, caption.bottom},
                plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_END_ELLIPSIS | plat::DT_NOPREFIX);
}

plat::LResult CTransparentDlgBase::handleMessage(plat::Message& m) {
    if (PreTranslateMessage(m)) return 0;
    switch (m.id) {
        case plat::WM_PAINT:
            OnPaint();
            return 0;
        case kLayeredRepaint:
            // Cleared before rendering, so a paint that arrives from now on can request another
            // picture.
            repaintPending_ = false;
            PaintTransparent();
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_SIZE:
            PaintTransparent();
            return 0;
        case plat::WM_MOUSEMOVE: {
            const bool hover = m_rcClose.contains(plat::pointFromLParam(m.lparam));
            // Each repaint renders the whole window, so moves that do not cross the close box's
            // edge are skipped.
            if (hover != m_bCloseHover) {
                m_bCloseHover = hover;
                PaintTransparent();
            }
            // Asks for the leave message, which clears the highlight when the mouse goes straight
            // from the close box out of the window.
            trackMouseLeave();
            return 0;
        }
        case plat::WM_MOUSELEAVE:
            if (m_bCloseHover) {
                m_bCloseHover = false;
                PaintTransparent();
            }
            return 0;
        case plat::WM_LBUTTONDOWN:
            if (m_bShowClose && m_rcClose.contains(plat::pointFromLParam(m.lparam))) {
                // The highlight is removed before hiding, so the dialog does not reappear with it
                // when shown again.
                m_bCloseHover = false;
                PaintTransparent();
                hide();
                return 0;
            }
            break;
        // Closing only hides: the window and its settings survive, and the destructor destroys it.
        case plat::WM_CLOSE:
            hide();
            return 0;
    }
    return Window::handleMessage(m);
}
