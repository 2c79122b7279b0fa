#pragma once
// The view's page commands as the steps give them: the menu's command
// message to the view, the page file chooser answered with a file, and the
// operating mode (in which pages are opened and saved) for a step's span.

#include <filesystem>
#include <vector>

#include "../tour_context.h"
#include "qvnodepanel.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

inline void sendViewCommand(TourContext& tour, int id) {
    tour.view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(id, 0), 0);
}

// Saves or opens a page through the view's commands, the file chooser
// answered with `file`.
inline void pageFileCommand(TourContext& tour, int id, const std::filesystem::path& file) {
    plat::setFileChooserAnswerer(
        [file](const plat::FileChooserInfo&) { return std::vector<std::filesystem::path>{file}; });
    tour.view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(id, 0), 0);
    plat::setFileChooserAnswerer(nullptr);
}

// The operating mode while it lives; the mode the user had comes back.
class OperatingModeSpan {
public:
    explicit OperatingModeSpan(TourContext& tour)
        : tour_(tour), wasViewing_(QvNodePanel::GetAppMode() != APPMODE_OPERATE) {
        if (wasViewing_) sendViewCommand(tour_, shell::ID_SWITCHMODE);
        expectTrue(QvNodePanel::GetAppMode() == APPMODE_OPERATE, "the view did not switch to the operating mode");
    }
    ~OperatingModeSpan() {
        if (wasViewing_ && QvNodePanel::GetAppMode() == APPMODE_OPERATE) sendViewCommand(tour_, shell::ID_SWITCHMODE);
    }
    OperatingModeSpan(const OperatingModeSpan&) = delete;
    OperatingModeSpan& operator=(const OperatingModeSpan&) = delete;

private:
    TourContext& tour_;
    bool wasViewing_;
};

// Keeps the page shown now in `file` (a page file of the installation) so
// that a step can bring it back; false when it could not be written.
inline bool keepShownPage(TourContext& tour, const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::remove(file, ec);
    pageFileCommand(tour, shell::ID_SAVEPAGE, file);
    return std::filesystem::exists(file, ec);
}

}  // namespace testkit::tour
