#pragma once
// The view's menus as the steps use them: a right click on the view (with
// Ctrl for the page menu in the viewing mode, as a user leaves it) and the
// menu's entry picked by its text; the page file chooser answered with a file; and the
// operating mode (in which pages are opened and saved) for a step's span.

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../tour_context.h"
#include "qvnodepanel.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/page_menu.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace testkit::tour {

// Whether a menu item shows `text` (its shortcut after a tab aside).
inline bool menuItemReads(const plat::Menu::Item& item, const std::wstring& text) {
    return item.text == text || item.text.substr(0, item.text.find(L'\t')) == text;
}

// The command of the menu's entry reached by the texts of `path` (an entry
// of the menu, then of its submenu), 0 when none or greyed.
inline int menuCommandOf(const plat::Menu& menu, const std::vector<std::wstring>& path) {
    const plat::Menu* level = &menu;
    for (auto text = path.begin(); text != path.end(); ++text) {
        const plat::Menu::Item* found = nullptr;
        for (const plat::Menu::Item& item : level->items())
            if (menuItemReads(item, *text) && !(item.flags & plat::MF_GRAYED)) found = &item;
        if (!found) return 0;
        if (std::next(text) == path.end()) return found->submenu ? 0 : found->id;
        if (!found->submenu) return 0;
        level = found->submenu.get();
    }
    return 0;
}

// A right click on the view at a point (its middle by default; with Ctrl
// when asked), the menu it shows answered with its entry of that text path
// as the user picks it. `menuName` names the menu in a failure.
inline void chooseViewMenuEntry(TourContext& tour, const std::vector<std::wstring>& path, bool ctrl,
                                std::optional<plat::Point> point, const std::string& menuName) {
    bool offered = false;
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        const int id = menuCommandOf(menu, path);
        offered = id != 0;
        return id;
    });
    const plat::Rect c = tour.view()->clientRect();
    const plat::LParam at = plat::pointToLParam(point.value_or(plat::Point{c.width() / 2, c.height() / 2}));
    const plat::WParam keys = ctrl ? plat::MK_CONTROL : 0;
    tour.view()->dispatch(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON | keys, at);
    tour.view()->dispatch(plat::WM_RBUTTONUP, keys, at);
    plat::setMenuAnswerer(nullptr);
    std::string named;
    for (const std::wstring& text : path) named += (named.empty() ? "" : " > ") + narrow(text);
    expectTrue(offered, menuName + " does not offer " + named);
    tour.settle();
}

// The view's page menu (Ctrl held: the viewing mode needs it); the chosen
// command reaches the view, for the pane under the click.
inline void choosePageMenuEntry(TourContext& tour, const std::vector<std::wstring>& path, bool ctrl = false,
                                std::optional<plat::Point> point = std::nullopt) {
    chooseViewMenuEntry(tour, path, ctrl, point, "the page menu");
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
// operating mode, the file chooser answered with `file`.
inline void pageFileEntry(TourContext& tour, const std::wstring& entry, const std::filesystem::path& file) {
    OperatingModeSpan operating(tour);
    plat::setFileChooserAnswerer(
        [file](const plat::FileChooserInfo&) { return std::vector<std::filesystem::path>{file}; });
    try {
        choosePageMenuEntry(tour, {entry});
    } catch (...) {
        plat::setFileChooserAnswerer(nullptr);
        throw;
    }
    plat::setFileChooserAnswerer(nullptr);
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
