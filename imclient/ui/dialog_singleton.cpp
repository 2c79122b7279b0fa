/*
 * Keeps one process-wide list of close functions, without duplicates, and runs them in order of
 * registration.
 */
#include "ui/dialog_singleton.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {
std::vector<void (*)()>& dialogSingletonClosers() {
    static std::vector<void (*)()> closers;
    return closers;
}
}  // namespace

void RegisterDialogSingletonCloser(void (*closer)()) {
    std::vector<void (*)()>& closers = dialogSingletonClosers();
    if (std::find(closers.begin(), closers.end(), closer) == closers.end()) closers.push_back(closer);
}

void CloseDialogSingletons() {
    // The list is walked directly, so a closer must not register another one meanwhile.
    for (void (*closer)() : dialogSingletonClosers()) closer();
}

}  // namespace ui
