// The parameter overrides file: loaded against a store that knows two
// formulas, then saved and loaded again, which must give the same records.
#include <filesystem>
#include <fstream>
#include <string>

#include "evaldesk/fml_params.h"
#include "fuzz_support.h"
#include "quantcore/store/formula_tree.h"

namespace {

// The tree gets the raw pointer and nothing here deletes it, so both formulas serve every later
// input.
void addFormula(const wchar_t* name, int params) {
    auto* f = new CIndicator;
    f->set_name(name);
    f->m_wParamCount = static_cast<uint16_t>(params);
    CFormulaTree::instance()->AddFormula(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    addFormula(L"MA", 2);
    addFormula(L"KDJ", 3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path home = fuzz::processHome();
    std::filesystem::create_directories(home / "Data");
    {
        // The inner block closes the stream, which flushes the bytes before Load opens the file.
        std::ofstream out(home / "Data" / "Params.dfp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CFmlParams* params = CFmlParams::instance();
    // The store is one shared instance, so records left by an earlier input would otherwise count
    // in this one.
    params->DeleteAllItems();
    if (params->Load(home.wstring()) == 1) {
        const int count = params->GetItemCount();
        if (params->Save() != 1) __builtin_trap();
        // Emptied again so that the second count comes from the saved file and not from records
        // still in memory.
        params->DeleteAllItems();
        if (params->Load(home.wstring()) != 1 || params->GetItemCount() != count) __builtin_trap();
    }
    params->DeleteAllItems();
    return 0;
}
