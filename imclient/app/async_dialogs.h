#pragma once
// The client's choosers that do not block their caller: the open-file
// dialog and the colour chooser are run later on the UI thread, with the
// owner window disabled while they are open, and report through their
// signals there. The choosers themselves are modal on the platform's
// nested loop, so the chat library keeps running meanwhile.
//
// Threads: UI thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "signals.h"
#include "ui/types.h"

// Lets the user pick several files at once.
inline constexpr unsigned kFileDialogAllowMulti = 0x200;

class CTalvorFileDialog {
public:
    // `filter`: pairs of a name and its patterns, all separated by '|'
    // ("图片(*.jpg;*.png)|*.jpg;*.png|所有文件|*.*||").
    CTalvorFileDialog(std::wstring filter, unsigned flags);

    const std::wstring& Filter() const { return filter_; }
    unsigned Flags() const { return flags_; }
    // The chosen files once the result signal said 1 (OK).
    const std::vector<std::filesystem::path>& GetPaths() const { return paths_; }
    void SetPaths(std::vector<std::filesystem::path> paths) { paths_ = std::move(paths); }

    // (dialog, result code: 1 OK, 2 cancelled).
    ui::signal2<CTalvorFileDialog*, int> SigResult;

private:
    std::wstring filter_;
    unsigned flags_;
    std::vector<std::filesystem::path> paths_;
};

// The filter text split into the chooser's name and pattern pairs; a name
// without patterns is dropped.
struct FileDialogFilter {
    std::wstring name;
    std::wstring patterns;
};
std::vector<FileDialogFilter> SplitFileDialogFilter(const std::wstring& filter);

void RunFileDialogAsync(plat::Handle owner, std::shared_ptr<CTalvorFileDialog> dialog);

// A colour chooser run by ShowColorDialogAsync. The skinned colour dialog
// of the windows overrides Choose; this one asks the platform's chooser.
class CAsyncColorDialog {
public:
    explicit CAsyncColorDialog(plat::Color initial) : initial_(initial) {}
    virtual ~CAsyncColorDialog() = default;

    plat::Color InitialColor() const { return initial_; }
    // Runs modally; no colour when cancelled.
    virtual std::optional<plat::Color> Choose(plat::Handle owner);

    // (dialog, chosen colour): only when a colour was chosen.
    ui::signal2<CAsyncColorDialog*, plat::Color> SigColorChosen;

private:
    plat::Color initial_;
};

void ShowColorDialogAsync(plat::Handle owner, std::shared_ptr<CAsyncColorDialog> dialog);
