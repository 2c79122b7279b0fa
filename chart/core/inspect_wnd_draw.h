#pragma once
// The data window: a title row with the bar's date or time and one row per
// quoted value, docked on the value axis or floating next to the cursor.
// A non-activating tool pop-up owned by the host window; its rows come from
// Inspect.xml by pane kind and goods type.
//
// Threads: UI thread only.

#include <string>
#include <vector>

#include "inspect_config.h"
#include "ui/font.h"
#include "ui/window.h"

struct stInspectRow {
    std::wstring id;  // "ShiJian" and "RiQi" rows are title rows
    std::wstring name;
    double value;
    std::wstring text;
    plat::Color colour = 0;
};

class CInspectWndDraw : public plat::Window {
public:
    enum Layout { Docked = 0, Floating = 1, FloatingRating = 2 };

    // The window reads `config` whenever it loads rows: it must outlive the window.
    explicit CInspectWndDraw(const InspectConfig& config);
    CInspectWndDraw(InspectConfig&&) = delete;
    ~CInspectWndDraw() override;

    bool Create(plat::Window* host);
    // Rebuilds the rows for a goods type (decimal text).
    void load_Rows(const std::wstring& set);
    void reset_Values();
    // Computes the docked rectangle beside the block (client coordinates of
    // the host); answers the row-area height.
    int place_Docked(const plat::Rect& block);
    void show_Docked();
    // Shows the window next to the cursor (client coordinates of the host).
    void show_At(int x, int y);
    // The shown rectangle (screen), empty when hidden.
    plat::Rect get_ShownRect() const;

    int row_AreaHeight() const;
    int window_Width() const;

    std::vector<stInspectRow>& rows() { return rows_; }
    int kind = 5;  // 8 for time-share panes
    int layout = Docked;

protected:
    plat::LResult handleMessage(plat::Message& msg) override;

private:
    void paint(plat::Canvas& dc);

    const InspectConfig& config_;
    plat::Window* host_ = nullptr;
    std::vector<stInspectItem> items_;
    std::vector<stInspectRow> rows_;
    plat::Rect shown_;
    plat::Font value_font_;
    plat::Font label_font_;
    plat::Font title_font_;
};
