#pragma once
// The chart settings: one process-wide object holding the section "Graph"
// of talvor.ini, the axis font, the period names, the candle fill styles
// and the title pop-up links of title_url.xml.
//
// Threads: UI thread only; the first call of instance() must happen there.

#include <any>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "menu_members.h"
#include "ui/font.h"
#include "ui/types.h"

namespace plat {
class Window;
}

// A title field's web pop-up link of the single-stock panel.
struct stTitleUrl {
    int id = 0;
    std::wstring name;
    std::wstring url;
    std::wstring pop_url;
};

class CGraphSetting {
public:
    // The settings of the installation (sys/talvor.ini), loaded on the first
    // call and saved when the library unloads.
    static CGraphSetting& instance();

    // Settings kept in `ini_file`; `folder` holds title_url.xml. Loads at once.
    CGraphSetting(std::filesystem::path ini_file, std::filesystem::path folder);
    // Writes the persisted keys back.
    ~CGraphSetting();
    CGraphSetting(const CGraphSetting&) = delete;
    CGraphSetting& operator=(const CGraphSetting&) = delete;

    // Width of the value-axis text: price_digits '5' characters in the axis
    // font, two fewer in mode 1 (percentage axis); 50 without a window.
    int get_AxisTextWidth(const plat::Window* window, int mode) const;
    // Height of the time-share time axis strip; 20 without a window.
    int get_TimeAxisHeight(const plat::Window* window) const;
    int get_DateTextHeight(const plat::Window* window) const { return get_TimeAxisHeight(window); }
    // Candle body filled ("down") or hollow ("up").
    bool is_SolidBody(const std::wstring& key) const;
    // Name of a period code; empty for 0 and unknown codes.
    std::wstring get_PeriodName(int code) const;
    // Copy of the period table, ordered by code.
    std::map<int, std::wstring> get_PeriodTable() const { return period_names_; }
    // The title links, loaded on first use; false when loading failed.
    bool get_TitleUrls(std::vector<stTitleUrl>& out);

    // The single-stock panel's forms by file name (rows, columns and its own
    // cell records). A name already cached keeps its first form.
    template <class Cell>
    void add_FormLayout(const std::wstring& name, int rows, int columns, const std::vector<Cell>& cells) {
        forms_.emplace(name, FormLayout{rows, columns, std::any(cells)});
    }
    template <class Cell>
    bool find_FormLayout(const std::wstring& name, int& rows, int& columns, std::vector<Cell>& cells) const {
        const auto found = forms_.find(name);
        if (found == forms_.end()) return false;
        const auto* held = std::any_cast<std::vector<Cell>>(&found->second.cells);
        if (held == nullptr) return false;
        rows = found->second.rows;
        columns = found->second.columns;
        cells = *held;
        return true;
    }

    // The K-line indicator menu as read once per process.
    void set_MenuTree(std::vector<stMenuNode> nodes) { menu_tree = std::move(nodes); }
    std::vector<stMenuNode> menu_tree;

    // Writes the persisted keys now (also done by the destructor).
    bool save_Settings() const;

    // ---- Members read and written by the chart classes -------------------
    bool auto_change_group = true;   // persisted "AutoChangeGroup"
    bool time_grid_lines = true;
    bool time_dual_axis = true;
    bool time_axes_shown = true;
    bool value_axis_shown = true;
    bool auto_share = false;         // read from "is_auto_share", never written
    bool signal_area_shown = true;   // persisted "SignalArea_State1"
    int axis_placement = 1;          // 0 left, 1 right, 2 both, other: none
    int band_padding = 10;
    int caption_height = 12;
    int price_digits = 9;
    int follow_k_value = 0;          // persisted "Follow_KValue"
    short time_line_width = 1;
    int divided_info = 0;            // persisted "Divided_Info"
    plat::Font axis_font;

    // The indicator layout a small graph's double click leaves for the next
    // K-line content that is created (it takes it over and clears the flag).
    struct PendingLayout {
        bool pending = false;
        std::wstring main_indicator;
        std::vector<std::wstring> panes;
    } pending_layout;
    // The cross-hair one block shows, read by the others to draw theirs.
    struct SharedCrossHair {
        plat::Point point{-1, -1};
        plat::Rect rect;
    } shared_cross_hair;
    bool cloud_request = false;  // a cloud indicator request is under way

private:
    void load_Settings();
    bool load_TitleUrls();

    std::filesystem::path ini_file_;
    std::filesystem::path folder_;
    std::map<std::wstring, bool> solid_bodies_;
    std::map<int, std::wstring> period_names_;
    std::vector<stTitleUrl> title_urls_;
    struct FormLayout {
        int rows = 0;
        int columns = 0;
        std::any cells;
    };
    std::map<std::wstring, FormLayout> forms_;
};
