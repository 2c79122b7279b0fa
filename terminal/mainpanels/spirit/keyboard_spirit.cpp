/*
 * Runs the one picker window of the keyboard spirit over a host window's pane. Create makes the
 * picker and connects it, SetRect keeps it over the pane, and InputText feeds it cleaned text. A
 * choice comes back through OnKeyInput, which passes it to the main tab found through the current
 * view. Formula keys and names reach the picker's database once the store has loaded and again
 * when a formula update changes the list.
 */
#include "keyboard_spirit.h"

#include <cwchar>
#include <filesystem>

#include "evaldesk/callback_mgr.h"
#include "input_spirit.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/store_loading.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/main_tab_controller.h"
#include "terminal/shell/talvor_view.h"
#include "ui/native_theme.h"
#include "ui/soft_check.h"
#include "ui/window.h"

namespace spirit {

// The box is always 207 by 22, starting 15 from the host's left edge and centred vertically. A
// host from 0 to 30 gives top 4 and bottom 26; a host lower than 22 lets the box stick out, and
// its width is not fitted to the host either.
plat::Rect pickerRectInHost(const plat::Rect& host) {
    constexpr int kHeight = 22;
    const int top = host.top + (host.bottom - host.top - kHeight) / 2;
    return plat::Rect{host.left + 15, top, host.left + 222, top + kHeight};
}

std::wstring cleanInputMethodText(const std::wstring& text) {
    // The picker works on the narrow text; what it cannot match (blanks,
    // separators an input method puts between digits) goes, the asterisk
    // of the command entries stays.
    const std::string narrow = wstring2string(text);
    std::string kept;
    kept.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(narrow[i]);
        // The second byte of such a character can fall among the ASCII punctuation codes, as 0x5C
        // does in GBK, so the pair is copied before the punctuation test sees it.
        if (c >= 0x80 && i + 1 < narrow.size()) {  // a two-byte character stays whole
            kept += narrow[i];
            kept += narrow[++i];
            continue;
        }
        const bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                                 (c >= 0x7B && c <= 0x7E);
        // For example "60 0,5*" becomes "6005*".
        if (c == ' ' || (punctuation && c != '*')) continue;
        kept += narrow[i];
    }
    return string2wstring(kept);
}

// The kinds are bit flags: one of the three is enough, whatever other bits are set.
bool formulaListChanged(int kinds) { return (kinds & (eCallBack_Changed | eCallBack_Added | eCallBack_Removed)) != 0; }

}  // namespace spirit

namespace {

// COLORREF holds its bytes as blue, green, red from the high end: this text colour is red 0x84,
// green 0x8D, blue 0xA1.
constexpr COLORREF kSpiritEditText = 0x00A18D84;
constexpr COLORREF kSpiritEditBack = 0x00291A13;
constexpr COLORREF kSpiritEditBorder = 0x0056453B;
constexpr COLORREF kSpiritListBack = 0x005F4B40;
constexpr COLORREF kSpiritItemText = 0x00E6D2C8;

LOGFONTW spiritFont() {
    LOGFONTW font;
    // A negative height asks for the character height, without the internal leading.
    font.lfHeight = -14;
    std::wcsncpy(font.lfFaceName, L"宋体", 31);
    return font;
}

// The controller of the main window's category tab, null without one.
shell::MainTabController* spiritMainTab() {
    // Looked up at each call, so no pointer to a frame or tab is kept that could outlive its
    // window.
    shell::CTalvorView* view = shell::CTalvorView::Instance();
    auto* frame = view ? dynamic_cast<shell::CMainFrame*>(view->parent()) : nullptr;
    return frame ? frame->GetTab() : nullptr;
}

}  // namespace

QvKeyBordSpirit& QvKeyBordSpirit::Instance() {
    static QvKeyBordSpirit spirit;
    return spirit;
}

QvKeyBordSpirit::~QvKeyBordSpirit() {
    if (m_formulaUpdate.connected()) m_formulaUpdate.disconnect();
}

