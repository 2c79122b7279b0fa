/*
 * Edits a formula's parameters in a scrolling panel of entries with spin buttons. A formula's
 * values go into m_fValues and the entries through LoadFormula, and layoutParams decides where
 * Relayout puts the controls and Paint the texts. A typed change comes back as EN_CHANGE and runs
 * through OnEntryChanged and ApplyValues into the formula. m_bWriting marks the panel's own
 * writes, so that they do not take that path. Create must run before the controls can be used, and
 * it loads the formula given to the constructor.
 */
#include "evaldesk/param_dlg.h"

#include <algorithm>
#include <cwchar>

#include "draw_helpers.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/formula_tree_commands.h"
#include "evaldesk/value_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "ui/canvas.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/controls/spin_button.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "xe_scroll_bar.h"

namespace {

constexpr int kEditWidth = 60, kEditHeight = 20, kSpinWidth = 16, kScrollWidth = 14;
constexpr int kSetDefaultId = 1030, kRestoreId = 1035, kScrollId = 1099;
constexpr plat::Color kPanelBack = plat::rgb(24, 28, 36);
constexpr plat::Color kPanelText = plat::rgb(200, 210, 230);

// The ids have a gap: entry 9 is 401 and entry 10 is 419. handleMessage tests the ranges 392 to
// 401 and 419 to 424, which cover i from 0 to 15, so both places must change together.
int editId(int i) { return i < 10 ? 392 + i : 409 + i; }
int spinId(int i) { return 461 + i; }

}  // namespace

CParamDlg::CParamDlg(CFormula* formula) : m_pFormula(formula) { m_fValues.fill(10.0f); }

CParamDlg::~CParamDlg() { destroy(); }

plat::Edit* CParamDlg::Entry(int i) const { return i >= 0 && i < kMaxParams ? m_edits[i].get() : nullptr; }
plat::SpinButton* CParamDlg::Spin(int i) const { return i >= 0 && i < kMaxParams ? m_spins[i].get() : nullptr; }

bool CParamDlg::Create(plat::Window& parent, const plat::Rect& rect, int panelMode) {
    m_nPanelMode = panelMode;
    if (!create(&parent, rect, plat::ws::Child | plat::ws::Visible)) return false;
    // All the pairs are made once, whatever the formula needs, with an empty position. Relayout
    // later places and shows the ones in use.
    for (int i = 0; i < kMaxParams; ++i) {
        m_edits[i] = std::make_unique<plat::Edit>();
        m_edits[i]->create(*this, editId(i), plat::Rect::fromSize(0, 0, kEditWidth, kEditHeight), 0, 0);
        m_spins[i] = std::make_unique<plat::SpinButton>();
        m_spins[i]->create(*this, spinId(i), plat::Rect::fromSize(0, 0, kSpinWidth, kEditHeight + 2),
                           plat::UDS_SETBUDDYINT | plat::UDS_ARROWKEYS, 0);
        // With UDS_SETBUDDYINT a spin step is written into its buddy as text, so it arrives as an
        // entry change like typing.
        m_spins[i]->setBuddy(m_edits[i].get());
    }
    const int w = rect.width(), h = rect.height();
    m_btnSetDefault = std::make_unique<plat::Button>();
    m_btnSetDefault->create(*this, kSetDefaultId, plat::Rect::fromSize(2, 0, 100, 24), 0, 0);
    m_btnSetDefault->setText(L"设为默认参数");
    m_btnRestore = std::make_unique<plat::Button>();
    m_btnRestore->create(*this, kRestoreId, plat::Rect::fromSize(112, 0, 100, 24), 0, 0);
    m_btnRestore->setText(L"恢复缺省参数");
    m_scroll = std::make_unique<CXeScrollBar>();
    m_scroll->Create(false, true, plat::Rect::fromSize(w - kScrollWidth, 0, kScrollWidth, h), this, kScrollId);
    // At least one line, so that paging still moves in a very low panel. A height of 200 gives 200
    // / 22 = 9 lines.
    m_nLinesPerPage = std::max(1, h / (kEditHeight + 2));
    // Must come last, since loading and layout work on the controls made above.
    SetFormula(m_pFormula);
    return true;
}

evaldesk::ParamLayoutMetrics CParamDlg::Metrics() const {
    evaldesk::ParamLayoutMetrics m;
    const plat::Font font = ui::DefaultFont();
    m.editWidth = kEditWidth;
    m.editHeight = kEditHeight;
    m.spinWidth = kSpinWidth;
    m.lineHeight = kEditHeight + 2;
    m.hanWidth = plat::textExtent(font, L"汉").cx;
    // The scroll bar's 14 pixels are left out whether or not it is needed, so the layout does not
    // jump when it is enabled. Before the window exists, a width of 300 stands in.
    m.clientWidth = (exists() ? clientRect().width() : 300) - kScrollWidth;
    // The font is captured by value because the function is called after this method has returned.
    m.textWidth = [font](const std::wstring& t) { return plat::textExtent(font, t).cx; };
    return m;
}

