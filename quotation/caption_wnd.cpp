/*
 * Shows one line of text on a filled background, with colours and base font taken from the theme.
 * Setters only store values that the next paint reads; SetCaption alone also updates a live window
 * and asks for a repaint.
 */
#include "caption_wnd.h"

#include <cstdlib>
#include <cwchar>

#include "ui/message.h"

CCaptionWnd::CCaptionWnd() : m_crBk(IGetColor(L"BeiJingYanSe")), m_crText(IGetColor(L"BiaoTiLanWenBenYanSe")) {}

// Destroying here, while this class is still whole, lets a message sent meanwhile reach its own
// handleMessage.
CCaptionWnd::~CCaptionWnd() { destroy(); }

bool CCaptionWnd::Create(plat::Window* parent, const plat::Rect& rect, std::uint32_t style, int id) {
    m_nID = id;
    return create(parent, rect, style, m_strCaption);
}

void CCaptionWnd::SetCaption(const std::wstring& text) {
    m_strCaption = text;
    if (exists()) {
        setCaption(text);
        invalidate();
    }
}

LOGFONTW CCaptionWnd::GetDrawFont() const {
    LOGFONTW font = IGetFont(L"Q-WenBenZiTi");
    if (!m_strFace.empty()) {
        // The face field holds 32 characters: clearing it and copying at most 31 leaves a
        // terminator, so a longer name is cut.
        std::wmemset(font.lfFaceName, 0, 32);
        std::wcsncpy(font.lfFaceName, m_strFace.c_str(), 31);
    }
    // A negative lfHeight asks for character height, not cell height; 16 and -16 both give -16,
    // and 0 keeps the theme's height.
    if (m_nFontHeight != 0) font.lfHeight = -std::abs(m_nFontHeight);
    return font;
}

plat::LResult CCaptionWnd::handleMessage(plat::Message& msg) {
    switch (msg.id) {
        // A nonzero result reports the background as erased; WM_PAINT fills the whole client area
        // itself.
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_PAINT:
            if (plat::Canvas* c = paintCanvas()) {
                // The window's back buffer is the memory buffer: one fill and
                // one text, shown at once.
                const plat::Rect client = clientRect();
                c->fillRect(client, m_crBk);
                c->setFont(qvtheme::toFont(GetDrawFont()));
                c->setTextColor(m_crText);
                c->setBkMode(plat::BkMode::Transparent);
                c->drawText(m_strCaption, client, m_nFormat | plat::DT_NOPREFIX);
            }
            return 0;
        default: break;
    }
    return Window::handleMessage(msg);
}
