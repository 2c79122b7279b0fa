// A stand-in for libqv3wformula.so: its formula dialog "saves" one file at
// once and counts how often it was shown.

#include <cwchar>

namespace {
int shown = 0;
}

extern "C" __attribute__((visibility("default"))) int ShowFormulaDlg(wchar_t* path, int pathChars, int* isMainIndex,
                                                                     int* value) {
    ++shown;
    std::wcsncpy(path, L"/home/trader/公式/云\"指标\".fal", static_cast<std::size_t>(pathChars));
    *isMainIndex = 1;
    *value = 5;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int formulaStubShown() { return shown; }