void CParamDlg::SetFormula(CFormula* formula) {
    // A spin button writes its clamped position into its entry when its
    // range changes: nothing of the loading may reach the formula.
    m_bWriting = true;
    LoadFormula(formula);
    m_bWriting = false;
    Relayout(true);
}

// With a null formula the count becomes 0 and the old texts stay in the entries; the Relayout that
// follows in SetFormula hides them.
void CParamDlg::LoadFormula(CFormula* formula) {
    m_nCount = 0;
    m_pFormula = formula;
    if (!formula) return;
    m_nCount = std::min<int>(formula->m_wParamCount, kMaxParams);
    for (int i = 0; i < m_nCount; ++i) {
        m_fValues[i] = formula->m_fParamValue[i];
        if (m_spins[i])
            m_spins[i]->setRange(static_cast<int>(formula->m_param[i].fMin), static_cast<int>(formula->m_param[i].fMax));
    }
    m_bLoaded = true;
    // Has to follow the setRange calls, because a spin may have put its clamped position into an
    // entry; this writes the real values over it.
    WriteEntries();
    m_nFirstLine = 0;
    if (m_btnSetDefault) m_btnSetDefault->enable(m_nCount != 0);
    if (m_btnRestore) m_btnRestore->enable(m_nCount != 0);
}

// Puts the flag back to its former state instead of clearing it, since LoadFormula calls this with
// the flag already raised and still has work to do.
void CParamDlg::WriteEntries() {
    const bool writing = m_bWriting;
    m_bWriting = true;
    for (int i = 0; i < m_nCount; ++i)
        if (m_edits[i]) m_edits[i]->setText(evaldesk::valueText(m_fValues[i]));
    m_bWriting = writing;
}

// Without move, or before the window exists, this just recomputes m_layout and the line total.
// Otherwise it also places the controls and sets up the scroll bar.
void CParamDlg::Relayout(bool move) {
    evaldesk::ParamLayoutInput in;
    in.count = m_pFormula ? m_nCount : 0;
    in.panelMode = m_nPanelMode;
    in.firstVisible = m_nFirstLine;
    if (m_pFormula) {
        in.guide = m_pFormula->m_strExtraText;
        for (int i = 0; i < m_nCount; ++i) {
            in.names.push_back(m_pFormula->m_strParamName[i]);
            in.mins.push_back(m_pFormula->m_param[i].fMin);
            in.maxs.push_back(m_pFormula->m_param[i].fMax);
        }
    }
    m_layout = evaldesk::layoutParams(in, Metrics());
    m_nTotalLines = m_layout.totalLines;
    if (!move || !exists()) return;
    // Everything is hidden first, so entries that scrolled out of view or belong to a longer
    // parameter list do not linger.
    for (int i = 0; i < kMaxParams; ++i) {
        if (m_edits[i]) m_edits[i]->hide();
        if (m_spins[i]) {
            m_spins[i]->hide();
            m_spins[i]->enable(i < m_nCount);
        }
    }
    for (const evaldesk::ParamLayoutItem& item : m_layout.items) {
        if (item.kind != evaldesk::ParamLayoutItem::Entry || !item.visible) continue;
        plat::Edit* e = m_edits[item.param].get();
        plat::SpinButton* s = m_spins[item.param].get();
        e->move(plat::Rect::fromSize(item.x, item.y, kEditWidth, kEditHeight));
        // The spin button is two pixels taller than its entry and starts one pixel higher: an
        // entry from 40 to 60 gets a spin from 39 to 61.
        s->move(plat::Rect::fromSize(item.x + kEditWidth, item.y - 1, kSpinWidth, kEditHeight + 2));
        e->show();
        s->show();
    }
    const int buttonsY = m_layout.buttonsY + kEditHeight + 2;
    for (auto [button, on] : {std::pair{m_btnSetDefault.get(), m_bShowSetDefault}, std::pair{m_btnRestore.get(), m_bShowRestore}}) {
        if (!button) continue;
        plat::Rect r = button->geometryInParent();
        button->move(plat::Rect::fromSize(r.left, buttonsY, 100, 24));
        on && m_pFormula ? button->show() : button->hide();
    }
    if (m_scroll) {
        // One line more than the total is counted. With 9 lines per page, a total of 8 fits, while
        // a total of 9 turns the bar on.
        const bool needed = m_nLinesPerPage < m_nTotalLines + 1;
        m_scroll->SetScrollRange(0, needed ? m_nTotalLines : 0);
        SCROLLINFO info{};
        info.fMask = SIF_PAGE | SIF_POS;
        info.nPage = static_cast<unsigned>(m_nLinesPerPage);
        info.nPos = m_nFirstLine;
        m_scroll->SetScrollInfo(info);
        m_scroll->enable(needed);
    }
    invalidate();
}

