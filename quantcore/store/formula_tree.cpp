/*
 * Holds the formulas in memory, keyed by name and owned by the tree, beside four fixed kinds with
 * their group lists. Formula and group readers take m_lock shared and changers take it
 * exclusively, but the lock ends with each call, so a record pointer handed out stays valid only
 * until that record is replaced, removed or cleared. Groups and records are linked only by group
 * name, and neither side updates the other. Error display and thread dispatch go through callbacks
 * that can be set.
 */
#include "quantcore/store/formula_tree.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "quantcore/store/store_loading.h"
#include "text/text.h"

const wchar_t* formula_type_name(int kind) {
    static const wchar_t* const kNames[] = {L"技术指标", L"条件选股", L"交易系统", L"五彩K线"};
    return kind >= 0 && kind < 4 ? kNames[kind] : L"";
}

namespace {
std::mutex g_presenterLock;
CFormulaTree::ErrorPresenter& presenter() {
    static CFormulaTree::ErrorPresenter p;
    return p;
}
}  // namespace

CFormulaTree::CFormulaTree() {
    // Group calls look the kind up among these entries and ignore one that is not 0 to 3.
    for (int kind = 0; kind < 4; ++kind) m_types[kind] = st_formula_type{kind, formula_type_name(kind), {}};
}

CFormulaTree::~CFormulaTree() = default;

CFormulaTree* CFormulaTree::instance() {
    quantcore::ensureStoreLoaded();
    static CFormulaTree tree;
    return &tree;
}

// ---- records ----

void CFormulaTree::AddFormula(CFormula* formula) {
    if (!formula) return;
    std::unique_lock lock(m_lock);
    // Only 0 asks for a new id; the -1 of library formulas stays.
    if (formula->m_nID == 0) formula->m_nID = ++m_nIdCounter;
    // Creates an empty slot for a new name; under a known name the reset below destroys the old
    // record.
    auto& slot = m_formulas[formula->m_strName];
    // Storing the very object that is held already keeps it alive.
    if (slot.get() == formula) return;
    slot.reset(formula);
}

int CFormulaTree::RemoveFormula(CFormula* formula) {
    if (!formula) return 0;
    std::unique_lock lock(m_lock);
    // Searched by address first, because m_strName may no longer match the key the record is
    // stored under, as after rename_formula.
    for (auto it = m_formulas.begin(); it != m_formulas.end(); ++it) {
        if (it->second.get() == formula) {
            // Released before the erase, which would otherwise delete the object the caller still
            // holds.
            it->second.release();
            m_formulas.erase(it);
            return 1;
        }
    }
    auto it = m_formulas.find(formula->m_strName);
    if (it == m_formulas.end()) return 0;
    // The record held under the name is handed out too; the caller owns it.
    it->second.release();
    m_formulas.erase(it);
    return 1;
}

bool CFormulaTree::remove_formula(const std::wstring& name) {
    std::unique_lock lock(m_lock);
    // Unlike RemoveFormula, this destroys the record.
    return m_formulas.erase(name) > 0;
}

void CFormulaTree::rename_formula(const std::wstring& oldName, const std::wstring& newName) {
    // This call takes m_lock itself, so it has to run before the exclusive lock; the name could be
    // added in between, hence the second test below.
    if (is_exist_formula(newName)) return;
    std::unique_lock lock(m_lock);
    auto it = m_formulas.find(oldName);
    if (it == m_formulas.end() || m_formulas.count(newName)) return;
    std::unique_ptr<CFormula> record = std::move(it->second);
    m_formulas.erase(it);
    // Only the key changes; m_strName of the record keeps its value.
    m_formulas[newName] = std::move(record);
}

int CFormulaTree::IsExist(const CFormula* formula) const {
    if (!formula) return 0;
    std::shared_lock lock(m_lock);
    return m_formulas.count(formula->m_strName) ? 1 : 0;
}

bool CFormulaTree::is_exist_formula(const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    return m_formulas.count(name) > 0;
}

CFormula* CFormulaTree::GetFoumulaByName(const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    auto it = m_formulas.find(name);
    return it == m_formulas.end() ? nullptr : it->second.get();
}

CFormula* CFormulaTree::GetFoumulaByID(int id) const {
    std::shared_lock lock(m_lock);
    // Library formulas share the id -1, so asking for it gives whichever comes first.
    for (const auto& [name, f] : m_formulas)
        if (f->m_nID == id) return f.get();
    return nullptr;
}

void CFormulaTree::get_formula(std::vector<CFormula*>& out) const {
    std::shared_lock lock(m_lock);
    // Appends; entries already in out stay.
    for (const auto& [name, f] : m_formulas) out.push_back(f.get());
}

