/*
 * Paints pop-up frames and round tip icons straight onto the caller's canvas, later calls covering
 * earlier ones. The frame takes its close box from closeBoxRect, so code that tests the mouse
 * against the same function agrees with what is drawn. Antialiasing is switched on for slanted and
 * round shapes and is off on return, while pens, fonts and text colours stay as last set.
 */
#include "popup_paint.h"

#include "theme.h"

namespace qvpopup {

plat::Rect closeBoxRect(const plat::Rect& client) {
    // Centres the box in the caption band: with top 0 and right 300 it spans 276 to 292 across and
    // 6 to 22 down.
    const int top = client.top + (kCaptionHeight - kCloseBoxSize) / 2;
    return plat::Rect::fromSize(client.right - kCloseBoxSize - 8, top, kCloseBoxSize, kCloseBoxSize);
}

void paintDialogFrame(plat::Canvas& c, const plat::Rect& client, const std::wstring& caption, bool closeHover) {
    c.fillRect(client, IGetColor(L"UI-ChuangKouBeiJingSe"));
    const plat::Rect band{client.left, client.top, client.right, client.top + kCaptionHeight};
    c.gradientFill(band, plat::toArgb(IGetColor(L"UI-BiaoTiBeiJingSe")), plat::toArgb(IGetColor(L"UI-ChuangKouBeiJingSe")),
                   true);
    c.fillRect(plat::Rect{band.left, band.bottom - 1, band.right, band.bottom}, IGetColor(L"UI-BianKuangSe"));
    c.setBkMode(plat::BkMode::Transparent);
    c.setFont(qvtheme::font(L"UI-BiaoTiZiTi"));
    c.setTextColor(IGetColor(L"UI-BiaoTiWenBenSe"));
    // The text ends 32 pixels from the right edge, clear of the close box and its hover highlight,
    // which start 24 and 26 pixels from it.
    c.drawText(caption, plat::Rect{band.left + 10, band.top, band.right - 32, band.bottom},
               plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_END_ELLIPSIS | plat::DT_NOPREFIX);
    const plat::Rect box = closeBoxRect(client);
    if (closeHover) c.fillRect(box.inflate(2, 2), IGetColor(L"UI-JuJueSe"));
    c.setAntialias(true);
    c.setPen(plat::Pen{plat::PenStyle::Solid, 1.6f, IGetColor(L"UI-BiaoTiWenBenSe")});
    c.lineF(box.left + 4.f, box.top + 4.f, box.right - 4.f, box.bottom - 4.f);
    c.lineF(box.right - 4.f, box.top + 4.f, box.left + 4.f, box.bottom - 4.f);
    c.setAntialias(false);
    // Drawn last, since the background and the band fill the edge pixels too.
    c.frameRect(client, IGetColor(L"UI-BianKuangSe"));
}

void paintTipIcon(plat::Canvas& c, const plat::Rect& box, int icon) {
    if (icon != 0 && icon != 1) return;
    c.setAntialias(true);
    const COLORREF fill = IGetColor(icon == 0 ? L"UI-ChengGongSe" : L"UI-JuJueSe");
    c.setPen(plat::Pen{plat::PenStyle::Null});
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, fill});
    c.ellipse(box);
    c.setPen(plat::Pen{plat::PenStyle::Solid, 2.0f, plat::rgb(255, 255, 255)});
    const float l = static_cast<float>(box.left), t = static_cast<float>(box.top);
    const float w = static_cast<float>(box.width()), h = static_cast<float>(box.height());
    if (icon == 0) {
        // Points are fractions of the box, so the mark scales with it: in a 100 by 100 box the
        // strokes run (27,52), (44,70), (75,32).
        c.lineF(l + w * 0.27f, t + h * 0.52f, l + w * 0.44f, t + h * 0.70f);
        c.lineF(l + w * 0.44f, t + h * 0.70f, l + w * 0.75f, t + h * 0.32f);
    } else {
        c.lineF(l + w * 0.32f, t + h * 0.32f, l + w * 0.68f, t + h * 0.68f);
        c.lineF(l + w * 0.68f, t + h * 0.32f, l + w * 0.32f, t + h * 0.68f);
    }
    c.setAntialias(false);
}

}  // namespace qvpopup
