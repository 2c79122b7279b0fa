#pragma once
// The line style dialog: style, width and colour of a line (or the system
// defaults for them), or text, font size, text colour and background of a
// text note or sign. It edits its own copy of a line record; after OK the
// caller takes `record`, and the chosen values became the defaults of new
// lines (text defaults for notes and signs, pen defaults for the others).
//
// Threads: UI thread only.

#include "line_data.h"
#include "talvor_dialog.h"

namespace ui {
class CTalvorCheckBox;
class CTalvorComboBox;
class CTalvorEdit;
class CTalvorPanel;
}  // namespace ui

inline constexpr int kLineStyleDialogId = 2005;

class CDrawLineModifyDlg : public ui::CTalvorDialog {
public:
    CDrawLineModifyDlg(const CLineData& line, plat::Window* parent = nullptr);
    ~CDrawLineModifyDlg() override;

    // List entries of a record's values and back; -1: no entry.
    static int style_Entry(int style);
    static int width_Entry(int width);
    static int font_Entry(int height);
    static int font_Height(int entry);  // the height of an entry; -1 for none

    void OnCreateControls() override;
    plat::LResult handleMessage(plat::Message& m) override;
    void update_Controls();
    void on_Ok(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void on_Cancel(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void on_SystemDefault(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void on_Transparent(ui::CEventObject* sender, ui::CTalvorArgs& args);
    // Opens the colour chooser for the swatch under a client point.
    void pick_Colour(const plat::Point& client);
    void accept();

    CLineData record;
    bool system_default = false;
    bool transparent = false;

    ui::CTalvorComboBox* line_style = nullptr;
    ui::CTalvorComboBox* line_width = nullptr;
    ui::CTalvorComboBox* font_size = nullptr;
    ui::CTalvorEdit* text = nullptr;
    ui::CTalvorPanel* line_colour = nullptr;
    ui::CTalvorPanel* text_colour = nullptr;
    ui::CTalvorPanel* background = nullptr;
    ui::CTalvorCheckBox* default_box = nullptr;
    ui::CTalvorCheckBox* transparent_box = nullptr;

protected:
    bool onInitDialog() override;

private:
    bool is_Text() const { return record.type == 20 || record.type == 65; }
};
