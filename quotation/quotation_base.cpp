/*
 * Gives the quote lists what they share: building a virtual grid from a title group, colours and
 * font, the context menu and the tip for custom groups. CreateGird takes its columns from the
 * group chosen by UseTitleGroup, so that call comes first; AddGridCtrl then hands the grid to this
 * class, which destroys it at the end. Colours, font and column widths are kept once for the whole
 * process and are not read again after their first use.
 */
#include "quotation_base.h"

#include <cwctype>

#include "data_api.h"
#include "quotation_ids.h"
#include "qvserialize.h"
#include "text/text.h"
#include "theme.h"
#include "ui/input.h"
#include "ui/message.h"
#include "window_tip.h"

using namespace qvquote;

namespace {

// The constructor fills entries 1 to 4; the others stay 0.
std::array<COLORREF, 64> g_colors{};
bool g_colorsFilled = false;
int g_colorLookups = 0;
// Keyed by the title's length in characters, so titles of equal length are measured once. This
// holds as long as the grids use the same font, as CreateGird sees to.
std::map<int, plat::Size> g_widths;
int g_measures = 0;

// The one-pixel image is there only to have a canvas to measure on; nothing is drawn.
plat::Size measure(const LOGFONTW& font, const std::wstring& text) {
    static plat::Image pixel(1, 1);
    plat::Canvas c(pixel);
    c.setFont(qvtheme::toFont(font));
    return c.textExtent(text);
}

}  // namespace

