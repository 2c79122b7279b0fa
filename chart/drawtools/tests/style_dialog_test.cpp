// The line style dialog on a line and on a text note: the selections it
// opens with, what OK stores and which defaults it changes. It stands in an
// installation with the skin and the theme, as in the terminal, so that its
// pictures show what the user sees.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_modify_dlg.h"
#include "chart/drawtools/draw_line_tools.h"
#include "combo_box.h"
#include "edit.h"
#include "panel.h"
#include "testkit/support/installed_theme.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

class StyleDialog : public testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        home_ = std::make_unique<testkit::UiHome>();
        testkit::copyFromTestBin("pixmaps", home_->root());
        theme_ = std::make_unique<testkit::InstalledTheme>();
        saved_ = line_StyleDefaults();
    }
    void TearDown() override {
        CDrawLineTools::instance().destroy_Tools();
        if (owner_) owner_->destroy();
        owner_.reset();
        line_StyleDefaults() = saved_;
        plat::setColorChooserAnswerer(nullptr);
        theme_.reset();
        home_.reset();
    }
    static CLineData line(int type, int style, int width, int font_height = 12) {
        CLineData r;
        r.type = type;
        r.style = style;
        r.line_width = width;
        r.font.height = font_height;
        r.color = plat::rgb(255, 200, 0);
        return r;
    }
    // A line is drawn with a tool of the drawing tool bar, which keeps the
    // list it was picked from: the dialog's title is that tool's name.
    void drawnWithToolBar(int type) {
        owner_ = std::make_unique<plat::Window>();
        owner_->create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless);
        for (int group = 0; group <= 8; ++group)
            for (const st_ToolItem& item : CDrawLineTools::tool_List(group, kToolHostKLine))
                if (item.command == chart::drawLineCommand(type)) {
                    CDrawLineTools::instance().create_Tools(group, owner_.get(), kToolHostKLine);
                    return;
                }
    }
    static void shoot(CDrawLineModifyDlg& dlg, const char* file) {
        plat::Application::processEvents();
        const plat::Image shot = dlg.grab();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(std::string(DRAWTOOLS_SHOT_DIR) + file));
    }
    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<testkit::InstalledTheme> theme_;
    std::unique_ptr<plat::Window> owner_;
    LineStyleDefaults saved_;
};

TEST_F(StyleDialog, EntriesOfStoredValues) {
    struct Case {
        int style, style_entry;
    } styles[] = {{0, 0}, {1, 2}, {2, 1}, {4, 0}};
    for (const Case& c : styles) EXPECT_EQ(CDrawLineModifyDlg::style_Entry(c.style), c.style_entry) << c.style;
    // The numeric width entries stand for the widths they store: "3" is width 4.
    EXPECT_EQ(CDrawLineModifyDlg::width_Entry(4), 3);
    EXPECT_EQ(CDrawLineModifyDlg::width_Entry(12), -1);
    EXPECT_EQ(CDrawLineModifyDlg::font_Entry(15), 0);  // unknown heights open as 大字体
    EXPECT_EQ(CDrawLineModifyDlg::font_Entry(36), 9);
    EXPECT_EQ(CDrawLineModifyDlg::font_Height(0), 16);
}

TEST_F(StyleDialog, LineOkStoresTheChoiceAndThePenDefaults) {
    const LineStyleDefaults before = line_StyleDefaults();
    drawnWithToolBar(2);
    CDrawLineModifyDlg dlg(line(2, 2, 4));
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.line_style->curSel(), 1);  // 虚  线 for style 2
    EXPECT_EQ(dlg.line_width->curSel(), 3);  // the entry "3" for width 4
    EXPECT_FALSE(dlg.font_size->isEnabled());
    EXPECT_FALSE(dlg.text->isEnabled());
    shoot(dlg, "drawtools_style_dialog_line.png");
    // A double click on the colour swatch asks the colour chooser.
    plat::setColorChooserAnswerer([](plat::Color) { return std::optional<plat::Color>(plat::rgb(0, 128, 255)); });
    plat::send(dlg.handle(), plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam({70, 42}));
    dlg.line_width->setCurSel(2);  // 粗线
    dlg.accept();
    EXPECT_EQ(dlg.record.style, 2);
    EXPECT_EQ(dlg.record.line_width, 3);
    EXPECT_EQ(dlg.record.color, plat::rgb(0, 128, 255));
    EXPECT_EQ(line_StyleDefaults().line_width, 3);
    EXPECT_EQ(line_StyleDefaults().font_height, before.font_height);  // text defaults untouched
}

TEST_F(StyleDialog, SystemDefaultKeepsTheDefaults) {
    line_StyleDefaults().color = plat::rgb(1, 2, 3);
    line_StyleDefaults().line_width = 1;
    CDrawLineModifyDlg dlg(line(1, 1, 5));
    ASSERT_TRUE(dlg.Create());
    ui::CTalvorArgs args;
    dlg.on_SystemDefault(nullptr, args);
    EXPECT_FALSE(dlg.line_style->isEnabled());
    dlg.accept();
    EXPECT_EQ(dlg.record.color, plat::rgb(1, 2, 3));
    EXPECT_EQ(dlg.record.line_width, 1);
    EXPECT_EQ(line_StyleDefaults().color, plat::rgb(1, 2, 3));
}

TEST_F(StyleDialog, TextNote) {
    const LineStyleDefaults before = line_StyleDefaults();
    CLineData note = line(20, 0, 1, 15);
    note.text = L"突破";
    note.text_color = plat::rgb(255, 255, 0);
    note.text_bk_color = plat::rgb(0, 0, 128);
    drawnWithToolBar(20);
    CDrawLineModifyDlg dlg(note);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.font_size->curSel(), 0);  // height 15 opens as 大字体
    EXPECT_FALSE(dlg.line_style->isEnabled());
    EXPECT_TRUE(dlg.text->isEnabled());
    EXPECT_EQ(dlg.background->fillColor, plat::rgb(0, 0, 128));
    shoot(dlg, "drawtools_style_dialog_text.png");
    dlg.text->SetText(L"放量\r\n突破");
    dlg.accept();
    EXPECT_EQ(dlg.record.text, L"放量\r\n突破");
    EXPECT_EQ(dlg.record.font.height, 16);
    EXPECT_EQ(dlg.record.text_bk_color, plat::rgb(0, 0, 128));
    EXPECT_EQ(line_StyleDefaults().font_height, 16);
    EXPECT_EQ(line_StyleDefaults().line_width, before.line_width);  // pen defaults untouched
    ui::CTalvorArgs args;
    dlg.on_Transparent(nullptr, args);
    dlg.accept();
    EXPECT_EQ(dlg.record.text_bk_color, kNoTextBackground);
}

}  // namespace