void CParamDlg::ShowButtons(bool setDefault, bool restore) {
    m_bShowSetDefault = setDefault;
    m_bShowRestore = restore;
    Relayout(true);
}

void CParamDlg::Scroll(int code, int thumb) {
    int line = m_nFirstLine;
    switch (code) {
        case SB_LINEUP: --line; break;
        case SB_LINEDOWN: ++line; break;
        case SB_PAGEUP: line -= m_nLinesPerPage; break;
        case SB_PAGEDOWN: line += m_nLinesPerPage; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: line = thumb; break;
        case SB_TOP: line = 0; break;
        case SB_BOTTOM: line = m_nTotalLines; break;
        default: return;
    }
    // This is the last position a standard scroll bar allows for a range of 0 to the total with
    // this page. A total of 20 and a page of 9 give 20 - 9 + 1 = 12, which is also where SB_BOTTOM
    // ends up.
    line = std::clamp(line, 0, std::max(0, m_nTotalLines - m_nLinesPerPage + 1));
    if (line == m_nFirstLine) return;
    m_nFirstLine = line;
    Relayout(true);
}

void CParamDlg::Paint() {
    plat::Canvas* c = paintCanvas();
    if (!c) return;
    c->fillRect(clientRect(), kPanelBack);
    c->setFont(ui::DefaultFont());
    c->setTextColor(kPanelText);
    c->setBkMode(plat::BkMode::Transparent);
    for (const evaldesk::ParamLayoutItem& item : m_layout.items) {
        if (item.kind != evaldesk::ParamLayoutItem::Text || !item.visible) continue;
        // Centring in the height of an entry lines the text up with the entry beside it.
        c->drawText(item.text, plat::Rect::fromSize(item.x, item.y, 2000, kEditHeight), plat::DT_SINGLELINE | plat::DT_VCENTER);
    }
}

// Tests the texts in the entries, not m_fValues, and stops at the first refusal. The bounds
// themselves are accepted. With messages on, the refused entry gets the focus with its text
// selected.
bool CParamDlg::CheckEntries(bool ranges, bool messages) {
    for (int i = 0; i < m_nCount; ++i) {
        plat::Edit* e = m_edits[i].get();
        const std::wstring text = evaldesk::trimBlanks(e ? e->text() : std::wstring());
        std::wstring refusal;
        if (!evaldesk::isParamNumber(text)) {
            refusal = L"请输入一个数字。";
        } else if (ranges && m_pFormula) {
            const double v = std::wcstod(text.c_str(), nullptr);
            if (v < m_pFormula->m_param[i].fMin || v > m_pFormula->m_param[i].fMax)
                refusal = L"参数数值超出有效范围! 请重新输入。";
        }
        if (refusal.empty()) continue;
        if (messages) {
            plat::messageBox(handle(), refusal, L"参数", plat::MB_OK);
            if (e) {
                e->setFocus();
                e->setSel(0, -1);
            }
        }
        return false;
    }
    return true;
}

// Text that wcstod cannot convert becomes 0, which is why ApplyValues and SetAsDefault check the
// entries before calling this.
void CParamDlg::ReadValues() {
    for (int i = 0; i < m_nCount; ++i)
        if (m_edits[i]) m_fValues[i] = static_cast<float>(std::wcstod(m_edits[i]->text().c_str(), nullptr));
}

void CParamDlg::ApplyValues() {
    if (!m_pFormula || m_nCount == 0) return;
    for (int i = 0; i < m_nCount; ++i) {
        const std::wstring t = m_edits[i] ? m_edits[i]->text() : std::wstring();
        // An empty entry or a lone minus is a number still being typed, so nothing is applied yet.
        if (t.empty() || t == L"-") return;
    }
    if (!CheckEntries(false, false)) return;
    ReadValues();
    for (int i = 0; i < m_nCount; ++i) {
        const tagPARAM& p = m_pFormula->m_param[i];
        // A value out of range puts the bound into the formula and ends the pass without a notice.
        // With a range of 1 to 100, typing 250 stores 100 while the entry still shows 250.
        if (m_fValues[i] > p.fMax || m_fValues[i] < p.fMin) {
            m_pFormula->m_fParamValue[i] = m_fValues[i] > p.fMax ? p.fMax : p.fMin;
            return;
        }
        m_pFormula->m_fParamValue[i] = m_fValues[i];
    }
    if (m_nPanelMode == 0)
        CCallBackMgr::instance()->insert_CallBack(eCallBack_Params, m_pFormula->GetName(), m_pFormula->GetName());
}

