/*
 * Passes a chart block's commands and input to its line manager and keeps the shared tool bar in
 * step with the outcome. Commands and input come in through on_Command and on_Message, while the
 * bar's picks and Escape arrive through a signal connected in the constructor. Manager and block
 * are borrowed, not owned.
 */
#include "draw_line_ui.h"

#include "basic_block.h"
#include "chart/chart_ids.h"
#include "draw_line_manager.h"
#include "draw_line_modify_dlg.h"
#include "draw_line_tools.h"
#include "panelmanager/panel_codes.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/window.h"

CDrawLineUi::CDrawLineUi(CDrawLineManager* manager, CBasic_Block* block) : manager_(manager), block_(block) {
    tools_connection_ = CDrawLineTools::instance().connect_SelectSignal([this](int v) { on_ToolsSignal(v); });
    // The dialog works on its own record, and the caller's is overwritten only after OK. wnd is
    // read when the dialog opens, so it may be set after construction.
    edit_Style = [this](CLineData& record) {
        CDrawLineModifyDlg dialog(record, wnd);
        if (dialog.DoModal() != plat::IDOK) return false;
        record = dialog.record;
        return true;
    };
}

CDrawLineUi::~CDrawLineUi() {
    block_ = nullptr;
    manager_ = nullptr;
    wnd = nullptr;
}

int CDrawLineUi::on_Command(int command) {
    if (!block_ || !manager_) return -1;
    CDrawLineTools& bar = CDrawLineTools::instance();
    switch (command) {
        case chart::kCmdDrawLineDelete: {
            const bool deleted = manager_->delete_SelectedLines();
            bar.release_Selection();
            return deleted ? 0 : -1;
        }
        case chart::kCmdDrawLineDeleteAll:
            // The manager is asked to delete only when there are lines, and only the block's own
            // rectangle is repainted.
            if (!manager_->lines().empty() && manager_->delete_AllLines() && wnd) wnd->invalidate(block_->block_rect);
            bar.release_Selection();
            return -1;
        case chart::kCmdHideLinesCell:
            if (manager_->apply_ShowState() && wnd) wnd->invalidate(block_->block_rect);
            return -1;
        default: return -1;
    }
}

int CDrawLineUi::on_Message(int code, const plat::Point& p, int key) {
    if (!block_ || !manager_) return -1;
    CDrawLineTools& bar = CDrawLineTools::instance();
    switch (code) {
        case UM_LBUTTONDOWN: return manager_->on_LButtonDown(p.x, p.y) ? 0 : -1;
        case UM_LBUTTONDBLCLK: return bar.get_SelectedType() != 0 && !bar.lines_hidden ? 0 : -1;
        case UM_RBUTTONUP: {
            // With the lines hidden the hide cell is the pressed one, and releasing it would show
            // them again.
            if (!bar.lines_hidden) bar.release_Selection();
            int answer = manager_->select_LineAt(p.x, p.y) ? 0 : -1;
            CLineData selected;
            if (!manager_->get_SelectedLineData(selected)) return answer;
            plat::Menu menu;
            // Types 22 and 23, the rising and falling marks, get no edit entry.
            if (selected.type != 22 && selected.type != 23) menu.appendItem(chart::kCmdDrawLineEdit, L"编辑线");
            menu.appendItem(chart::kCmdDrawLineDelete, L"删除线");
            // With TPM_RETURNCMD the choice comes back as the result instead of as a command
            // message, so it is carried out here.
            const int chosen = menu.track(plat::Window::cursorPos(), wnd ? wnd->handle() : 0, plat::TPM_RETURNCMD);
            if (chosen == chart::kCmdDrawLineEdit) {
                if (edit_Style && edit_Style(selected)) manager_->set_SelectedStyle(selected);
            } else if (chosen == chart::kCmdDrawLineDelete) {
                manager_->delete_SelectedLines();
            }
            return 0;
        }
        case UM_MOUSEMOVE: return manager_->on_MouseMove(p.x, p.y) ? 0 : -1;
        case UM_KEYUP:
            if (key == plat::VK_DELETE) return manager_->delete_SelectedLines() ? 0 : -1;
            if (key == plat::VK_ESCAPE) {
                // Escape works in steps: it first cancels a drawing in progress and leaves the bar
                // open; with none in progress it closes the bar.
                if (manager_->cancel_Drawing()) {
                    bar.release_Selection();
                    return 0;
                }
                if (bar.is_Visible()) {
                    bar.release_Selection();
                    bar.close_Tools();
                    return 0;
                }
            }
            return -1;
        default: return -1;
    }
}

void CDrawLineUi::on_ToolsSignal(int value) {
    CDrawLineTools& bar = CDrawLineTools::instance();
    if (value == 1) {
        // Sent only while the data window is on, so that picking a tool does not switch it on.
        if (block_ && data_WindowOn && data_WindowOn()) block_->DealCommandMessage(chart::kCmdGraphInspect);
    } else if (value == 0) {
        // The same steps as for Escape in on_Message, for a key released over the bar.
        if (manager_ && manager_->cancel_Drawing()) {
            bar.release_Selection();
        } else if (bar.is_Visible()) {
            bar.release_Selection();
            bar.close_Tools();
        }
    }
}