// Reads a decimal id; 0 doubles as "no commodity" for empty text, for any character that is not a
// digit and for values beyond 32 bits.
std::uint32_t CommodityFromText(const std::wstring& text) {
    if (text.empty()) return 0;
    std::uint64_t v = 0;
    for (wchar_t ch : text) {
        if (ch < L'0' || ch > L'9') return 0;
        v = v * 10 + static_cast<std::uint64_t>(ch - L'0');
        // Tested after each digit, so v is at most 4294967295 before the next multiplication and
        // cannot overflow 64 bits. "4294967296" gives 0.
        if (v > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::uint32_t>(v);
}

CQuotationBase::CQuotationBase()
    : m_pProperties(std::make_unique<CQuotation_SerializeData>()),
      m_crBk(IGetColor(L"BeiJingYanSe")),
      m_crBorder(IGetColor(L"BianKuangYanSe")) {
    m_pProperties->Passive = false;
    m_pProperties->ModifyShare = true;
    m_pProperties->DrawBorder = false;
    m_pProperties->Emit = false;
    m_pProperties->GroupID = -1;
    // The first list looks the colours up for all later ones.
    if (!g_colorsFilled) {
        g_colorsFilled = true;
        ++g_colorLookups;
        for (int i = 1; i <= 4; ++i) g_colors[static_cast<std::size_t>(i)] = IGetColor(L"Q-ColorID" + std::to_wstring(i));
    }
}

CQuotationBase::~CQuotationBase() {
    for (auto& grid : m_vecGrids)
        if (grid) grid->destroy();
    m_vecGrids.clear();
    if (m_pTipWnd) m_pTipWnd->DestroyTip();
}

// An index outside the table gives 0, as does an entry that was not filled.
COLORREF CQuotationBase::TableColor(int index) {
    return index >= 0 && index < 64 ? g_colors[static_cast<std::size_t>(index)] : 0;
}

// Static, so the address CreateGird passes to the default cell stays valid.
const LOGFONTW& CQuotationBase::TextFont() {
    static const LOGFONTW font = IGetFont(L"Q-WenBenZiTi");
    return font;
}

int CQuotationBase::ColorTableLookups() { return g_colorLookups; }
int CQuotationBase::ColumnMeasures() { return g_measures; }

// Returned by reference: assigning to it replaces the key test for every caller.
std::function<bool(int)>& CQuotationBase::KeyState() {
    static std::function<bool(int)> state = [](int vk) { return plat::isKeyDown(vk); };
    return state;
}

// Archive type 0 loads. The border flag lives in the content as well, so it is copied into the
// properties before saving and back out after loading.
void CQuotationBase::Serialize(QvSerialize& archive) {
    const bool loading = archive.ArchiveType() == 0;
    if (!loading) m_pProperties->DrawBorder = get_border();
    m_pProperties->Serialize(archive);
    if (loading) set_border(m_pProperties->DrawBorder);
}

// Without a title manager the group in use stays.
void CQuotationBase::UseTitleGroup(int id) {
    if (CTitleGroupMgr* mgr = CTitleGroupMgr::Instance()) m_pTitleGroup = mgr->GetGroup(id);
}

CGridCtrlEx* CQuotationBase::GetGridCtrl(int index) const {
    return index >= 0 && index < GetGridCount() ? m_vecGrids[static_cast<std::size_t>(index)].get() : nullptr;
}

void CQuotationBase::AddGridCtrl(std::unique_ptr<CGridCtrlEx> grid) {
    if (grid) m_vecGrids.push_back(std::move(grid));
}

// Returns null when the grid's window cannot be made. Without a parent the grid is set up but gets
// no window.
std::unique_ptr<CGridCtrlEx> CQuotationBase::CreateGird(plat::Window* parent, int rows) {
    auto grid = std::make_unique<CGridCtrlEx>();
    grid->SetListMode(true);
    grid->SetSingleRowSelection(true);
    grid->SetVirtualMode(true);
    grid->SetFrameFocusCell(false);
    grid->SetGridLines(GVL_NONE);
    grid->SetGridBkColor(m_crBk);
    CGridDefaultCell* def = grid->GetDefaultCell(false, false);
    def->SetBackClr(m_crBk);
    def->SetFont(&TextFont());
    const int rowHeight = measure(TextFont(), L"A").cy;
    // All four kinds of default cell, fixed or not by row and column, get the height of one text
    // line, so header and data rows are equally high.
    for (bool fr : {false, true})
        for (bool fc : {false, true}) grid->GetDefaultCell(fr, fc)->SetHeight(rowHeight);
    const std::size_t columns = m_pTitleGroup ? m_pTitleGroup->GetCount() : 0;
    grid->SetColumnCount(static_cast<int>(columns));
    grid->SetRowCount(rows);
    if (parent && !grid->Create(plat::Rect{}, parent, 0)) return nullptr;
    grid->SetFixedRowCount(std::min(1, rows));
    // Up to three columns stay in place when scrolling sideways; a shorter title group has all of
    // its columns fixed.
    grid->SetFixedColumnCount(std::min<int>(3, static_cast<int>(columns)));
    grid->LayoutScrollBars();
    // Widths come last because GetDefaultColumnSize answers 0 for a grid without a window or with
    // fewer columns than titles.
    for (std::size_t c = 0; c < columns; ++c) {
        const plat::Size size = GetDefaultColumnSize(grid.get(), static_cast<unsigned>(c));
        if (size.cx >= 0) grid->SetColumnWidth(static_cast<int>(c), size.cx);
    }
    return grid;
}

plat::Size CQuotationBase::GetDefaultColumnSize(CGridCtrlEx* grid, unsigned column) {
    if (!grid || !grid->exists() || !m_pTitleGroup || static_cast<std::size_t>(grid->GetColumnCount()) < m_pTitleGroup->GetCount() ||
        column >= m_pTitleGroup->GetCount())
        return {0, 0};
    const auto& title = m_pTitleGroup->GetTitles()[column];
    // A length of 8 gives the width of eight letters "A"; a missing title or a length of 0 or less
    // gives width 0.
    const int n = title ? title->attribute : 0;
    if (auto it = g_widths.find(n); it != g_widths.end()) return it->second;
    const LOGFONTW* font = grid->GetDefaultCell(false, false)->GetFont();
    ++g_measures;
    const plat::Size size = n > 0 ? measure(font ? *font : TextFont(), std::wstring(static_cast<std::size_t>(n), L'A'))
                                  : plat::Size{0, 0};
    g_widths[n] = size;
    return size;
}

// Passes a mouse message from the grid to another window, converting the point from the grid's
// coordinates through the screen to the target's. It is posted, so the target handles it after the
// present handler has returned.
void CQuotationBase::TransferMessage(std::uint32_t message, plat::Window* target, CGridCtrlEx* grid, unsigned flags,
                                     plat::Point point) {
    if (!target || !target->exists() || !grid || !grid->exists()) return;
    const plat::Point p = target->screenToClient(grid->clientToScreen(point));
    plat::post(target->handle(), message, static_cast<plat::WParam>(flags), plat::pointToLParam(p));
}

void CQuotationBase::PostToParent(std::uint32_t message, plat::WParam wparam, plat::LParam lparam) const {
    if (parentWnd && parentWnd->exists()) plat::post(parentWnd->handle(), message, wparam, lparam);
}

// Builds the menu anew for each commodity, as group membership and the commodity's type decide
// which items are enabled.
void CQuotationBase::create_popMenu(std::uint32_t commodity) {
    m_pPopMenu.reset();
    const DataApi& api = dataApi();
    plat::Menu add, del;
    const auto groups = api.fetchSubBlock ? api.fetchSubBlock(L"00") : nullptr;
    for (const stBlock& g : groups ? *groups : std::vector<stBlock>{}) {
        // A group's command is its offset from kSelfBlockFirst: the group at offset 2 gets
        // ID_ADD_SELFBLOCK_FIRST + 2. Groups outside the command range are left out. The lower
        // bound is tested first, since the unsigned subtraction would wrap.
        if (g.id < kSelfBlockFirst || g.id - kSelfBlockFirst >= static_cast<std::uint32_t>(kSelfBlockCommandCount)) continue;
        const auto members = api.fetchBlockCommodity ? api.fetchBlockCommodity({g.id}) : nullptr;
        bool member = false;
        for (std::uint32_t m : members ? *members : std::vector<std::uint32_t>{}) member = member || m == commodity;
        const std::wstring name = plat::text::readField(g.name);
        const int offset = static_cast<int>(g.id - kSelfBlockFirst);
        // Adding is greyed for a group that holds the commodity, deleting for one that does not. A
        // member list that cannot be fetched counts as empty.
        add.appendItem(ID_ADD_SELFBLOCK_FIRST + offset, name, member ? plat::MF_GRAYED : plat::MF_STRING);
        del.appendItem(ID_DEL_SELFBLOCK_FIRST + offset, name, member ? plat::MF_STRING : plat::MF_GRAYED);
    }
    auto menu = std::make_unique<plat::Menu>();
    menu->appendItem(ID_OPEN_STOCK, L"打开\tF5");
    menu->appendItem(ID_COMPANY_INFO, L"公司资料\tF10");
    menu->appendSubmenu(L"加入自选股", std::move(add));
    menu->appendSubmenu(L"删除自选股", std::move(del));
    const auto record = api.fetchCommodityData ? api.fetchCommodityData(commodity) : nullptr;
    if (record) {
        // These record types get no company information; without a record the item stays enabled.
        switch (record->type) {
            case 3: case 4: case 5: case 11: case 14: case 22: menu->enableItem(ID_COMPANY_INFO, false); break;
            default: break;
        }
    }
    m_pPopMenu = std::move(menu);
}

// Made once and kept; until then show_SelfBlock_Tip does nothing.
void CQuotationBase::create_TipWnd() {
    if (m_pTipWnd) return;
    m_pTipWnd = std::make_unique<QvWindowTip>();
    m_pTipWnd->CreateTipWnd(parentWnd, true);
    m_pTipWnd->SetDelay(2000);
}

void CQuotationBase::show_SelfBlock_Tip(std::uint32_t commodity, std::uint32_t group) {
    if (!m_pTipWnd) return;
    const DataApi& api = dataApi();
    const auto record = api.fetchCommodityData ? api.fetchCommodityData(commodity) : nullptr;
    const auto block = api.fetchBlockData ? api.fetchBlockData(group) : nullptr;
    const std::wstring name = record ? plat::text::readField(record->name) : std::wstring();
    const std::wstring groupName = block ? plat::text::readField(block->name) : std::wstring();
    m_pTipWnd->ClearTip();
    m_pTipWnd->AddTip(L"已添加   " + name + L"   至   [ " + groupName + L" ]   分组", 0);
    // The size is read after the text is set, as it depends on it. A tip 120 wide over a pane from
    // 100 to 500 starts at 300 - 60 = 240, then moves to screen coordinates.
    const plat::Size size = m_pTipWnd->get_TipSize();
    plat::Point centre{(rect.left + rect.right) / 2 - size.cx / 2, (rect.top + rect.bottom) / 2 - size.cy / 2};
    if (parentWnd && parentWnd->exists()) centre = parentWnd->clientToScreen(centre);
    m_pTipWnd->ShowTip(centre);
}
