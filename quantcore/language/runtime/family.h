#pragma once
// Small helpers for the family files: which member of a family an id is,
// and the argument shapes after routing.
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "quantcore/language/runtime/builtins.h"

namespace quantcore::runtime {

// Maps the ids of the named functions to family members; built once.
template <class E>
class Members {
public:
    Members(std::initializer_list<std::pair<const wchar_t*, E>> names) {
        for (const auto& [name, member] : names) {
            int id = builtinId(name);
            if (id >= 0) m_ids[id] = member;
        }
    }
    E operator()(int id) const {
        auto it = m_ids.find(id);
        return it == m_ids.end() ? E{} : it->second;
    }

private:
    std::unordered_map<int, E> m_ids;
};

// The entry as a series (a number entry is turned into one in place).
inline CDataArray* asSeries(CFncRunner& r, tagSTACKITEM& e) {
    if (isNumber(e)) r.NumberToSeries(e);
    return isSeries(e) ? e.pData : nullptr;
}

// Later first valid index of two series (-1 when either has none).
inline int laterBegin(const CDataArray* a, const CDataArray* b) {
    if (!hasValues(a) || !hasValues(b)) return -1;
    return a->m_nBegin > b->m_nBegin ? a->m_nBegin : b->m_nBegin;
}

}  // namespace quantcore::runtime
