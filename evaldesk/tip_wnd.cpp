/*
 * Implements a hover tip and a report edit that owns one. Track notes the text and screen point
 * and starts a timer; if the cursor is still at that point when it fires, Show sizes and places
 * the window and captures the mouse. The captured moves and clicks then come to the tip, which
 * uses them to decide when to hide. One tip shows at a time, and the tips share the key filter,
 * the delay and the cursor source.
 */
#include "evaldesk/tip_wnd.h"

#include <algorithm>
#include <vector>

#include "evaldesk/runs/text_columns.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/key_filter.h"

namespace {

// Not owned. Hide and the destructor clear it, so it doesn't outlast the tip it points to.
CMyTipWnd* g_showing = nullptr;
// The keyboard hook every tip shares: installed with the first live tip,
// removed with the last.
int g_liveTips = 0;
// Zero stands for no hook, which is what KeyHookInstalled tests.
int g_keyHook = 0;
constexpr plat::Color kTipBack = plat::rgb(255, 255, 225);
constexpr plat::Color kTipText = plat::rgb(0, 0, 0);
constexpr plat::Color kFirstLine = plat::rgb(48, 224, 224);

// Show measures and Paint draws with this same font; if they differed, the text would not fit the
// window.
plat::Font tipFont() {
    plat::Font f;
    f.face = L"宋体";
    f.height = 12;
    return f;
}

// Gives at least one line, even for empty text. "a\r\nb" gives "a" and "b", a break at the end
// adds an empty line, and a lone \n does not split.
std::vector<std::wstring> lines(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t start = 0;
    for (size_t at; (at = text.find(L"\r\n", start)) != std::wstring::npos; start = at + 2)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

CMyTipWnd::CMyTipWnd() {
    if (g_liveTips++ == 0) {
        // Any key typed anywhere in the program hides the tip that shows,
        // and goes on to its window.
        g_keyHook = plat::addKeyFilter([](const plat::KeyStroke&) {
            HideShowing();
            return false;
        });
    }
}

CMyTipWnd::~CMyTipWnd() {
    // Cleared before the window goes, so a key can't make the shared filter call Hide on a tip
    // that is being destroyed.
    if (g_showing == this) g_showing = nullptr;
    if (exists()) killTimer(kTimerId);
    destroy();
    if (--g_liveTips == 0) {
        plat::removeKeyFilter(g_keyHook);
        g_keyHook = 0;
    }
}

bool CMyTipWnd::KeyHookInstalled() { return g_keyHook != 0; }

// Returns a reference so that callers can assign to it. The value belongs to the whole program,
// not to one tip.
unsigned short& CMyTipWnd::HoverDelay() {
    static unsigned short delay = 500;
    return delay;
}

// Can be replaced, so that the resting check in WM_TIMER can work with a point other than the real
// cursor's.
std::function<plat::Point()>& CMyTipWnd::CursorSource() {
    static std::function<plat::Point()> source = [] { return plat::Window::cursorPos(); };
    return source;
}

CMyTipWnd* CMyTipWnd::Showing() { return g_showing; }

bool CMyTipWnd::Create(plat::Window* owner, bool forwardMouse) {
    m_pOwner = owner;
    m_bForwardMouse = forwardMouse;
    // The size is a placeholder and the window starts hidden; Show gives it its real place and
    // size.
    m_bCreated = create(owner, plat::Rect::fromSize(0, 0, 10, 10),
                        plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate | plat::ws::Topmost);
    return m_bCreated;
}

void CMyTipWnd::Track(const std::wstring& text, int x, int y) {
    if (!m_bActive || !m_pOwner) return;
    m_bMoved = 1;
    const plat::Point client{x, y};
    if (!m_pOwner->clientRect().contains(client)) return;
    const plat::Point screen = m_pOwner->clientToScreen(client);
    // A repeated call for the same point leaves the running timer alone; restarting it each time
    // could put the tip off forever. It also means a hidden tip doesn't return at that point until
    // another one has been tracked.
    if (screen == m_ptLast) return;
    m_strText = text;
    m_ptLast = screen;
    killTimer(kTimerId);
    setTimer(kTimerId, HoverDelay());
}

void CMyTipWnd::Hide() {
    if (!exists()) return;
    hide();
    killTimer(kTimerId);
    // Another window may have taken the capture since, and must not lose it here.
    if (plat::Window::capture() == handle()) plat::Window::releaseCapture();
    if (g_showing == this) g_showing = nullptr;
}

void CMyTipWnd::HideShowing() {
    if (g_showing) g_showing->Hide();
}

void CMyTipWnd::Show() {
    if (!m_bCreated) return;
    if (g_showing) g_showing->Hide();
    const plat::Font font = tipFont();
    int width = 0, height = 0;
    for (const std::wstring& l : lines(m_strText)) {
        // An empty line is measured as a space, so it keeps its height; Paint does the same.
        const plat::Size s = plat::textExtent(font, l.empty() ? L" " : l);
        width = std::max(width, s.cx);
        height += s.cy;
    }
    // Without the capture, a move outside this small window would not reach it, and the tip could
    // not notice the mouse leaving.
    setCapture();
    plat::Rect r = plat::Rect::fromSize(m_ptLast.x, m_ptLast.y, width, height);
    const plat::Rect screen = plat::Window::workArea(m_ptLast);
    bool movedLeft = false;
    // With a work area ending at 1920, a point at x 1900 and a width of 100, the right side would
    // be 2000, above 1915. The box then spans 1812 to 1912, and 1808 to 1916 with its margin.
    if (r.right > screen.right - 5) {
        // Near the right edge: left of the point and below it.
        r = plat::Rect::fromSize(screen.right - 8 - width, m_ptLast.y + 18, width, height);
        movedLeft = true;
    }
    // The margins of 4 and 2 match the position where Paint starts the text.
    r = plat::Rect{r.left - 4, r.top - 2, r.right + 4, r.bottom + 2};
    // The offset is left out after a move to the left, since it would push the box back towards
    // the edge: 1916 plus 20 is past 1920.
    if (!movedLeft) r = r.offset(m_nOffsetX, m_nOffsetY);
    move(r, true);
    show(plat::ShowCommand::ShowNoActivate);
    m_rcHover = plat::Rect{m_ptLast.x - 2, m_ptLast.y - 2, m_ptLast.x + 3, m_ptLast.y + 3};  // two pixels each way
    g_showing = this;
    invalidate();
}

void CMyTipWnd::Paint() {
    plat::Canvas* c = paintCanvas();
    if (!c) return;
    const plat::Rect client = clientRect();
    c->fillRect(client, kTipBack);
    c->setFont(tipFont());
    c->setTextColor(kTipText);
    c->setBkMode(plat::BkMode::Transparent);
    const std::vector<std::wstring> all = lines(m_strText);
    int y = 2;
    for (size_t i = 0; i < all.size(); ++i) {
        const int h = plat::textExtent(tipFont(), all[i].empty() ? L" " : all[i]).cy;
        if (i == 0 && all.size() >= 2 && !m_bMoved) c->fillRect(plat::Rect::fromSize(0, y, client.width(), h), kFirstLine);
        c->drawText(all[i], plat::Rect::fromSize(4, y, client.width() - 4, h), plat::DT_SINGLELINE);
        y += h;
    }
}

plat::LResult CMyTipWnd::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT: Paint(); return 0;
        case plat::WM_TIMER:
            if (m.wparam != kTimerId) break;
            // Window timers repeat, so it is stopped to make this a single check.
            killTimer(kTimerId);
            if (CursorSource()() == m_ptLast) Show();
            return 0;
        case plat::WM_MOUSEMOVE: {
            const plat::Point client{plat::xFromLParam(m.lparam), plat::yFromLParam(m.lparam)};
            const plat::Point screen = clientToScreen(client);
            // The screen point is worked out before Hide. The forwarding below happens either way,
            // because the capture keeps these moves from the owner.
            if (!m_rcHover.contains(screen)) Hide();
            if (m_bForwardMouse && m_pOwner) {
                const plat::Point p = m_pOwner->screenToClient(screen);
                m_pOwner->dispatch(m.id, m.wparam, plat::pointToLParam(p));
            }
            return 0;
        }
        case plat::WM_LBUTTONDOWN:
        case plat::WM_RBUTTONDOWN:
        case plat::WM_MBUTTONDOWN:
            // The click is used up by hiding the tip and isn't passed to the owner.
            Hide();
            return 0;
        default: break;
    }
    return plat::Window::handleMessage(m);
}