void CParamDlg::OnEntryChanged() {
    // The panel's own writes (loading, a bound put back) are not the user's.
    if (!m_bLoaded || m_bWriting) return;
    ApplyValues();
}

// m_bWriting is not raised here, so a change reported by an entry goes on to ApplyValues, unlike
// in WriteEntries.
void CParamDlg::RestoreDefaults() {
    if (!m_pFormula) return;
    for (int i = 0; i < m_nCount; ++i) {
        m_fValues[i] = m_pFormula->m_param[i].fDefault;
        if (m_edits[i]) m_edits[i]->setText(evaldesk::valueText(m_fValues[i]));
    }
}

void CParamDlg::DisableEntries() {
    for (int i = 0; i < kMaxParams; ++i) {
        if (m_edits[i]) m_edits[i]->enable(false);
        if (m_spins[i]) m_spins[i]->enable(false);
    }
}

// Enables the entries in use and repaints; the stacking order is not changed. The spin buttons are
// left alone, and the next Relayout enables those.
void CParamDlg::BringEntriesToFront() {
    for (int i = 0; i < m_nCount; ++i)
        if (m_edits[i]) m_edits[i]->enable(true);
    invalidate(true);
}

void CParamDlg::ShowRangeError(int index, float bound) {
    if (index < 0 || index >= m_nCount) return;
    plat::messageBox(handle(), L"参数数值超出有效范围! 请重新输入。", L"参数", plat::MB_OK);
    wchar_t text[32];
    std::swprintf(text, 32, L"%.0f", bound);
    // The flag keeps the bound from reaching the formula as if it had been typed. ReadValues then
    // brings m_fValues in line with the entry.
    m_bWriting = true;
    if (m_edits[index]) m_edits[index]->setText(text);
    m_bWriting = false;
    ReadValues();
    if (m_edits[index]) m_edits[index]->setFocus();
}

void CParamDlg::SetAsDefault() {
    if (!m_pFormula) return;
    if (plat::messageBox(handle(), L"是否将当前参数设为指标缺省参数?", L"参数", plat::MB_YESNO | plat::MB_ICONQUESTION) !=
            plat::IDYES ||
        !CheckEntries(false, true))
        return;
    ReadValues();
    for (int i = 0; i < m_nCount; ++i) {
        const tagPARAM& p = m_pFormula->m_param[i];
        if (m_fValues[i] > p.fMax || m_fValues[i] < p.fMin) {
            ShowRangeError(i, m_fValues[i] > p.fMax ? p.fMax : p.fMin);
            return;
        }
    }
    // A separate loop, so that no default changes unless all the values have passed.
    for (int i = 0; i < m_nCount; ++i) m_pFormula->m_param[i].fDefault = m_fValues[i];
    CFormulaTree* store = CFormulaTree::instance();
    // The changed flag goes to the part of the store the formula belongs to, system or user.
    if (m_pFormula->m_bSystem) store->m_bSysModified = 1;
    else store->m_bUserModified = 1;
}

plat::LResult CParamDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT: {
            Paint();
            return 0;
        }
        case plat::WM_COMMAND: {
            const int id = plat::loWord(m.wparam);
            const unsigned code = plat::hiWord(m.wparam);
            if (code == plat::EN_CHANGE && ((id >= 392 && id <= 401) || (id >= 419 && id <= 424))) {
                OnEntryChanged();
                return 0;
            }
            if (code == plat::BN_CLICKED && id == kSetDefaultId) {
                SetAsDefault();
                return 0;
            }
            if (code == plat::BN_CLICKED && id == kRestoreId) {
                RestoreDefaults();
                return 0;
            }
            break;
        }
        case plat::WM_VSCROLL:
            if (m_scroll && static_cast<plat::Handle>(m.lparam) == m_scroll->handle()) {
                // The high word is read as a signed 16-bit position; Scroll uses it for the thumb
                // codes alone and clamps the result.
                Scroll(plat::loWord(m.wparam), static_cast<std::int16_t>(plat::hiWord(m.wparam)));
                return 0;
            }
            return 0;  // the spin buttons' steps come as entry changes
        case plat::WM_SIZE: {
            const int h = plat::hiWord(static_cast<plat::WParam>(m.lparam));
            // Same rule as in Create. The scroll bar itself learns the new page size at the next
            // Relayout.
            m_nLinesPerPage = std::max(1, h / (kEditHeight + 2));
            break;
        }
        default: break;
    }
    return plat::Window::handleMessage(m);
}
