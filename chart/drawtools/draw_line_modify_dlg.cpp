/*
 * Edits the style of one drawn line through its own copy, `record`. OnCreateControls builds the
 * controls and keeps plain pointers to them, onInitDialog fills the lists from the record, and
 * update_Controls enables either the text fields or the pen fields by the record's type. Until OK
 * or Enter the choices sit in the controls, the swatches' fill colours and two flags; accept then
 * moves them into `record` and hands it to remember_StyleDefaults. Cancel skips that step.
 */
#include "draw_line_modify_dlg.h"

#include <filesystem>
#include <optional>

#include "button_ex.h"
#include "combo_box.h"
#include "draw_line_tools.h"
#include "edit.h"
#include "panel.h"
#include "qvutility.h"
#include "skin_images.h"
#include "text_label.h"
#include "theme.h"
#include "tool_registry.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

constexpr plat::Color kDisabledFill = plat::rgb(236, 233, 216);
constexpr plat::Color kDisabledBorder = plat::rgb(201, 199, 186);
constexpr plat::Color kEnabledBorder = plat::rgb(127, 157, 185);
// Indexed by list entry, so the order must match the strings added to font_size in onInitDialog:
// the three named sizes are 16, 14 and 12, the rest ascend.
constexpr int kFontHeights[] = {16, 14, 12, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Swatch boxes that answer a double click (client pixels).
constexpr plat::Rect kLineColourBox{56, 32, 84, 52};
constexpr plat::Rect kTextColourBox{190, 170, 250, 190};
// Repeats the place of the `background` panel (265 + 28 = 293, 170 + 20 = 190); a panel moved in
// OnCreateControls needs its box moved too.
constexpr plat::Rect kBackgroundBox{265, 170, 293, 190};

// Runs during static initialisation, so the template is registered before a dialog constructed
// later passes the id to its base.
const bool kTemplateRegistered = [] {
    ui::RegisterDialogTemplate(kLineStyleDialogId, {{229, 126}, L""});
    return true;
}();

// Makes a control, places it and hands it to `to`. The returned pointer is for access; nothing in
// this class deletes it.
template <class T>
T* add(ui::CTalvorControlBase* to, int flags, int x, int y, int w, int h) {
    auto* c = new T();
    c->SetAnchor(flags, x, y, w, h);
    to->AddControl(c);
    return c;
}

plat::Color themed(const wchar_t* key) { return IGetColor(key); }

// The fill colour is more than paint: pick_Colour stores the user's choice there and accept reads
// it back.
void paintSwatch(ui::CTalvorPanel* p, bool enabled, plat::Color fill) {
    p->fill = 1;
    p->border = 1;
    p->fillColor = enabled ? fill : kDisabledFill;
    p->borderColor = enabled ? kEnabledBorder : kDisabledBorder;
    p->SetEnabled(enabled);
    p->Invalidate(&p->rect, false);
}

}  // namespace

CDrawLineModifyDlg::CDrawLineModifyDlg(const CLineData& line, plat::Window* parent)
    : ui::CTalvorDialog(kLineStyleDialogId, parent), record(line), transparent(line.text_bk_color == kNoTextBackground) {
    (void)kTemplateRegistered;
    // The skin's pictures, once per process.
    if (ui::FindSkinImage(L"ButtonNormal") == nullptr) {
        const std::filesystem::path pixmaps = std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "pixmaps";
        ui::LoadSkinImages(pixmaps.wstring() + L"/");
    }
    // Types above 23, such as the 65 that is_Text accepts, get an empty title.
    title = record.type <= 23 ? CDrawLineTools::instance().get_Name(chart::drawLineCommand(record.type)) : L"";
}

CDrawLineModifyDlg::~CDrawLineModifyDlg() = default;

// Swaps 1 and 2, so the same mapping serves both ways: style 2 selects entry 1, and accept turns
// entry 1 back into 2. Other values, -1 included, select entry 0.
int CDrawLineModifyDlg::style_Entry(int style) { return style == 1 ? 2 : style == 2 ? 1 : 0; }
// Widths 1 to 11 become entries 0 to 10; 0 or 12 has no entry and gives -1.
int CDrawLineModifyDlg::width_Entry(int width) { return width >= 1 && width <= 11 ? width - 1 : -1; }
int CDrawLineModifyDlg::font_Entry(int height) {
    for (int i = 0; i < 12; ++i)
        if (kFontHeights[i] == height) return i;
    // A height outside the table, say 15, selects the first entry, which stands for 16.
    return 0;
}
// The 12 here and in font_Entry is the length of kFontHeights; all three change together.
int CDrawLineModifyDlg::font_Height(int entry) { return entry >= 0 && entry < 12 ? kFontHeights[entry] : -1; }

