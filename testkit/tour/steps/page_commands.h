#pragma once
// The view's menus as the steps use them: a right click on the view (with
// Ctrl for the page menu in the viewing mode, as a user leaves it) and the
// menu's entry picked by its text; the page file chooser answered with a
// file; and the operating mode (in which pages are opened and saved) for a
// step's span.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../file_chooser_hand.h"
#include "../menu_hand.h"
#include "../tour_context.h"
#include "cef_content.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/page_menu.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

// The middle of the first pane of the page that takes the view's own
// clicks: a web pane's page stands over its pane and takes them itself.
inline plat::Point viewOwnPoint(TourContext& tour) {
    for (QvNode* leaf : tour.page()->GetLeafNodes())
        if (!dynamic_cast<CefContent*>(leaf->GetContent())) return leaf->GetRect().center();
    const plat::Rect c = tour.view()->clientRect();
    return plat::Point{c.width() / 2, c.height() / 2};
}

// A right click on the view at a point (by default the middle of a pane
// the view's own clicks reach; with Ctrl when asked), and the entry of that
// text path picked in the menu it shows as the user picks it. `menuName`
// names the menu in a failure.
inline void chooseViewMenuEntry(TourContext& tour, const std::vector<std::wstring>& path, bool ctrl,
                                std::optional<plat::Point> point, const std::string& menuName) {
    MenuHand hand(path);
    rightClick(*tour.view(), point.value_or(viewOwnPoint(tour)), ctrl);
    std::string named;
    for (const std::wstring& text : path) named += (named.empty() ? "" : " > ") + narrow(text);
    expectTrue(hand.picked(), menuName + " does not offer " + named + hand.offered());
    tour.settle();
}

// The view's page menu (Ctrl held: the viewing mode needs it); the chosen
// command reaches the view, for the pane under the click.
inline void choosePageMenuEntry(TourContext& tour, const std::vector<std::wstring>& path, bool ctrl = false,
                                std::optional<plat::Point> point = std::nullopt) {
    chooseViewMenuEntry(tour, path, ctrl, point, "the page menu");
}

// The page menu's entry that asks for a file, the chooser it shows
// answered with `file`.
inline void chooseFileByPageMenu(TourContext& tour, const std::wstring& entry, const std::filesystem::path& file) {
    FileChooserHand chooser(file);
    choosePageMenuEntry(tour, {entry});
    expectTrue(chooser.failure().empty(), chooser.failure());
    expectTrue(chooser.answered(), "the page menu's \"" + narrow(entry) + "\" showed no file chooser");
}

inline bool operatingMode() { return QvNodePanel::GetAppMode() == APPMODE_OPERATE; }

// The operating mode while it lives, switched by the page menu; the mode
// the user had comes back.
class OperatingModeSpan {
public:
    explicit OperatingModeSpan(TourContext& tour) : tour_(tour), wasViewing_(!operatingMode()) {
        if (wasViewing_) choosePageMenuEntry(tour_, {shell::SwitchModeText(false)}, true);
        expectTrue(operatingMode(), "the page menu did not switch to the operating mode");
    }
    ~OperatingModeSpan() {
        if (wasViewing_ && operatingMode()) {
            try {
                choosePageMenuEntry(tour_, {shell::SwitchModeText(true)});
            } catch (const TourStepFailure&) {
                // The step's own failure, if any, is the one to report.
            }
        }
    }
    OperatingModeSpan(const OperatingModeSpan&) = delete;
    OperatingModeSpan& operator=(const OperatingModeSpan&) = delete;

private:
    TourContext& tour_;
    bool wasViewing_;
};

// Saves ("保存页面") or opens ("打开页面") a page through the page menu, in the
// operating mode, the file chooser it shows answered with `file`.
inline void pageFileEntry(TourContext& tour, const std::wstring& entry, const std::filesystem::path& file) {
    OperatingModeSpan operating(tour);
    chooseFileByPageMenu(tour, entry, file);
}

inline void openPageFile(TourContext& tour, const std::filesystem::path& file) {
    pageFileEntry(tour, L"打开页面", file);
}

// Keeps the page shown now in `file` (a page file of the installation) so
// that a step can bring it back; false when it could not be written.
inline bool keepShownPage(TourContext& tour, const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::remove(file, ec);
    pageFileEntry(tour, L"保存页面", file);
    return std::filesystem::exists(file, ec);
}

}  // namespace testkit::tour
