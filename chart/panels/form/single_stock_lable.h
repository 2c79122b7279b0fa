#pragma once
// The single-stock form model: reads a form file (the "qv_form_design"
// document of a "CSgl_Lable" record), turns its entries into runtime cells
// and keeps them for the grid view and the data source. Each form file is
// read once per process; later panels and kind changes copy the cells kept
// by CGraphSetting's form cache.
//
// Threads: UI thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "panelmanager/panel_content_data.h"
#include "theme.h"

// One runtime cell of a form, in file (row-major) order.
struct stSglCell {
    int row = 0;
    int col = 0;
    int height = 0;
    int width = 0;
    int title_id = 0;
    bool line_below = false;
    bool line_right = false;
    bool high_light = false;
    std::wstring label;  // at most sglform::kMaxLabelChars characters
    int format = 0;
    int font = 0;
    int merge_rows = 0;
    int merge_cols = 0;
    int showData = 0;
};

class CSingleStock_Lable {
public:
    CSingleStock_Lable();
    virtual ~CSingleStock_Lable();
    CSingleStock_Lable(const CSingleStock_Lable&) = delete;
    CSingleStock_Lable& operator=(const CSingleStock_Lable&) = delete;

    void set_FileName(const std::string& name) { file_name_ = name; }
    const std::string& get_FileName() const { return file_name_; }

    // Takes the goods: (re)loads the cells when the goods' kind class
    // (futures-like or not) differs from the last one. True when reloaded.
    bool set_StockId(std::uint32_t id);
    // Reads the file into the record and builds the cells: 1 on success, 0
    // for an empty path or a document without the "qv_form_design" root.
    int load_Form(const std::filesystem::path& path);

    // Width of the row-0 cells among the first n cells (-1: all of row 0).
    int get_FormWidth(int n = -1) const;
    // Height of the column-0 cells.
    int get_FormHeight() const;
    // The cells with an add, click or information bit, in cell order.
    bool get_ActiveCells(std::vector<stSglCell>& out) const;
    LOGFONTW get_CellFont(int index) const;
    bool is_PanKou() const;

    const std::vector<stSglCell>& get_Cells() const { return cells_; }
    int get_RowCount() const { return rows_; }
    int get_ColCount() const { return cols_; }
    int get_KindClass() const { return kind_; }

    // One entry of the record as a runtime cell.
    static stSglCell make_Cell(const SglLableCell& entry);

private:
    int kind_ = -1;
    std::string file_name_ = "PanKou_5.dat";
    int rows_ = 0;
    int cols_ = 0;
    std::vector<stSglCell> cells_;
    CSglLable_SerializeData record_;
};