bool QvKeyBordSpirit::Create(plat::Window* host) {
    m_pHost = host;
    // A picker whose window went with an earlier host is made anew.
    if (m_pPicker && !m_pPicker->exists()) {
        delete m_pPicker;
        m_pPicker = nullptr;
    }
    if (!m_pPicker) {
        // The status bar is at the bottom of the window: the list opens
        // above the edit box.
        m_pPicker = new CSelectGoodsDlg(host, true, false);
        // Subscribed only where a picker is made, so a repeated Create with a living picker does
        // not deliver each choice twice.
        m_pPicker->subscribeKeyInputCallback(
            [this](int number, std::string first, std::string second, int kind, int extra) {
                OnKeyInput(number, first, second, kind, extra);
            });
        m_pPicker->set_edit_text_color(kSpiritEditText);
        const std::filesystem::path background =
            std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic" / "KeyBordFairyBG.png";
        m_pPicker->set_bk_img_path(background.wstring());
        m_pPicker->set_edit_bk_color(kSpiritEditBack);
        m_pPicker->set_edit_border_color(kSpiritEditBorder);
        m_pPicker->set_edit_font(spiritFont());
        m_pPicker->set_list_bk_color(kSpiritListBack);
        m_pPicker->set_list_border_color(kSpiritListBack);
        m_pPicker->set_list_item_height(25);
        const plat::NativeTheme theme = plat::currentNativeTheme();
        m_pPicker->set_list_item_color(kSpiritItemText, theme.highlightedText, kSpiritListBack, theme.highlight);
        m_pPicker->set_list_font(spiritFont());
        m_pPicker->set_max_visible_rows(8);
        m_pPicker->set_border_width(5);
        m_pPicker->set_hide_on_kill_focus(true);
        m_pPicker->set_show_list_vertbar(true);
        // After a failure the pointer stays set, but the window does not exist, so the next Create
        // deletes this object and tries again.
        if (!m_pPicker->create(0)) plat::softFailure("keyboard spirit", "the picker window could not be made");
    }
    // The database of commodities and formula keys is built once the
    // formula store is loaded, after the first board is painted: its
    // commodity fetch would otherwise hold the data service's pipe while
    // the board asks for its rows.
    quantcore::afterStoreLoaded([] {
        std::vector<std::string> keys, names;
        CollectFormulaKeys(keys, names);
        CInputSpirit::InitDB(keys, names);
    });
    // Create can run more than once: dropping the earlier connection first keeps a single one, and
    // each update is handled once.
    m_formulaUpdate.disconnect();
    m_formulaUpdate = CCallBackMgr::instance()->attention_update(
        [this](int kinds, std::wstring first, std::wstring second) { OnFormulaUpdate(kinds, first, second); });
    return true;
}

void QvKeyBordSpirit::SetRect(const plat::Rect& rect) {
    m_rcHost = rect;
    UpdatePosition();
}

void QvKeyBordSpirit::Paint(plat::Canvas*, const plat::Rect&) {}

void QvKeyBordSpirit::UpdatePosition() {
    // SetRect may come before the picker or host exists; the rectangle is already stored by then.
    if (!m_pPicker || !m_pPicker->exists() || !m_pHost || !m_pHost->exists()) return;
    // The picker is placed in screen coordinates, so the position has to be worked out again after
    // the host moves on the screen.
    const plat::Rect onScreen = m_pHost->clientToScreen(spirit::pickerRectInHost(m_rcHost));
    m_pPicker->move(onScreen, true);
}

void QvKeyBordSpirit::InputText(const std::wstring& text) {
    if (m_pPicker) m_pPicker->key_down(spirit::cleanInputMethodText(text));
}

void QvKeyBordSpirit::OnKeyInput(int number, const std::string& first, const std::string& second, int kind,
                                 int extra) {
    shell::MainTabController* tab = spiritMainTab();
    if (!tab) {
        plat::softFailure("keyboard spirit", "no main tab: the choice is dropped");
        return;
    }
    // Kind 0 is a commodity, with the extra value passed as the mode and -1 for block and page
    // hint. Kind 1 is a command, which takes the second text for the formula number and the first
    // text otherwise. Other kinds do nothing.
    if (kind == 0) tab->ChangeStock(number, -1, -1, extra);
    else if (kind == 1) tab->OnKeyBordCommand(number, number == spirit::kFormulaNumber ? second : first);
}

void QvKeyBordSpirit::OnFormulaUpdate(int kinds, const std::wstring&, const std::wstring&) {
    if (!spirit::formulaListChanged(kinds)) return;
    // The names in the update are not used: the whole list is collected afresh.
    std::vector<std::string> keys, names;
    CollectFormulaKeys(keys, names);
    CInputSpirit::UpdateFormula(keys, names);
}

// Fills two parallel lists, where the same index means the same formula. A null entry is skipped
// in both, which keeps them in step.
void QvKeyBordSpirit::CollectFormulaKeys(std::vector<std::string>& keys, std::vector<std::string>& names) {
    keys.clear();
    names.clear();
    std::vector<CFormula*> formulas;
    CFormulaTree::instance()->get_formula(formulas);
    for (const CFormula* f : formulas) {
        if (!f) continue;
        keys.push_back(wstring2string(f->get_py()));
        names.push_back(wstring2string(f->GetName()));
    }
}
