#pragma once
// CIndexCloudDataMgr: the user's own cloud indicators, listed by the data
// service in four lists (kinds 1 to 4), as formula records of the
// process-wide formula tree named "<indicator>(云)" and marked as cloud
// formulas. A rebuild adds or replaces them, removes those that left the
// lists (from the tree and the favourites) and fires the change signal.
//
// Threads: a rebuild always runs on the formula tree's owner thread; a
// notice from the data API's callback thread is handed there
// (CFormulaTree::run_on_owner). The map keeps the records it added only to
// recognise them: a record is taken out of the tree only while the tree
// still holds that very record under its name, so a record another part
// deleted or replaced is never touched.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "quantcore/store/formula.h"

class CIndexCloudDataMgr {
public:
    CIndexCloudDataMgr() = default;
    CIndexCloudDataMgr(const CIndexCloudDataMgr&) = delete;
    CIndexCloudDataMgr& operator=(const CIndexCloudDataMgr&) = delete;
    virtual ~CIndexCloudDataMgr();
    // The process's one, filled by the store's loading, which runs first when
    // it has not (quantcore/store/store_loading.h).
    static CIndexCloudDataMgr& instance();

    void update_cloud_formula();
    void register_update_notify();
    void UpdateUserIndexNotice(int, int);
    boost::signals2::connection register_cloud_index_callBack(const std::function<void()>& slot);
    void get_cloud_index(enum_cloud_index_type type, std::vector<CFormula*>& out) const;
    // The names of the cloud formulas of the last rebuild.
    std::vector<std::wstring> names() const;

private:
    void rebuild();

    boost::signals2::connection m_notice;
    std::map<std::wstring, const CFormula*> m_formulas;
    boost::signals2::signal<void()> m_changed;
};

// Exported by its plain name, as the library's other C exports are; its
// callers are C++ and take the text by value, which clang would warn of.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" std::wstring get_formula_cloud_saved_file_name();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
