/*
 * Runs a dialog whose caption, buttons and sizing border are drawn and hit-tested by the program
 * instead of the system. The constructor takes size, title and style from the registered template;
 * DoModal or Create makes the window, WM_CREATE builds the controls, and onInitDialog loads the
 * frame pictures and does the first layout. After that handleMessage offers messages to the shared
 * host routing first and keeps sizing, hit testing and painting for itself. The caption buttons
 * are children of the same control tree as the derived dialog's controls, so layout and mouse
 * dispatch treat them alike.
 */
#include "talvor_dialog.h"

#include "control_timers.h"
#include "ui_messages.h"

namespace ui {

namespace {

// The new button has no owner until the caller passes it to AddControl. With anchor 6 (right and
// top) m0 is the gap to the right edge, m1 the gap to the top, m2 the width and m3 the height.
CTalvorButtonEx* makeCaptionButton(const wchar_t* name, int anchor, int m0, int m1, int m2, int m3,
                                   const wchar_t* tip, const wchar_t* normal, const wchar_t* hover,
                                   const wchar_t* down) {
    auto* b = new CTalvorButtonEx();
    CTalvorStyleBase* s = b->GetStyle();
    s->name = name;
    s->anchor = anchor;
    s->m0 = m0;
    s->m1 = m1;
    s->m2 = m2;
    s->m3 = m3;
    s->tooltip = tip;
    b->SetNormalImage(FindSkinImage(normal));
    b->SetHoverImage(FindSkinImage(hover));
    b->SetDownImage(FindSkinImage(down));
    return b;
}

}  // namespace

CTalvorDialog::CTalvorDialog(int id, plat::Window* parentWnd) : templateId(id), parentWindow(parentWnd) {
    typeName = L"DIALOG";
    if (const DialogTemplate* t = FindDialogTemplate(id)) {
        // The template measures only the content, so the caption band is added: content 200 pixels
        // high gives a client area of 230.
        clientSize = {DluToPixelX(t->sizeDlu.cx), DluToPixelY(t->sizeDlu.cy) + kCaptionHeight};
        title = t->caption;
        frameStyle = t->style;
    }
}

CTalvorDialog::~CTalvorDialog() {
    // The window goes first, while the controls and the tooltip still exist, because WM_DESTROY is
    // still handled by this class.
    destroy();
    ForgetControlTimers(this);
    children.DeleteAll();
}

int CTalvorDialog::DoModal() {
    return doModal(parentWindow, clientSize, title, plat::ws::Frameless | plat::ws::Dialog);
}

bool CTalvorDialog::Create() {
    // Centred on its owner, as a modal one is.
    const plat::Rect r = centredOn(parentWindow, clientSize);
    return createModeless(parentWindow, r, title, plat::ws::Frameless | plat::ws::Dialog | plat::ws::Visible);
}

// Minimising or maximising takes the button from under the mouse, so its hover or down picture is
// reset by hand. A null button is one the template did not ask for.
void CTalvorDialog::ResetButtonState(CTalvorButtonEx* b) {
    if (!b || b->state == CTalvorButtonEx::kNormal) return;
    b->state = CTalvorButtonEx::kNormal;
    b->Invalidate(&b->rect, false);
}

// Positions count from the right edge. With both boxes in a 400-pixel window, close spans x 375 to
// 400, maximise 348 to 375 and minimise 323 to 350.
void CTalvorDialog::CreateCaptionButtons() {
    const bool hasMin = frameStyle & WS_MINIMIZEBOX;
    const bool hasMax = frameStyle & WS_MAXIMIZEBOX;
    btnClose = makeCaptionButton(L"TalvorDialog::btnClose", 6, 0, 0, 25, 22, L"关闭", L"CloseNormal", L"CloseHover",
                                 L"CloseDown");
    AddControl(btnClose);
    btnClose->clickSignal.connect(this, &CTalvorDialog::OnCloseClicked);
    if (hasMax) {
        const int m0 = hasMin ? 25 : 27;
        btnMax = makeCaptionButton(L"TalvorDialog::btnMax", 6, m0, 0, 27, 22, L"最大化", L"MaxNormal", L"MaxHover",
                                   L"MaxDown");
        AddControl(btnMax);
        btnMax->clickSignal.connect(this, &CTalvorDialog::OnMaximizeClicked);
        // Shares the place and the slot of btnMax; OnSize shows one of the two at a time.
        btnRestore = makeCaptionButton(L"TalvorDialog::btnRestore", 6, m0, 0, 27, 22, L"还原", L"RestoreNormal",
                                       L"RestoreHover", L"RestoreDown");
        AddControl(btnRestore);
        btnRestore->clickSignal.connect(this, &CTalvorDialog::OnMaximizeClicked);
        btnRestore->SetVisible(false);
    }
    if (hasMin) {
        const int m0 = hasMax ? 50 : 27;
        btnMin = makeCaptionButton(L"TalvorDialog::btnMin", 6, m0, 0, 27, 22, L"最小化", L"MinNormal", L"MinHover",
                                   L"MinDown");
        AddControl(btnMin);
        btnMin->clickSignal.connect(this, &CTalvorDialog::OnMinimizeClicked);
    }
    auto* icon = makeCaptionButton(L"TalvorDialog::btnIcon", 3, 5, 5, 32, 16, L"", L"TitleIcon", L"TitleIcon",
                                   L"TitleIcon");
    // Makes HitTestClient answer caption over the icon, so the dialog can be dragged by it.
    icon->hitTestable = 0;
    AddControl(icon);
}

// The tooltip exists before the controls that register with it, and children.OnHostCreate runs
// last so that it also reaches those added by OnCreateControls.
void CTalvorDialog::OnCreate() {
    SetHwnd(this);
    tooltip.Create(this);
    CreateCaptionButtons();
    OnCreateControls();
    children.OnHostCreate(this);
}

bool CTalvorDialog::onInitDialog() {
    SetHwnd(this);
    LoadFrameImages();
    OffsetChildWindowsForCaption(*this);
    if (minTrackWidth > 0 || minTrackHeight > 0) setMinimumSize({minTrackWidth, minTrackHeight});
    // Lays out once by hand, so the region and control rectangles do not depend on a later
    // WM_SIZE.
    const plat::Rect c = clientRect();
    OnSize(c.width(), c.height());
    return true;
}

void CTalvorDialog::LoadFrameImages() {
    frame.LoadGenWindow();
    Invalidate(&rect, false);
}

// Each call shifts the windows again, so it must run once, after they are made: a window at y 10
// goes to 40, and a second call would put it at 70.
void OffsetChildWindowsForCaption(CTalvorDialog& dialog) {
    for (plat::Window* w : dialog.templateWindows) {
        if (!w || !w->exists()) continue;
        w->move(w->geometryInParent().offset(0, kCaptionHeight), true);
    }
}

void CTalvorDialog::OnCloseClicked(CEventObject*, CTalvorArgs&) { plat::send(handle(), plat::WM_CLOSE); }

void CTalvorDialog::OnMinimizeClicked(CEventObject*, CTalvorArgs&) {
    ResetButtonState(btnMin);
    show(plat::ShowCommand::Minimize);
}

void CTalvorDialog::OnMaximizeClicked(CEventObject*, CTalvorArgs&) {
    // Read before show changes it. The buttons are not swapped here; the size change leads to
    // OnSize, which does that.
    const bool maximized = isMaximized();
    ResetButtonState(btnMax);
    ResetButtonState(btnRestore);
    show(maximized ? plat::ShowCommand::Restore : plat::ShowCommand::Maximize);
}

void CTalvorDialog::OnSize(int cx, int cy) {
    setRegion(CreateWindowRegion(cx, cy));
    rect = plat::Rect::fromSize(rect.left, rect.top, cx, cy);
    const plat::Point origin{0, 0};
    children.OnHostSize(cx, cy, &origin);
    if (btnMax) {
        const bool maximized = isMaximized();
        btnMax->SetVisible(!maximized);
        if (btnRestore) btnRestore->SetVisible(maximized);
    }
    invalidate(false);
}

// Corners are tested before edges, which would match them too, and borders before controls. At
// width 400, x 0 to 3 is the left border and 397 to 399 the right. A child dialog has neither
// borders nor a drag area.
int CTalvorDialog::HitTestClient(plat::Point p) const {
    if (frameStyle & WS_CHILD) return plat::HTCLIENT;
    const int R = clientRect().width(), B = clientRect().height();
    const int x = p.x, y = p.y;
    if (x < 4 && y < 4) return plat::HTTOPLEFT;
    if (x < 4 && y > B - 4) return plat::HTBOTTOMLEFT;
    if (x > R - 4 && y < 4) return plat::HTTOPRIGHT;
    if (x > R - 4 && y > B - 4) return plat::HTBOTTOMRIGHT;
    if (x < 4) return plat::HTLEFT;
    if (x > R - 4) return plat::HTRIGHT;
    if (y < 4) return plat::HTTOP;
    if (y > B - 4) return plat::HTBOTTOM;
    return children.HitTest(p) ? plat::HTCLIENT : plat::HTCAPTION;
}

plat::LResult CTalvorDialog::handleMessage(plat::Message& m) {
    if (RouteHostMouse(*this, *this, mouseTracking, m) || RouteHostCommand(*this, m)) return 0;
    if (plat::LResult answer = 0; FramelessAnswer(m, answer)) return answer;
    switch (m.id) {
        case plat::WM_CREATE: OnCreate(); return 0;
        case plat::WM_DESTROY: ReleaseHostWindow(*this, tooltip); break;
        case plat::WM_NCHITTEST: {
            // The message carries screen coordinates, while HitTestClient expects client ones.
            const plat::Point screen{plat::xFromLParam(m.lparam), plat::yFromLParam(m.lparam)};
            return HitTestClient(screenToClient(screen));
        }
        case plat::WM_PAINT: PaintHost(*this, *this, frame, caption()); return 0;
        case plat::WM_SIZE: OnSize(plat::loWord(m.lparam), plat::hiWord(m.lparam)); return 0;
        default: break;
    }
    return plat::Dialog::handleMessage(m);
}

}  // namespace ui