CRptEditCtrl::CRptEditCtrl() : m_tip(std::make_unique<CMyTipWnd>()) {}

CRptEditCtrl::~CRptEditCtrl() {
    // The tip goes first, while the edit that is its owner still has a window.
    m_tip.reset();
    destroy();
}

bool CRptEditCtrl::Create(plat::Window& parent, int id, const plat::Rect& rect, std::uint32_t style) {
    if (!create(parent, id, rect, style, plat::ws::Visible)) return false;
    AttachTip();
    return true;
}

plat::Font CRptEditCtrl::ColumnFont() { return plat::Font{L"新宋体", 12, plat::FW_NORMAL}; }

void CRptEditCtrl::SetColumnText(const std::wstring& text) {
    setFont(ColumnFont());
    setText(text);
    // Each run of spaces is stretched to its number of columns. With 2 spaces for 5 columns of 6
    // pixels, each space gets (5 - 2) * 6 / 2 = 9 extra, so the run is 2 * (6 + 9) = 30 pixels
    // wide, or 5 columns.
    const double column = plat::textExtent(ColumnFont(), L" ").cx;
    // Positions of the text as the control holds it (a line break is one).
    for (const evaldesk::PaddingColumns& run : evaldesk::align_text_columns(this->text()))
        setRangeLetterSpacing(run.start, run.start + run.spaces, (run.columns - run.spaces) * column / run.spaces);
}

void CRptEditCtrl::AttachTip() {
    m_tip->Create(this, false);
    m_tip->m_nOffsetX = m_tip->m_nOffsetY = 20;
    // This shortens the delay for the other tips in the program too, as they share the value.
    CMyTipWnd::HoverDelay() = 200;
}
