/*
 * Builds the bytes of a formula archive with one record per given name, by filling a local formula
 * tree, exporting it to disk and reading the file back.
 */
#pragma once
// A formula file of one (or more) indicator records, as the services
// publish them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"

namespace cloud_test {

inline std::string formulaArchive(const std::filesystem::path& folder, const std::vector<std::wstring>& names,
                                  const std::wstring& source = L"MA5: MA(CLOSE, 5);") {
    CFormulaTree tree;
    for (const std::wstring& name : names) {
        CFormula* f = new_formula_of_kind(0);
        f->set_name(name);
        f->m_strSource = source;
        f->m_strDescription = L"from the service";
        tree.AddFormula(f);
    }
    // Every call uses this same scratch name in the folder, so callers keep the returned bytes and
    // not the file.
    const auto path = folder / "archive.fal";
    tree.Export(path.wstring());
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace cloud_test
