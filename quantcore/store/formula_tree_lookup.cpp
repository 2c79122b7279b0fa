#include "quantcore/store/formula_tree_lookup.h"

#include <cwctype>
#include <vector>

#include "quantcore/language/formula_lookup.h"
#include "quantcore/store/formula_tree.h"

namespace quantcore {
namespace {

bool sameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// The compiler hands over the name upper-cased; tree names are case-sensitive,
// so an exact hit wins and otherwise the first name equal but for case.
const CFormula* lookupInTree(const std::wstring& name) {
    CFormulaTree* tree = CFormulaTree::instance();
    if (CFormula* f = tree->GetFoumulaByName(name)) return f;
    std::vector<CFormula*> all;
    tree->get_formula(all);
    for (CFormula* f : all)
        if (sameIgnoringCase(f->m_strName, name)) return f;
    return nullptr;
}

}  // namespace

void installFormulaTreeLookup() {
    setFormulaLookup(&lookupInTree);
}

}  // namespace quantcore
