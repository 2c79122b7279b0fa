/*
 * Queues the file and colour choosers on the UI dispatcher, so the calling function returns before
 * a chooser opens. The queued work holds a shared pointer to the dialog object, which keeps it
 * alive until its signal has been emitted even if the caller drops its own. Both choosers go
 * through one helper that disables the owner window and restores it afterwards.
 */
#include "app/async_dialogs.h"

#include "net/ui_dispatcher.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace {

// Runs `body` later on the UI thread with the owner disabled meanwhile (if
// it still exists then, and again after, since the body may outlive it).
template <class Body>
void runLaterWithOwnerDisabled(plat::Handle owner, Body body) {
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([owner, body = std::move(body)]() mutable {
        plat::Window* window = owner ? plat::Window::fromHandle(owner) : nullptr;
        // An owner that was already disabled, for example by another dialog, stays disabled
        // afterwards.
        const bool wasEnabled = window && window->isEnabled();
        if (window) window->enable(false);
        body();
        if (wasEnabled)
            if (plat::Window* again = plat::Window::fromHandle(owner)) again->enable(true);
    });
}

}  // namespace

CTalvorFileDialog::CTalvorFileDialog(std::wstring filter, unsigned flags) : filter_(std::move(filter)), flags_(flags) {}

// "A|*.a|B|*.*||" splits into A, *.a, B, *.* and two empty parts, giving two filters before the
// empty pair ends the list. The loop runs while start equals the size too, so the empty part after
// a final bar is kept. An unpaired last part is ignored, and an empty text gives no filters.
std::vector<FileDialogFilter> SplitFileDialogFilter(const std::wstring& filter) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const auto bar = filter.find(L'|', start);
        parts.push_back(filter.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos) break;
        start = bar + 1;
    }
    std::vector<FileDialogFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
        if (!parts[i + 1].empty()) filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

void RunFileDialogAsync(plat::Handle owner, std::shared_ptr<CTalvorFileDialog> dialog) {
    if (!dialog) return;
    runLaterWithOwnerDisabled(owner, [owner, dialog] {
        plat::FileChooserInfo info;
        info.kind = (dialog->Flags() & kFileDialogAllowMulti) ? plat::FileChooserInfo::Kind::OpenMany
                                                              : plat::FileChooserInfo::Kind::Open;
        info.owner = owner;
        for (const auto& f : SplitFileDialogFilter(dialog->Filter())) info.filters.push_back({f.name, f.patterns});
        std::vector<std::filesystem::path> paths = plat::chooseFiles(info);
        const int code = paths.empty() ? 2 : 1;
        // The paths are stored before the signal, so its receivers can read them with GetPaths;
        // after a cancel they are empty.
        dialog->SetPaths(std::move(paths));
        dialog->SigResult.emit(dialog.get(), code);
    });
}

std::optional<plat::Color> CAsyncColorDialog::Choose(plat::Handle owner) { return plat::chooseColor(owner, initial_); }

void ShowColorDialogAsync(plat::Handle owner, std::shared_ptr<CAsyncColorDialog> dialog) {
    if (!dialog) return;
    runLaterWithOwnerDisabled(owner, [owner, dialog] {
        if (const auto colour = dialog->Choose(owner)) dialog->SigColorChosen.emit(dialog.get(), *colour);
    });
}
