#pragma once
// The drawing tool bar: one small floating window per process offering the
// drawing tools as a grid of 29-pixel picture cells in three columns. A
// picked cell stays pressed until a line of its type is finished, it is
// clicked again or the host releases it; the chart blocks' line managers
// read the pressed command. The last three cells of every list act at once:
// delete the selected line, delete all lines (after a question), hide or
// show the lines; they are posted to the owner window as commands.
//
// Threads: UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "chart/chart_ids.h"
#include "ui/types.h"

namespace plat {
class Window;
}

// Host kinds: the K-line content and the time-share content.
inline constexpr int kToolHostKLine = 5;
inline constexpr int kToolHostTimeShare = 8;

struct st_ToolItem {
    int picture = 0;
    std::wstring name;
    int command = 0;
};

struct st_ToolPlace {
    int host_kind = -1;
    bool shown = false;
    int x = -1;
    int y = -1;
};

class CDrawLineTools {
public:
    static CDrawLineTools& instance();

    // The cells of a tool group (0..8) or of the time-share host, the three
    // action cells included; empty for a group outside 0..8.
    static std::vector<st_ToolItem> tool_List(int group, int host_kind);

    // (Re)creates the hidden window owned by `owner` with the list of the group.
    void create_Tools(int group, plat::Window* owner, int host_kind);
    // Destroys the window and forgets the placements: the owner is going away.
    void destroy_Tools();
    void switch_Host(int host_kind);
    // Shows the window at a screen point; a visible window moves only when forced.
    void set_Position(bool force, int x, int y);
    void close_Tools();
    void hide_Tools();
    // The lines of the host's chart are hidden: the hide cell shows pressed.
    void set_Mode(bool lines_hidden);

    // The command of the pressed cell while the bar is shown, else 0.
    int get_SelectedType() const;
    // The drawing type 1..66 of the pressed command, 0 when none.
    int selected_DrawingType() const;
    // Each picked tool draws one line: the line that completes releases it.
    void release_Selection();
    std::wstring get_Name(int command) const;
    bool is_Visible() const;
    // 1 when a drawing tool is picked, 0 when Escape is released over the bar.
    boost::signals2::connection connect_SelectSignal(const std::function<void(int)>& slot);

    // The window, null before create_Tools; its screen rectangle while shown.
    plat::Window* window() const;
    std::optional<plat::Rect> bar_ScreenRect() const;

    // Layout, read by the hosts to place the bar.
    int margin = 18;
    int columns = 3;
    int cell_width = 29;
    int cell_height = 29;
    int rows = 0;

    const std::vector<st_ToolItem>& items() const { return items_; }
    plat::Point pressed_cell{-1, -1};
    plat::Point hover_cell{-1, -1};
    bool lines_hidden = false;

    ~CDrawLineTools();
    struct Window;

private:
    CDrawLineTools() = default;
    friend struct Window;
    void build_Tools();
    int cell_Index(const plat::Point& cell) const;
    void post(int command);
    void toggle_Hidden();
    void show_At(int x, int y);

    int group_ = 0;
    int host_kind_ = -1;
    std::vector<st_ToolItem> items_;
    std::vector<st_ToolPlace> places_;
    std::unique_ptr<Window> window_;
    plat::Window* owner_ = nullptr;
    boost::signals2::signal<void(int)> select_signal_;
};
