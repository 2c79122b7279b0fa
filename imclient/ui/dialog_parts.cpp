/*
 * Builds dialog controls from a name, an anchor and four anchor numbers, centres windows and puts
 * together web addresses from options. The control makers return a new object that has no parent
 * yet, so the caller has to add it to a panel or dialog. ImEdit takes its colours from
 * ApplyImEditColours, which also works on an edit made elsewhere. Both address functions go
 * through ServerBase and pass its empty result on, so a missing option gives an empty address
 * instead of a bare path.
 */
#include "ui/dialog_parts.h"

#include <algorithm>
#include <vector>

#include "button_ex.h"
#include "core/app_options.h"
#include "edit.h"
#include "picture_box.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/window.h"

namespace imui {

// Half of the spare room goes on each side: a work area from 0 to 1920 and a window 400 wide give
// a left edge of 760. A window larger than the work area sticks out on both sides. With no screens
// listed, the window's own rectangle stands in for the desktop and the window stays where it is.
void CentreOnDesktop(plat::Window& window) {
    const plat::Rect r = window.windowRect();
    const std::vector<plat::ScreenInfo> screens = plat::Window::screens();
    const auto primary = std::find_if(screens.begin(), screens.end(), [](const plat::ScreenInfo& s) { return s.primary; });
    const plat::Rect desk = primary != screens.end() ? primary->workArea : (screens.empty() ? r : screens.front().workArea);
    window.move(plat::Rect::fromSize(desk.left + (desk.width() - r.width()) / 2, desk.top + (desk.height() - r.height()) / 2,
                                     r.width(), r.height()));
}

// The first description registered for an id stays; a later call with a different one changes
// nothing.
int RegisteredDialog(int id, const ui::DialogTemplate& description) {
    if (!ui::FindDialogTemplate(id)) ui::RegisterDialogTemplate(id, description);
    return id;
}

ui::CTalvorText* ImLabel(const wchar_t* name, int anchor, int a, int b, int c, int d, const std::wstring& text,
                         plat::Color colour) {
    auto* t = new ui::CTalvorText();
    t->GetStyle()->name = name;
    t->SetAnchor(anchor, a, b, c, d);
    // 0 is also the value of black, so a black label needs textColor set after this call.
    t->textColor = colour != 0 ? colour : plat::rgb(220, 228, 245);
    t->textAlign = 1 | 2;
    t->text = text;
    return t;
}

ui::CTalvorButtonEx* ImButton(const wchar_t* name, int anchor, int a, int b, int c, int d,
                              const std::wstring& caption) {
    auto* button = new ui::CTalvorButtonEx(1);
    button->GetStyle()->name = name;
    button->SetAnchor(anchor, a, b, c, d);
    button->caption = caption;
    button->textColorNormal = button->textColorHover = button->textColorDown = plat::rgb(255, 255, 255);
    return button;
}

void DressIconButton(ui::CTalvorButtonEx* button, const wchar_t* name, const wchar_t* tip, const wchar_t* icon,
                     int anchor, int left, int top) {
    button->GetStyle()->name = name;
    button->GetStyle()->tooltip = tip;
    button->SetAnchor(anchor, left, top, 22, 22);
    button->SetImages(L"", L"FontBarHover", L"FontBarDown", L"");
    auto* picture = new ui::CTalvorPictureBox();
    picture->SetAnchor(1 | 2 | 4 | 8, 2, 2, 2, 2);
    picture->stretch = 1;
    // The picture covers most of the button, so it must let the mouse through for the button to
    // get its hover and clicks. With margins of 2 it is 18×18.
    picture->hitTestable = 0;
    picture->SetImage(std::wstring(icon));
    button->AddControl(picture);
}

void ApplyImEditColours(ui::CTalvorEdit* edit) {
    // The dark theme's input fields: a deep ground, light text, a muted
    // blue border; read-only fields a shade lighter.
    edit->borderColor = plat::rgb(72, 88, 116);
    edit->bgNormal = plat::rgb(16, 22, 32);
    edit->bgReadOnly = plat::rgb(30, 37, 50);
    edit->bgDisabled = plat::rgb(30, 37, 50);
    edit->textNormal = plat::rgb(228, 234, 246);
    edit->textReadOnly = plat::rgb(200, 210, 228);
}

ui::CTalvorEdit* ImEdit(const wchar_t* name, int anchor, int a, int b, int c, int d, bool readOnly) {
    auto* edit = new ui::CTalvorEdit();
    edit->GetStyle()->name = name;
    edit->SetAnchor(anchor, a, b, c, d);
    edit->readOnly = readOnly ? 1 : 0;
    ApplyImEditColours(edit);
    return edit;
}

std::string ServerBase(const std::wstring& option, const char* scheme) {
    std::string base = plat::text::toUtf8(GetAppOption(option));
    if (base.empty()) return {};
    if (base.find("://") == std::string::npos) base = std::string(scheme) + "://" + base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The path is appended as it stands, and the base has lost its trailing '/', so pathAndQuery has
// to begin with one.
std::string ProfileServerAddress(const std::string& pathAndQuery) {
    const std::string base = ServerBase(L"ProfileServer", "http");
    return base.empty() ? std::string() : base + pathAndQuery;
}

std::string LogoUploadAddress(const std::string& pathAndQuery) {
    const std::string base = ServerBase(L"LogoUploadServer", "http");
    return base.empty() ? std::string() : base + pathAndQuery;
}

}  // namespace imui
