#pragma once
// How the compiler finds the formulas that a source references by name. The
// formula tree installs its lookup at start-up; without one, every
// reference to another formula fails to compile.

#include <string>

class CFormula;

namespace quantcore {

// Returns the record held under the upper-cased name, or null. Called on the
// compiling thread; the lookup takes whatever lock its store needs.
using FormulaLookup = const CFormula* (*)(const std::wstring& name);

void setFormulaLookup(FormulaLookup lookup);
const CFormula* findReferencedFormula(const std::wstring& name);

}  // namespace quantcore
