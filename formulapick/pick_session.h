#pragma once
// One run of the picker for a host outside the terminal: the formula store
// is loaded from the installation's formula files when the host process
// has not loaded it, then the dialog runs modally on the caller's thread.
//
// Threads: the host's UI thread (a plat::Application must exist).

#include <string>

namespace formulapick {

struct PickResult {
    bool ok = false;  // ended with OK
    std::wstring text;
    int kind = 0;
    char flag = 0;
};

// Loads "Data/SysFml.fal" and "Data/UserFml.fal" of the installation into
// the store when it holds no formula yet.
void ensureFormulaStore();

// Runs the dialog (not OK, logged, without an application object on this
// thread); `upload` false writes the formula file into `exportFolder`
// (the installation's "Data" when empty) and answers its path.
PickResult runPicker(bool upload, const std::wstring& exportFolder = {});

}  // namespace formulapick
