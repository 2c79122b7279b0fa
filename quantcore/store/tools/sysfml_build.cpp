// sysfml_build OUTPUT SOURCE...: compiles the system formula library's
// sources and writes the system formula file. Any parse or compile error is
// printed and fails the build.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/formula_tree_lookup.h"
#include "text/text.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sysfml_build OUTPUT SOURCE...\n");
        return 2;
    }
    quantcore::installFormulaTreeLookup();
    CFormulaTree* tree = CFormulaTree::instance();
    std::vector<std::string> errors;
    int total = 0;
    // A bad source does not stop the loop: its errors join the list and the next source is still
    // tried, so one run reports the problems of all of them.
    for (int i = 2; i < argc; ++i) {
        std::vector<uint8_t> bytes;
        if (!quantcore::readWholeFile(argv[i], bytes)) {
            errors.push_back(std::string(argv[i]) + ": cannot read");
            continue;
        }
        // Parser and builder get the bare file name, so a/b/x.txt is passed on as x.txt; only the
        // cannot-read message carries the path as given.
        std::string name = std::filesystem::path(argv[i]).filename().string();
        auto formulas =
            quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), name, errors);
        total += quantcore::build_formula_library(std::move(formulas), *tree, name, errors);
    }
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    // Leaving before the directory is made and Save is called keeps an earlier output file as it
    // was.
    if (!errors.empty()) return 1;
    std::filesystem::path out(argv[1]);
    std::error_code ec;
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    int written = tree->Save(plat::text::fromUtf8(argv[1]), 1);
    // Save must report as many formulas as the builds added up to: with 120 built and 119 written
    // the exit code is 1, though Save has already run.
    if (written != total) {
        std::fprintf(stderr, "%s: wrote %d of %d formulas\n", argv[1], written, total);
        return 1;
    }
    std::printf("%s: %d formulas\n", argv[1], written);
    return 0;
}
