#pragma once
// The formula store is one per process and other tests of this binary fill
// it (the run tests load the system conditions and trading systems): a
// fixture that lists the store's formulas starts from an empty store and
// leaves one behind.

#include "quantcore/store/formula_tree.h"

namespace evaldesk::test {

inline void emptyFormulaStore() {
    CFormulaTree* store = CFormulaTree::instance();
    store->clear();
    for (int kind = 0; kind < 4; ++kind)
        for (const auto& g : std::vector(store->get_formula_type(static_cast<enum_formula_type>(kind)).groups))
            store->RemoveGroup(kind, g.name);
}

}  // namespace evaldesk::test
