#pragma once
// Loads libqv3wformula.so from the program's folder on first use and gives
// its formula dialog.
//
// The library's entry (C): int ShowFormulaDlg(wchar_t* path, int pathChars,
// int* isMainIndex, int* value); 1 when a file was saved, its path (ended
// by a zero, at most pathChars characters with it), whether it is a main
// chart indicator and a number for the page.
//
// Threads: the UI thread.

#include <filesystem>
#include <string>

#include "system/system.h"

namespace browserhost {

using ShowFormulaDlgFn = int (*)(wchar_t* path, int pathChars, int* isMainIndex, int* value);

struct FormulaDialogResult {
    bool saved = false;
    std::wstring path;
    bool isMainIndex = false;
    int value = 0;
};

class CTalvorFormula {
public:
    void Load(const std::filesystem::path& programFolder);
    ShowFormulaDlgFn entry() const { return show_; }
    // Shows the dialog (loading the library on first use); not saved when
    // the library or its entry is missing.
    FormulaDialogResult show(const std::filesystem::path& programFolder);

private:
    plat::sys::Library library_;
    ShowFormulaDlgFn show_ = nullptr;
};

}  // namespace browserhost
