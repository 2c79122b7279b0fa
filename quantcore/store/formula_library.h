#pragma once
// The system formula library's sources: a small text format (see
// resources/formulas/README.md) that names each formula with its kind,
// group, description, parameters, display settings, usage notes and source.
// build_formula_library compiles every formula with the engine's compiler
// and fills a tree, which the build then saves as the system formula file.

#include <memory>
#include <string>
#include <vector>

#include "quantcore/store/formula.h"

class CFormulaTree;

namespace quantcore {

struct LibraryFormula {
    std::unique_ptr<CFormula> formula;
    int line = 0;  // first line of its block, for messages
};

// Parses one source file's text (UTF-8). Errors (unknown keys, bad numbers,
// a block without end) are appended to errors as "file:line: text".
std::vector<LibraryFormula> parse_formula_library(const std::string& text, const std::string& fileName,
                                                  std::vector<std::string>& errors);

// Compiles each formula, marks it a system formula and adds it with its group
// to tree (groups in order of first use). Compile errors and duplicate names
// are appended to errors; the formula is then left out. Returns the number added.
int build_formula_library(std::vector<LibraryFormula> formulas, CFormulaTree& tree,
                          const std::string& fileName, std::vector<std::string>& errors);

// Fixed modification time of the shipped formulas (2026-01-01 00:00 local),
// so that the built file is the same on every build.
inline constexpr int64_t kLibraryTime = 1767196800;

}  // namespace quantcore