void CFormulaTree::get_formula(enum_formula_type kind, std::vector<CFormula*>& out, bool cloud) const {
    std::shared_lock lock(m_lock);
    for (const auto& [name, f] : m_formulas)
        if (f->m_nType == kind && f->m_bCloud == cloud) out.push_back(f.get());
}

void CFormulaTree::get_formula(enum_formula_type kind, const std::wstring& group, std::vector<CFormula*>& out,
                               bool cloud) const {
    std::shared_lock lock(m_lock);
    for (const auto& [name, f] : m_formulas)
        if (f->m_nType == kind && f->m_bCloud == cloud && f->m_strGroup == group) out.push_back(f.get());
}

void CFormulaTree::clear() {
    std::unique_lock lock(m_lock);
    // Destroys the records; kinds, groups and the id counter stay.
    m_formulas.clear();
}

// ---- kinds and groups ----

const st_formula_type& CFormulaTree::get_formula_type(enum_formula_type kind) const {
    // Gives the returned reference something lasting to refer to when the kind is unknown.
    static const st_formula_type kEmpty;
    std::shared_lock lock(m_lock);
    auto it = m_types.find(kind);
    return it == m_types.end() ? kEmpty : it->second;
}

bool CFormulaTree::is_exist_group(int kind, const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    auto it = m_types.find(kind);
    if (it == m_types.end()) return false;
    const auto& groups = it->second.groups;
    return std::any_of(groups.begin(), groups.end(),
                       [&](const st_formula_group& g) { return g.name == name; });
}

void CFormulaTree::AddGroupName(const std::wstring& name, int kind) {
    std::unique_lock lock(m_lock);
    auto it = m_types.find(kind);
    // Duplicates are not tested for; a caller that wants unique names asks is_exist_group first.
    if (it != m_types.end()) it->second.groups.push_back({kind, name});
}

void CFormulaTree::RenameGroup(const std::wstring& oldName, const std::wstring& newName, int kind) {
    std::unique_lock lock(m_lock);
    auto it = m_types.find(kind);
    if (it == m_types.end()) return;
    // Records keep the old m_strGroup, so get_formula with the new group name misses them until
    // they are changed too.
    for (auto& g : it->second.groups)
        if (g.name == oldName) g.name = newName;
}

int CFormulaTree::RemoveGroup(int kind, const std::wstring& name) {
    std::unique_lock lock(m_lock);
    auto it = m_types.find(kind);
    if (it == m_types.end()) return 0;
    auto& groups = it->second.groups;
    auto g =
        std::find_if(groups.begin(), groups.end(), [&](const st_formula_group& x) { return x.name == name; });
    if (g == groups.end()) return 0;
    groups.erase(g);
    return 1;
}

// ---- paths, errors, owner thread ----

void CFormulaTree::SetFmlFileName(const std::wstring& sysPath, const std::wstring& sysOrgPath,
                                  const std::wstring& userPath) {
    m_strSysFile = sysPath;
    m_strSysOrgFile = sysOrgPath;
    m_strUserFile = userPath;
}

void CFormulaTree::ShowError(const std::wstring& text) {
    m_strLastError = text;
    ErrorPresenter p;
    {
        std::lock_guard lock(g_presenterLock);
        // Copied under the lock but called outside it, so a presenter may itself report an error
        // or replace the presenter without a deadlock.
        p = presenter();
    }
    if (p) p(text);
}

void CFormulaTree::set_error_presenter(ErrorPresenter p) {
    std::lock_guard lock(g_presenterLock);
    presenter() = std::move(p);
}

void CFormulaTree::set_owner_dispatcher(Dispatcher dispatcher, std::thread::id owner) {
    m_dispatcher = std::move(dispatcher);
    m_owner = owner;
}

void CFormulaTree::run_on_owner(std::function<void()> fn) {
    if (!fn) return;
    // Without a dispatcher, or on the owner thread, fn has finished on return; otherwise the
    // dispatcher decides when it runs.
    if (!m_dispatcher || std::this_thread::get_id() == m_owner) {
        fn();
        return;
    }
    m_dispatcher(std::move(fn));
}

// ---- free functions ----

int CheckFmlRight(const CFormula* formula) {
    // 0 marks stored code without its source; a null formula gives 1.
    if (formula && formula->m_nCodeSize > 0 && formula->m_strSource.empty()) return 0;
    return 1;
}

int EditFormula(CFormula*, int, int, int) {
    return 0;
}

std::wstring FormatModifyTime(int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return L"";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y/%m/%d", &tm) == 0) return L"";
    return plat::text::fromUtf8(buf) + L"修改或导入";
}

std::string formula_file_path(const std::wstring& path) {
    std::string out = plat::text::toUtf8(path);
    // Replacing single bytes works in UTF-8, where no byte of a multi-byte character equals a
    // backslash, unlike in GBK.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}
