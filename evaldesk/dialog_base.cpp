/*
 * Builds a formula dialog from its description in two passes over the same item list. The
 * constructor registers the descriptions and loads the skin; OnCreateControls then makes the
 * native controls, and OnInitDialog has ReplaceItems make the skinned windowless ones once the
 * window has grown for a bottom bar. The results go to separate maps: m_items owns its controls,
 * while m_mapControls only points into the control tree. Closing runs through EndDialog, which
 * keeps the code that Result() returns.
 */
#include "evaldesk/dialog_base.h"

#include <algorithm>

#include "button_ex.h"
#include "draw_helpers.h"
#include "evaldesk/dialog_descriptions.h"
#include "panel.h"
#include "push_buttons.h"
#include "qvutility.h"
#include "skin_images.h"
#include "text_label.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/list_view.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/spin_button.h"
#include "ui/controls/tab_strip.h"
#include "ui/controls/tree_view.h"
#include "ui/font.h"
#include "ui_messages.h"

namespace {

constexpr plat::Color kLabelText = plat::rgb(200, 210, 230);
constexpr plat::Color kButtonText = plat::rgb(214, 222, 234);
// The skinned dialog's body, between its frame and its controls.
constexpr plat::Color kDialogGround = plat::rgb(24, 28, 35);
constexpr plat::Color kDisabledText = plat::rgb(96, 102, 112);
constexpr int kComboHeight = 22;

// Changes only A to Z, so the result does not depend on the locale: "SysTreeView32" becomes
// "systreeview32". Names compared with it must be written in lower case.
std::wstring lowerAscii(std::wstring s) {
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
    return s;
}

plat::Rect itemRect(const evaldesk::DialogItem& item) {
    return ui::DialogUnitsToPixels(plat::Rect::fromSize(item.x, item.y, item.cx, item.cy));
}

// The skin's list of pictures under the program folder, once per process:
// the table only grows, and controls keep clones of what they use.
void loadSkin() {
    // Set before the load, so a load that fails is not tried again by the next dialog or button.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const std::wstring folder = StringConvert(CQvPathMgr::Instance().GetRootPath()) + L"/pixmaps/";
    ui::LoadSkinImages(L"images.xml", folder);
}

// Null leaves the item to ReplaceItems; a class that neither pass knows, such as
// "SysDateTimePick32", appears only when CreateNativeItem supplies it. The low 16 bits are
// compared as a whole: a visible check box, 0x10000003, gives 0x3 and matches.
std::unique_ptr<plat::Control> nativeFor(const std::wstring& cls, std::uint32_t style) {
    const std::wstring c = lowerAscii(cls);
    if (c == L"edit") return std::make_unique<plat::Edit>();
    if (c == L"combobox") return std::make_unique<plat::ComboBox>();
    if (c == L"systreeview32") return std::make_unique<plat::TreeView>();
    if (c == L"syslistview32") return std::make_unique<plat::ListView>();
    if (c == L"richedit20w") return std::make_unique<plat::RichEdit>();
    if (c == L"msctls_updown32") return std::make_unique<plat::SpinButton>();
    if (c == L"systabcontrol32") return std::make_unique<plat::TabStrip>();
    if (c == L"button" && (style & 0xFFFF) == evaldesk::kBsAutoCheckBox) return std::make_unique<plat::Button>();
    return nullptr;
}

}  // namespace

// Loads the skin itself, so it also works before the first dialog. Nothing owns the button until
// the caller adds it to a control tree.
ui::CTalvorButtonEx* evaldesk::newSkinnedButton(const std::wstring& name, const std::wstring& caption) {
    loadSkin();
    auto* b = new ui::CTalvorButtonEx();
    b->GetStyle()->name = name;
    b->LoadDefaultImages();
    b->caption = caption;
    b->textColorNormal = b->textColorHover = kButtonText;
    b->textColorDown = plat::rgb(255, 255, 255);
    b->textColorDisabled = kDisabledText;
    return b;
}

const plat::Image* evaldesk::formulaTreeIcons() {
    loadSkin();
    return ui::FindSkinImage(L"FormulaTreeIcons");
}

