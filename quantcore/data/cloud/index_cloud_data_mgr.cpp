/*
 * Turns the files of four user indicator lists into cloud formulas of the process-wide tree. A
 * notice or a direct call reaches update_cloud_formula, which hands rebuild to the tree's owner
 * thread. Rebuild loads each listed file into a temporary tree, moves its records over, then
 * sweeps out names that no list produced this time and fires the change signal. The name-to-record
 * map carries the result of one rebuild to the next, while lookups by type ask the tree itself.
 */
#include "quantcore/data/cloud/index_cloud_data_mgr.h"

#include <set>

#include "quantcore/data/data_api.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/store_loading.h"

CIndexCloudDataMgr::~CIndexCloudDataMgr() { m_notice.disconnect(); }

CIndexCloudDataMgr& CIndexCloudDataMgr::instance() {
    quantcore::ensureStoreLoaded();
    static CIndexCloudDataMgr mgr;
    return mgr;
}

void CIndexCloudDataMgr::update_cloud_formula() {
    CFormulaTree::instance()->run_on_owner([this] { rebuild(); });
}

void CIndexCloudDataMgr::rebuild() {
    CFormulaTree* tree = CFormulaTree::instance();
    // Collects the names produced by this pass; the sweep after the loops drops a remembered name
    // that is not in it.
    std::set<std::wstring> seen;
    const auto& api = quantcore::data::dataApi();
    for (int kind = 1; kind <= 4; ++kind) {
        auto list = api.getUserIndexFile(kind);
        // A kind without a list adds no names, so formulas it supplied earlier fall to the sweep.
        if (!list) continue;
        for (const stUserIndexFileItem& index : list->items) {
            CFormulaTree temp;
            temp.Load(index.filepath);
            std::vector<CFormula*> records;
            temp.get_formula(records);
            for (CFormula* f : records) {
                temp.RemoveFormula(f);  // the process-wide tree owns it from here
                f->m_strName = index.indexname + L"(云)";
                f->m_nID = index.indexid;
                f->GetPY();
                f->m_nIndexClass = index.indexclass;
                f->m_nCloudIndexType = static_cast<enum_cloud_index_type>(kind);
                f->set_cloud(true);
                f->m_bSystem = 1;
                f->m_strDescription.clear();
                const std::wstring name = f->m_strName;
                tree->AddFormula(f);
                seen.insert(name);
                m_formulas[name] = f;
            }
        }
    }
    for (auto it = m_formulas.begin(); it != m_formulas.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        // The remembered pointer may be stale, so it is only compared, never followed; is_cloud is
        // asked of the record the tree returned.
        CFormula* held = tree->GetFoumulaByName(it->first);
        if (held && held == it->second && held->is_cloud()) {
            CFavoriteFormulaMgr::instance().unfavorite(it->first);
            // Removal hands the record back without destroying it, hence the delete that follows.
            tree->RemoveFormula(held);
            delete held;
        }
        it = m_formulas.erase(it);
    }
    m_changed();
}

void CIndexCloudDataMgr::register_update_notify() {
    const auto& api = quantcore::data::dataApi();
    if (!api.updateUserIndexNoticeRegister) return;
    m_notice = api.updateUserIndexNoticeRegister([this](int a, int b) { UpdateUserIndexNotice(a, b); });
}

void CIndexCloudDataMgr::UpdateUserIndexNotice(int, int) { update_cloud_formula(); }

boost::signals2::connection CIndexCloudDataMgr::register_cloud_index_callBack(const std::function<void()>& slot) {
    return m_changed.connect(slot);
}

// Appends to out without clearing it.
void CIndexCloudDataMgr::get_cloud_index(enum_cloud_index_type type, std::vector<CFormula*>& out) const {
    std::vector<CFormula*> all;
    CFormulaTree::instance()->get_formula(all);
    for (CFormula* f : all)
        if (f->cloud_index_type() == type) out.push_back(f);
}

std::vector<std::wstring> CIndexCloudDataMgr::names() const {
    std::vector<std::wstring> out;
    for (const auto& [name, f] : m_formulas) out.push_back(name);
    return out;
}

extern "C" std::wstring get_formula_cloud_saved_file_name() {
    return CFormulaTree::instance()->get_cloud_saved_file_name();
}
