#include "draw_line_ui.h"

#include "basic_block.h"
#include "draw_line_manager.h"
#include "draw_line_modify_dlg.h"
#include "draw_line_tools.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/window.h"

CDrawLineUi::CDrawLineUi(CDrawLineManager* manager, CBasic_Block* block) : manager_(manager), block_(block) {
    tools_connection_ = CDrawLineTools::instance().connect_SelectSignal([this](int v) { on_ToolsSignal(v); });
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
        case ID_DRAWLINE_DELETE: {
            const bool deleted = manager_->delete_SelectedLines();
            bar.release_Selection();
            return deleted ? 0 : -1;
        }
        case ID_DRAWLINE_DELETEALL:
            if (!manager_->lines().empty() && manager_->delete_AllLines() && wnd) wnd->invalidate(block_->block_rect);
            bar.release_Selection();
            return -1;
        case ID_DRAWLINE_HIDE:
            if (manager_->apply_ShowState() && wnd) wnd->invalidate(block_->block_rect);
            return -1;
        default: return -1;
    }
}

int CDrawLineUi::on_Message(int code, const plat::Point& p, int key) {
    if (!block_ || !manager_) return -1;
    CDrawLineTools& bar = CDrawLineTools::instance();
    switch (code) {
        case kPaneLButtonDown: return manager_->on_LButtonDown(p.x, p.y) ? 0 : -1;
        case kPaneLButtonDblClk: return bar.get_SelectedType() != 0 && !bar.lines_hidden ? 0 : -1;
        case kPaneRButtonUp: {
            if (!bar.lines_hidden) bar.release_Selection();
            int answer = manager_->select_LineAt(p.x, p.y) ? 0 : -1;
            CLineData selected;
            if (!manager_->get_SelectedLineData(selected)) return answer;
            plat::Menu menu;
            if (selected.type != 22 && selected.type != 23) menu.appendItem(ID_DRAWLINE_EDIT, L"编辑线");
            menu.appendItem(ID_DRAWLINE_DELETE, L"删除线");
            const int chosen = menu.track(plat::Window::cursorPos(), wnd ? wnd->handle() : 0, plat::TPM_RETURNCMD);
            if (chosen == ID_DRAWLINE_EDIT) {
                if (edit_Style && edit_Style(selected)) manager_->set_SelectedStyle(selected);
            } else if (chosen == ID_DRAWLINE_DELETE) {
                manager_->delete_SelectedLines();
            }
            return 0;
        }
        case kPaneMouseMove: return manager_->on_MouseMove(p.x, p.y) ? 0 : -1;
        case kPaneKeyUp:
            if (key == plat::VK_DELETE) return manager_->delete_SelectedLines() ? 0 : -1;
            if (key == plat::VK_ESCAPE) {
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
        if (block_ && data_WindowOn && data_WindowOn()) block_->DealCommandMessage(kCommandDataWindowOff);
    } else if (value == 0) {
        if (manager_ && manager_->cancel_Drawing()) {
            bar.release_Selection();
        } else if (bar.is_Visible()) {
            bar.release_Selection();
            bar.close_Tools();
        }
    }
}