// The descriptions are registered before the lookup, as the first dialog would otherwise find no
// template. The height includes the caption, which lies inside the client area: ReplaceItems
// shifts its controls down by the same amount. Without a template the base class's size, title and
// style stay.
CFormulaDialogBase::CFormulaDialogBase(unsigned templateId, plat::Window* parent)
    : ui::CTalvorDialog(static_cast<int>(templateId), parent) {
    evaldesk::registerDialogDescriptions();
    if (const ui::DialogTemplate* t = ui::FindDialogTemplate(static_cast<int>(templateId))) {
        clientSize = {ui::DluToPixelX(t->sizeDlu.cx), ui::DluToPixelY(t->sizeDlu.cy) + ui::kCaptionHeight};
        title = t->caption;
        frameStyle = t->style;
    }
    loadSkin();
}

CFormulaDialogBase::~CFormulaDialogBase() {
    // The window goes before the native controls it holds.
    destroy();
    // Drops pointers only, since the control tree owns these controls; m_items frees the native
    // ones after this body has run.
    m_mapControls.clear();
}

std::unique_ptr<plat::Control> CFormulaDialogBase::CreateNativeItem(int) { return nullptr; }

// Asks CreateNativeItem first and nativeFor second. An item is passed over when both give null,
// when its id is already filed or when create fails; after a failure a later item with the same id
// can still take the place.
void CFormulaDialogBase::OnCreateControls() {
    const evaldesk::DialogDescription* d = evaldesk::findDialogDescription(templateId);
    if (!d) return;
    for (const evaldesk::DialogItem& item : d->items) {
        std::unique_ptr<plat::Control> native = CreateNativeItem(item.id);
        if (!native) native = nativeFor(item.cls, item.style);
        if (!native || m_items.count(item.id)) continue;
        // The visible and disabled bits lie above the low 16 that create gets as the control's
        // style, so they are carried over separately: here, and by enable(false) below.
        const std::uint32_t windowStyle = (item.style & evaldesk::kVisible) ? plat::ws::Visible : 0;
        plat::Rect r = itemRect(item);
        // A combo box's template height includes its drop-down list; the box itself is one line.
        if (lowerAscii(item.cls) == L"combobox") r.bottom = r.top + std::min(r.height(), kComboHeight);
        if (!native->create(*this, item.id, r, item.style & 0xFFFF, windowStyle)) continue;
        if (auto* b = dynamic_cast<plat::Button*>(native.get())) b->setText(item.text);
        if (auto* e = dynamic_cast<plat::Edit*>(native.get())) e->setText(item.text);
        if (item.style & evaldesk::kDisabled) native->enable(false);
        AddTemplateWindow(native.get());
        // Moving the unique_ptr leaves the control at its address, so the pointer given to
        // AddTemplateWindow stays valid.
        m_items[item.id] = std::move(native);
    }
}

bool CFormulaDialogBase::onInitDialog() { return OnInitDialog(); }

bool CFormulaDialogBase::OnInitDialog() {
    // Qualified with its class, because a plain virtual call would come back through the override
    // above and recurse without end.
    ui::CTalvorDialog::onInitDialog();
    // Has to come before ReplaceItems, which places the bottom buttons from the client area of
    // that moment; with the growth afterwards they would sit 37 pixels too high.
    if (m_bBottomButtons) GrowAndCenter(this, 37, 0);
    ReplaceItems();
    return true;
}