// Must have run before onInitDialog fills the lists, since the pointers are null until then.
void CDrawLineModifyDlg::OnCreateControls() {
    const plat::Color label = themed(L"UI-KongJianWenBenSe");
    const auto text_label = [&](int x, int y, int w, const wchar_t* s) {
        auto* t = add<ui::CTalvorText>(this, 3, x, y, w, 19);
        t->text = s;
        t->textAlign = 1;
        t->textColor = label;
    };
    text_label(24, 36, 35, L"颜色:");
    text_label(91, 36, 35, L"线型:");
    text_label(220, 36, 35, L"线宽:");
    text_label(24, 95, 65, L"文字文本:");
    text_label(24, 173, 65, L"字体大小:");
    text_label(145, 173, 50, L"文本色:");
    text_label(220, 173, 50, L"背景色:");
    const auto check = [&](int x, int y, int w, int h, const wchar_t* caption, bool on) {
        auto* c = add<ui::CTalvorCheckBox>(this, 3, x, y, w, h);
        c->SetImages(L"CheckboxCheckNormal", L"CheckboxCheckHover", L"CheckboxCheckDown", L"CheckboxCheckDisable");
        c->SetUncheckedImages(L"CheckboxUnCheckNormal", L"CheckboxUnCheckHover", L"CheckboxUnCheckDown",
                              L"CheckboxUnCheckDisable");
        c->caption = caption;
        c->textColorNormal = c->textColorHover = c->textColorDown = label;
        c->textColorDisabled = themed(L"UI-JinYongWenBenSe");
        c->checked = on ? 1 : 0;
        return c;
    };
    // Each box starts equal to its flag. The handlers flip the flag without asking the box, so the
    // two agree only if they start out the same.
    default_box = check(24, 65, 220, 19, L"使用系统默认的颜色，线型和线宽", system_default);
    transparent_box = check(295, 170, 100, 20, L"透明", transparent);
    const auto button = [&](int right, const wchar_t* caption) {
        auto* b = add<ui::CTalvorButtonEx>(this, 4 | 8, right, 5, 69, 24);
        b->SetImages(L"ButtonNormal", L"ButtonHover", L"ButtonDown", L"ButtonDisable");
        b->caption = caption;
        b->textColorNormal = b->textColorHover = b->textColorDown = themed(L"UI-AnNiuWenBenSe");
        return b;
    };
    // 89 is Cancel's offset 10 plus the button width 69 plus a gap of 10.
    auto* ok = button(89, L"确定");
    auto* cancel = button(10, L"取消");
    const auto combo = [&](int x, int y, int w) {
        auto* c = add<ui::CTalvorComboBox>(this, 3, x, y, w, 24);
        return c;
    };
    line_style = combo(124, 32, 75);
    line_width = combo(250, 32, 75);
    font_size = combo(80, 170, 62);
    text = add<ui::CTalvorEdit>(this, 3, 28, 117, 300, 43);
    text->multiLine = 1;
    // Lets Enter start a new line in the box, which is why handleMessage leaves that key alone
    // while the box has the focus.
    text->wantReturn = 1;
    text->textLimit = 140;
    text->border = 1;
    text->borderColor = plat::rgb(156, 171, 200);
    text->bgNormal = themed(L"UI-KongJianBeiJingSe");
    text->textNormal = themed(L"UI-KongJianWenBenSe");
    text->bgDisabled = kDisabledFill;
    text->textDisabled = kDisabledFill;
    text->textCache = record.text;
    line_colour = add<ui::CTalvorPanel>(this, 3, 56, 32, 28, 20);
    text_colour = add<ui::CTalvorPanel>(this, 3, 190, 170, 28, 20);
    background = add<ui::CTalvorPanel>(this, 3, 265, 170, 28, 20);
    default_box->checkChangedSignal.connect(this, &CDrawLineModifyDlg::on_SystemDefault);
    transparent_box->checkChangedSignal.connect(this, &CDrawLineModifyDlg::on_Transparent);
    ok->clickSignal.connect(this, &CDrawLineModifyDlg::on_Ok);
    cancel->clickSignal.connect(this, &CDrawLineModifyDlg::on_Cancel);
}

