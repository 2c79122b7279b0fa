/*
 * Runs modeless dialogs and swaps child pages within one of them. AddPage builds a page at the
 * placeholder without showing it, SetPage hides the current page and shows another, and
 * DestroyPages ends them all. Derived dialogs supply the page objects through CreatePage and learn
 * of each switch through OnPageChanged. A page has to be added before SetPage can show it.
 */
#include "evaldesk/stacked_dialog.h"

#include "draw_helpers.h"
#include "ui/canvas.h"
#include "ui/controls/control.h"
#include "ui/region.h"
#include "ui_messages.h"

namespace {
constexpr plat::Color kPageBack = plat::rgb(30, 34, 42);
}

// ---- CModelessDialog ----

CModelessDialog::CModelessDialog(unsigned templateId, plat::Window* parent) : CFormulaDialogBase(templateId, parent) {}

// With a notify message set, the dialog stays open and its closing is left to the parent. Without
// a parent, OK does nothing, whereas Cancel hides the window.
void CModelessDialog::onOK() {
    if (!parentWindow) return;
    if (m_nNotifyMessage) plat::post(parentWindow->handle(), m_nNotifyMessage, 1, 0);
    else destroy();
}

void CModelessDialog::onCancel() {
    if (!parentWindow) {
        hide();
        return;
    }
    if (m_nNotifyMessage) plat::post(parentWindow->handle(), m_nNotifyMessage, 2, 0);
    else destroy();
}

// ---- CStackedPage ----

CStackedPage::CStackedPage(unsigned templateId, plat::Window* parent) : CFormulaDialogBase(templateId, parent) {
    m_bChildPage = true;
    frameStyle |= ui::WS_CHILD;
    clientSize.cy -= ui::kCaptionHeight;  // a page has no caption band
}

bool CStackedPage::CreatePage(plat::Window& parent) {
    parentWindow = &parent;
    if (!createModeless(&parent, plat::Rect::fromSize(0, 0, clientSize.cx, clientSize.cy), L"", plat::ws::Child)) return false;
    // Stays disabled until AddPage has found its place and enables it.
    enable(false);
    return true;
}

bool CStackedPage::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    // The skinned dialog makes room for a caption band a page does not have.
    for (ui::CTalvorControlBase* c : children.children)
        if (c && c->GetStyle()->name.rfind(L"TalvorDialog::", 0) == 0) c->SetVisible(false);
    // Moves the template's windows up by the same height the constructor took off the page.
    for (plat::Window* w : templateWindows)
        if (w && w->exists()) w->move(w->geometryInParent().offset(0, -ui::kCaptionHeight), true);
    return true;
}

plat::Region CStackedPage::CreateWindowRegion(int width, int height) {
    return plat::Region(plat::Rect::fromSize(0, 0, width, height));
}

plat::LResult CStackedPage::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_PAINT) {
        // A plain body without frame or caption, then the page's controls.
        if (plat::Canvas* g = paintCanvas()) {
            g->fillRect(clientRect(), kPageBack);
            const plat::Rect clip = paintRect();
            ui::CTalvorPaintArgs args(g, &clip);
            children.Paint(args);
        }
        // The paint message ends here, so the base class does not draw its dialog look over the
        // page.
        return 0;
    }
    return CFormulaDialogBase::handleMessage(m);
}

// ---- CStackedDialog ----

CStackedDialog::CStackedDialog(plat::Window* parent, unsigned templateId) : CModelessDialog(templateId, parent) {}

CStackedDialog::~CStackedDialog() {
    // Pages go first, so a WM_DESTROY raised by destroy() finds the list already empty.
    DestroyPages();
    destroy();
}

// Gives the first entry with this id; null if there is none or if its page object could not be
// made.
CStackedPage* CStackedDialog::Page(unsigned pageId) const {
    for (const PageEntry& e : m_pages)
        if (e.id == pageId) return e.page.get();
    return nullptr;
}

void CStackedDialog::AddPage(unsigned pageId) {
    PageEntry& e = m_pages.emplace_back();
    e.id = pageId;
    e.owner = this;
    e.page.reset(CreatePage(pageId));
    // On failure the entry remains with created at 0, so DestroyPages skips its hooks and only
    // frees it.
    if (!e.page || !e.page->CreatePage(*this)) return;
    // The fallback position is just below the caption, used when the placeholder exists neither as
    // a skinned control nor as a native one.
    plat::Point at{0, ui::kCaptionHeight};
    if (ui::CTalvorControlBase* place = FindControl(m_nPlaceholderId)) at = place->rect.topLeft();
    else if (plat::Control* place = GetDlgItem(m_nPlaceholderId)) at = place->geometryInParent().topLeft();
    e.page->enable(true);
    e.page->OnPageCreated();
    const plat::Rect r = e.page->geometryInParent();
    e.page->move(plat::Rect::fromSize(at.x, at.y, r.width(), r.height()), true);
    e.created = 1;
}

void CStackedDialog::SetPage(unsigned pageId) {
    // Both entries are looked up before any flag changes. Asking for the page already shown hides
    // it and shows it again with both notices, and an unknown id leaves no page visible.
    PageEntry* wanted = nullptr;
    PageEntry* shown = nullptr;
    for (PageEntry& e : m_pages) {
        if (!wanted && e.id == pageId) wanted = &e;
        if (!shown && e.shown) shown = &e;
    }
    if (shown && shown->page) {
        shown->page->OnPageHide();
        shown->page->hide();
        shown->shown = 0;
        OnPageChanged(shown->id, 0);
    }
    if (wanted && wanted->page) {
        wanted->page->show();
        wanted->page->invalidate(true);
        wanted->page->OnPageShow();
        wanted->shown = 1;
        OnPageChanged(wanted->id, 1);
    }
}

void CStackedDialog::DestroyPages() {
    for (PageEntry& e : m_pages) {
        if (!e.created) continue;
        e.created = 0;
        // Called for each created page, whether or not it is the one on show, and without an
        // OnPageChanged notice.
        e.page->OnPageHide();
        e.page->OnPageDestroy();
        e.page->destroy();
        e.page.reset();
    }
    m_pages.clear();
}

plat::LResult CStackedDialog::handleMessage(plat::Message& m) {
    // Handled ahead of the base class, so the page hooks run before it processes the destruction.
    if (m.id == plat::WM_DESTROY) DestroyPages();
    return CModelessDialog::handleMessage(m);
}