// Meant to run once per dialog: another call would add a second set of controls, as nothing here
// removes the first.
void CFormulaDialogBase::ReplaceItems() {
    const evaldesk::DialogDescription* d = evaldesk::findDialogDescription(templateId);
    if (!d) return;
    const int top = m_bChildPage ? 0 : ui::kCaptionHeight;
    const plat::Font font = ui::DefaultFont();
    plat::Rect cancel, ok;
    GetBottomButtonRects(cancel, ok);
    for (const evaldesk::DialogItem& item : d->items) {
        const std::wstring cls = lowerAscii(item.cls);
        const std::uint32_t kind = item.style & 0xFFFF;
        plat::Rect r = itemRect(item).offset(0, top);
        const std::wstring firstLine = item.text.substr(0, item.text.find(L'\n'));
        ui::CTalvorControlBase* made = nullptr;
        if (cls == L"button" && (kind == evaldesk::kBsPushButton || kind == evaldesk::kBsDefPushButton)) {
            auto* b = evaldesk::newSkinnedButton(L"Base::Button" + std::to_wstring(item.id), item.text);
            if (m_bBottomButtons && item.id == plat::IDOK) r = ok;
            if (m_bBottomButtons && item.id == plat::IDCANCEL) r = cancel;
            made = b;
        } else if (cls == L"button" && (kind == evaldesk::kBsRadioButton || kind == evaldesk::kBsAutoRadioButton)) {
            auto* radio = new ui::CTalvorRadioBox();
            radio->GetStyle()->name = L"Base::RadioButton" + std::to_wstring(item.id);
            radio->SetImages(L"RadioboxCheckNormal", L"RadioboxCheckHover", L"RadioboxCheckDown",
                             L"RadioboxCheckDisable");
            radio->SetUncheckedImages(L"RadioboxUnCheckNormal", L"RadioboxUnCheckHover", L"RadioboxUnCheckDown",
                                      L"RadioboxUnCheckDisable");
            radio->caption = item.text;
            radio->textColorNormal = radio->textColorHover = radio->textColorDown = kLabelText;
            radio->textColorDisabled = kDisabledText;
            made = radio;
        } else if (cls == L"button" && kind == evaldesk::kBsPushLike) {
            auto* sw = new ui::CTalvorSwitchButton();
            sw->GetStyle()->name = L"Base::LikeButton" + std::to_wstring(item.id);
            sw->SetImages(L"ButtonNormal", L"ButtonHover", L"ButtonDown", L"ButtonDisable");
            sw->caption = item.text;
            sw->textColorNormal = sw->textColorHover = kButtonText;
            sw->textColorDown = plat::rgb(255, 255, 255);
            sw->textColorDisabled = kDisabledText;
            made = sw;
        } else if (cls == L"button" && kind == evaldesk::kBsGroupBox) {
            auto* group = new ui::CTalvorPanel();
            group->SetFrameImages({L"GroupTL", L"GroupTR", L"GroupT", L"GroupBL", L"GroupBR", L"GroupB", L"GroupL",
                                   L"GroupR", L"GroupC"});
            made = group;
        } else if (cls == L"static") {
            auto* text = new ui::CTalvorText();
            text->text = item.text;
            text->textColor = kLabelText;
            text->textAlign = (item.style & evaldesk::kSsRightJust) ? (ui::kAnchorRight | ui::kAnchorTop)
                                                                     : (ui::kAnchorLeft | ui::kAnchorTop);
            // A label is at least 24 pixels high, and as wide as its first line.
            if (r.height() < 24) r.bottom = r.top + 24;
            made = text;
        } else {
            continue;
        }
        const plat::Size extent = plat::textExtent(font, firstLine);
        if (cls == L"static" && r.width() < extent.cx) r.right = r.left + extent.cx;
        made->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        AddControl(made);
        if (!(item.style & evaldesk::kVisible)) made->SetVisible(false);
        if (item.style & evaldesk::kDisabled) made->SetEnabled(false);
        // A skinned control with a repeated id is still made and added, unlike a native one, but
        // FindControl does not reach it. Labels with the id -1 share one entry this way.
        m_mapControls.emplace(item.id, made);  // the first one filed under an id wins
    }
    // A group box's title sits on its top line, which stops short of it on
    // either side: a strip of the dialog's ground hides the line behind the
    // title.
    for (const evaldesk::DialogItem& item : d->items) {
        // A second pass, so that strips and titles are added after every control of the first, the
        // group frames included.
        if (lowerAscii(item.cls) != L"button" || (item.style & 0xFFFF) != evaldesk::kBsGroupBox) continue;
        const plat::Rect r = itemRect(item).offset(0, top);
        const int textWidth = plat::textExtent(font, item.text).cx;
        auto* gap = new ui::CTalvorPanel();
        gap->fill = 1;
        gap->fillColor = kDialogGround;
        // With r.left at 100 and a title 40 pixels wide, the strip spans 105 to 151 and the title
        // starts at 108, which leaves 3 pixels free on either side.
        gap->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left + 5, r.top - 1, textWidth + 6, 3);
        AddControl(gap);
        auto* label = new ui::CTalvorText();
        label->text = item.text;
        label->textColor = plat::rgb(120, 170, 240);
        // As wide as its title, so a long one is not cut.
        const int width = std::max(60, textWidth + 6);
        label->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left + 8, r.top - 10, width, 20);
        AddControl(label);
    }
}

