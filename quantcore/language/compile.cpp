/*
 * Drives CFncParser for the rest of the engine: compiling a record, translating built-in names and
 * rebuilding source text. Compiling and rebuilding both call new_code on the record before the
 * parser gets it. References to other formulas are resolved through one process-wide callback,
 * which has to be installed first.
 */
#include "quantcore/language/compile.h"

#include <atomic>

#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"

namespace quantcore {
namespace {
std::atomic<FormulaLookup> g_lookup{nullptr};
}

void setFormulaLookup(FormulaLookup lookup) { g_lookup.store(lookup); }

const CFormula* findReferencedFormula(const std::wstring& name) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it in between.
    FormulaLookup lookup = g_lookup.load();
    return lookup ? lookup(name) : nullptr;
}

}  // namespace quantcore

int complieFormula(CFormula* formula, int& lineStart, int& stopPosition, int& errorLine) {
    lineStart = stopPosition = errorLine = 0;
    // A null record reports ERR_SYNTAX, with all three positions already 0.
    if (!formula) return 3;
    formula->new_code();
    CFncParser parser;
    parser.SetSource(formula);
    int error = parser.Compile();
    lineStart = parser.LineStart();
    stopPosition = parser.StopPosition();
    errorLine = parser.ErrorLine();
    return error;
}

std::wstring translateFormula(const std::wstring& source, bool toChinese) {
    return CFncParser::Translate(source, toChinese);
}

// CFormula::generate_source lives with the compiler it runs.
std::string CFormula::generate_source() {
    new_code();
    CFncParser parser;
    parser.SetSource(this);
    parser.Compile();
    std::wstring text;
    parser.GenerateSource(text);
    return quantcore::wstring2string(text);
}
