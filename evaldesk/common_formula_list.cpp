/*
 * Keeps an editable copy of the favourites beside the manager's own list. Adding and moving change
 * m_working and write it through with store; remove goes the other way, changing the manager first
 * and reading the result back. m_start is not altered after construction, which lets cancel undo
 * all edits at once.
 */
#include "evaldesk/common_formula_list.h"

#include <algorithm>
#include <utility>

#include "evaldesk/callback_mgr.h"
#include "quantcore/store/favorite_formula.h"

namespace evaldesk {
namespace {
std::vector<std::wstring> asVector(const std::list<std::wstring>& names) { return {names.begin(), names.end()}; }
}  // namespace

// m_working copies m_start, so m_start has to stay declared before it: members are built in
// declaration order.
CommonFormulaList::CommonFormulaList(CFavoriteFormulaMgr& favorites)
    : m_favorites(favorites), m_start(asVector(favorites.get_favorite_list())), m_working(m_start) {}

void CommonFormulaList::store() { m_favorites.replace_favorite_list({m_working.begin(), m_working.end()}); }

std::wstring CommonFormulaList::add(const std::wstring& formulaName, int selected) {
    if (formulaName.empty()) return L"请指标树中选择要设为常用的指标！";
    if (!canAdd() || m_favorites.is_favorite(formulaName)) return L"";
    // Inserts in front of the selected row: with row 2 selected the new name becomes row 2 and the
    // old one row 3.
    if (selected >= 0 && selected < static_cast<int>(m_working.size()))
        m_working.insert(m_working.begin() + selected, formulaName);
    else
        m_working.push_back(formulaName);
    store();
    return L"";
}

std::wstring CommonFormulaList::remove(const std::vector<int>& selected) {
    if (selected.empty()) return L"请选择要删除的指标！";
    std::vector<std::wstring> names;
    for (int i : selected)
        if (i >= 0 && i < static_cast<int>(m_working.size())) names.push_back(m_working[i]);
    for (const auto& name : names) m_favorites.unfavorite(name);
    m_working = asVector(m_favorites.get_favorite_list());
    return L"";
}

std::wstring CommonFormulaList::moveUp(int& selected) {
    if (selected < 0) return L"请选择要移动的指标！";
    if (!canMoveUp(selected)) return L"";
    std::swap(m_working[selected], m_working[selected - 1]);
    --selected;
    store();
    return L"";
}

std::wstring CommonFormulaList::moveDown(int& selected) {
    if (selected < 0) return L"请选择要移动的指标！";
    if (!canMoveDown(selected)) return L"";
    std::swap(m_working[selected], m_working[selected + 1]);
    ++selected;
    store();
    return L"";
}

void CommonFormulaList::ok() {
    // The kind has to be gathered before send, which raises nothing when none is pending; with no
    // other kind waiting the raised value is 0x800 | 1 = 0x801.
    CCallBackMgr::instance()->insert_CallBack(eCallBack_Favorites, L"", L"");
    CCallBackMgr::instance()->send(L"", L"");
}

void CommonFormulaList::cancel() {
    m_working = m_start;
    store();
}

}  // namespace evaldesk