ui::CTalvorControlBase* CFormulaDialogBase::FindControl(int id) const {
    const auto it = m_mapControls.find(id);
    return it == m_mapControls.end() ? nullptr : it->second;
}

plat::Control* CFormulaDialogBase::GetDlgItem(int id) const {
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

// Only the size of the old rectangle survives: leftShift narrows it, and the position is worked
// out anew from the primary screen's work area. A 400 by 300 window grown by 37 on a 1920 by 1040
// area becomes 400 by 337 at (760, 351). The 1920 by 1080 rectangle serves when no primary screen
// is reported.
void CFormulaDialogBase::GrowAndCenter(plat::Window* window, int extraHeight, int leftShift) {
    if (!window || !window->exists()) return;
    plat::Rect r = window->windowRect();
    r.bottom += extraHeight;
    r.left += leftShift;
    plat::Rect screen{0, 0, 1920, 1080};
    for (const plat::ScreenInfo& s : plat::Window::screens())
        if (s.primary) screen = s.workArea;
    const int x = screen.left + (screen.width() - r.width()) / 2;
    const int y = screen.top + (screen.height() - r.height()) / 2;
    window->move(plat::Rect::fromSize(x, y, r.width(), r.height()), true);
}

// Before the window exists, clientSize stands in for the client area. In a client of 400 by 300,
// OK spans 254 to 323 and Cancel 327 to 396, both from 270 down to 294. Of the 37 pixels added for
// the bar, 7 stay free above the buttons and 6 below.
void CFormulaDialogBase::GetBottomButtonRects(plat::Rect& cancel, plat::Rect& ok) const {
    const plat::Rect c = exists() ? clientRect() : plat::Rect::fromSize(0, 0, clientSize.cx, clientSize.cy);
    ok = plat::Rect::fromSize(c.width() - 146, c.height() - 30, 69, 24);
    cancel = plat::Rect::fromSize(c.width() - 73, c.height() - 30, 69, 24);
}

void CFormulaDialogBase::LayoutBottomButtons() {
    plat::Rect cancel, ok;
    if (m_bBottomButtons) GetBottomButtonRects(cancel, ok);
    for (const auto& [id, r] : {std::pair{plat::IDOK, ok}, std::pair{plat::IDCANCEL, cancel}}) {
        ui::CTalvorControlBase* c = FindControl(id);
        if (!c) continue;
        const ui::CTalvorStyleBase* s = c->GetStyle();
        c->SetAnchor(s->anchor, r.left, r.top, r.width(), r.height());
    }
}

void CFormulaDialogBase::OnBtnClose(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDCANCEL); }

plat::LResult CFormulaDialogBase::handleMessage(plat::Message& m) {
    if ((m.id == plat::WM_KEYDOWN || m.id == plat::WM_KEYUP) && m.wparam == plat::VK_ESCAPE) {
        // The dialog's own cancel: it restores what the dialog changed
        // (a modeless one hides or tells its owner instead of ending).
        if (m.id == plat::WM_KEYUP) onCancel();
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

void CFormulaDialogBase::EndDialog(int code) {
    // Stored before the base ends the dialog, so code that runs during the closing already gets
    // the new value from Result().
    m_nResult = code;
    ui::CTalvorDialog::EndDialog(code);
}
