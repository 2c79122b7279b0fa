#pragma once
// Small helpers shared by the language tests: records of each kind, a
// compile call that keeps the position outputs, and a formula store for
// references.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quantcore/language/compile.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/store/formula.h"

namespace quantcore::testing {

struct Compiled {
    std::unique_ptr<CFormula> formula;
    int error = 0, lineStart = 0, stop = 0, line = 0;
    std::vector<tagCODE> code() const {
        return {formula->m_pCode.get(), formula->m_pCode.get() + formula->m_nCodeCount};
    }
};

inline Compiled compile(const std::wstring& source, int kind = 0, const std::wstring& name = L"TEST") {
    Compiled c;
    c.formula.reset(new_formula_of_kind(kind));
    c.formula->m_strSource = source;
    c.formula->set_name(name);
    c.error = complieFormula(c.formula.get(), c.lineStart, c.stop, c.line);
    return c;
}

// A few formulas that references can name; installed for the whole test binary.
class FormulaStore {
public:
    static void install() {
        static FormulaStore store;
        setFormulaLookup(&FormulaStore::lookup);
    }

private:
    FormulaStore() {
        auto add = [&](const std::wstring& name, int kind, int params) {
            std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
            f->set_name(name);
            f->m_wParamCount = static_cast<uint16_t>(params);
            for (int i = 0; i < params; ++i) f->m_strParamName[i] = L"P" + std::to_wstring(i);
            formulas()[name] = std::move(f);
        };
        add(L"MACD", 0, 3);
        add(L"KDJ", 0, 0);
        add(L"TEST", 0, 0);
        add(L"PICK", 1, 0);
    }
    static std::map<std::wstring, std::unique_ptr<CFormula>>& formulas() {
        static std::map<std::wstring, std::unique_ptr<CFormula>> map;
        return map;
    }
    static const CFormula* lookup(const std::wstring& name) {
        auto it = formulas().find(name);
        return it == formulas().end() ? nullptr : it->second.get();
    }
};

}  // namespace quantcore::testing
