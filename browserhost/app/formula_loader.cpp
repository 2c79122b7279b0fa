/*
 * Opens the formula library on demand and turns the raw output of its dialog function into a
 * FormulaDialogResult. A failed load is tried again at the next show, while a loaded library is
 * not searched again for its entry.
 */
#include "app/formula_loader.h"

#include <vector>

#include "app/host_context.h"

namespace browserhost {

void CTalvorFormula::Load(const std::filesystem::path& programFolder) {
    if (library_.loaded()) return;
    const std::filesystem::path file = programFolder / "libqv3wformula.so";
    if (!library_.load(file)) {
        hostLog("[>>] LoadLibrary " + file.string() + " failed, LastError=0.");
        return;
    }
    show_ = library_.function<ShowFormulaDlgFn>("ShowFormulaDlg");
    hostLog(show_ ? "[>>] 得到函数ShowFormulaDlg的地址" : "[>>] GetProcAddress ShowFormulaDlg failed");
}

FormulaDialogResult CTalvorFormula::show(const std::filesystem::path& programFolder) {
    Load(programFolder);
    FormulaDialogResult result;
    if (!show_) return result;
    std::vector<wchar_t> path(1024, L'\0');
    int isMain = 0;
    int value = 0;
    result.saved = show_(path.data(), static_cast<int>(path.size()), &isMain, &value) != 0;
    // Ends the buffer whatever the library wrote, so the conversion to a string stops within its
    // 1024 characters.
    path.back() = L'\0';
    result.path = path.data();
    result.isMainIndex = isMain != 0;
    result.value = value;
    return result;
}

}  // namespace browserhost