bool CDrawLineModifyDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    for (const wchar_t* s : {L"直  线────", L"虚  线┈┈┈┈", L"点划线--------"}) line_style->addString(s);
    // Entry n stands for width n + 1, so the caption "3", at entry 3, gives width 4.
    for (const wchar_t* s : {L"细线", L"中线", L"粗线", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"})
        line_width->addString(s);
    for (const wchar_t* s : {L"大字体", L"中字体", L"小字体", L"18", L"20", L"22", L"24", L"26", L"28", L"36", L"48", L"72"})
        font_size->addString(s);
    line_style->setCurSel(style_Entry(record.style));
    line_width->setCurSel(width_Entry(record.line_width));
    font_size->setCurSel(font_Entry(record.font.height));
    text->SetText(record.text);
    update_Controls();
    return true;
}

// Enter is used up here, while a double click still goes on to the base class after the colour
// chooser has closed.
plat::LResult CDrawLineModifyDlg::handleMessage(plat::Message& m) {
    // A double click on a swatch picks its colour.
    if (m.id == plat::WM_LBUTTONDBLCLK) pick_Colour(plat::pointFromLParam(m.lparam));
    // Enter anywhere but in the text box confirms.
    if (m.id == plat::WM_KEYDOWN && m.wparam == plat::VK_RETURN && !(text && text->hasFocus())) {
        accept();
        EndDialog(plat::IDOK);
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

void CDrawLineModifyDlg::update_Controls() {
    // Nothing to update before OnCreateControls has made the panels.
    if (!line_colour) return;
    if (is_Text()) {
        paintSwatch(line_colour, false, 0);
        line_style->enable(false);
        line_width->enable(false);
        font_size->enable(true);
        text->enable(true);
        paintSwatch(text_colour, true, record.text_color);
        // kNoTextBackground is a marker, not a colour to paint, so the swatch shows 0 in its
        // place.
        paintSwatch(background, true, record.text_bk_color == kNoTextBackground ? 0 : record.text_bk_color);
        default_box->SetEnabled(false);
        transparent_box->SetEnabled(true);
        return;
    }
    default_box->SetEnabled(true);
    font_size->enable(false);
    text->enable(false);
    paintSwatch(text_colour, false, 0);
    paintSwatch(background, false, 0);
    transparent_box->SetEnabled(false);
    // With the system defaults chosen, the three pen fields are locked, because accept will
    // replace their values anyway.
    line_style->enable(!system_default);
    line_width->enable(!system_default);
    paintSwatch(line_colour, !system_default, record.color);
}

// Tests the same conditions as update_Controls, so a double click on a disabled swatch does
// nothing. The record stays unchanged until accept.
void CDrawLineModifyDlg::pick_Colour(const plat::Point& p) {
    ui::CTalvorPanel* swatch = nullptr;
    if (is_Text()) {
        if (kTextColourBox.contains(p)) swatch = text_colour;
        else if (kBackgroundBox.contains(p)) swatch = background;
    } else if (!system_default && kLineColourBox.contains(p)) {
        swatch = line_colour;
    }
    if (!swatch) return;
    // The chooser yields no value when it is left without a choice; the old colour then stays.
    if (const auto chosen = plat::chooseColor(handle(), swatch->fillColor)) swatch->fillColor = *chosen;
    swatch->Invalidate(&swatch->rect, false);
}

void CDrawLineModifyDlg::accept() {
    const int style = line_style->curSel();
    // With no entry selected the record keeps its style; the width below becomes 0 in that case.
    if (style >= 0) record.style = style == 1 ? 2 : style == 2 ? 1 : 0;
    record.line_width = line_width->curSel() >= 0 ? line_width->curSel() + 1 : 0;
    const int height = font_Height(font_size->curSel());
    if (height > 0) record.font.height = height;
    // The box's lines joined with CR LF, none after the last.
    std::wstring joined;
    const std::wstring typed = text->GetText();
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // Dropping each CR and writing CR LF for each LF gives one form for both inputs: "a\nb"
        // and "a\r\nb" both become "a\r\nb".
        if (typed[i] == L'\r') continue;
        if (typed[i] == L'\n') joined += L"\r\n";
        else joined += typed[i];
    }
    record.text = joined;
    record.color = line_colour->fillColor;
    record.text_color = text_colour->fillColor;
    record.text_bk_color = transparent ? kNoTextBackground : background->fillColor;
    // Comes after the controls were read, so that the values of a fresh CLineData win over them.
    // Notes and signs have no such choice.
    if (system_default && !is_Text()) {
        const CLineData defaults;
        record.style = defaults.style;
        record.color = defaults.color;
        record.line_width = defaults.line_width;
    }
    // Last, so that new lines inherit the final values, including the defaults set just above.
    remember_StyleDefaults(record);
}

void CDrawLineModifyDlg::on_Ok(ui::CEventObject*, ui::CTalvorArgs&) {
    // The record must be complete before the dialog ends, as the caller takes it after IDOK.
    accept();
    EndDialog(plat::IDOK);
}

void CDrawLineModifyDlg::on_Cancel(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDCANCEL); }

void CDrawLineModifyDlg::on_SystemDefault(ui::CEventObject*, ui::CTalvorArgs&) {
    system_default = !system_default;
    update_Controls();
}

void CDrawLineModifyDlg::on_Transparent(ui::CEventObject*, ui::CTalvorArgs&) {
    transparent = !transparent;
    update_Controls();
}
