#pragma once
// The tie between one chart block, its line manager and the process's
// drawing tool bar. The block hands it every pane input code and command
// before handling them itself and stops when the tie answers 0: presses,
// moves, right clicks (with the line menu), Delete and Escape reach the
// manager; the tool bar's commands (delete, delete all, hide) too.
//
// Threads: UI thread only.

#include <functional>

#include <boost/signals2/connection.hpp>

#include "line_data.h"

class CBasic_Block;
class CDrawLineManager;
namespace plat {
class Window;
}

class CDrawLineUi {
public:
    CDrawLineUi(CDrawLineManager* manager, CBasic_Block* block);
    ~CDrawLineUi();
    CDrawLineUi(const CDrawLineUi&) = delete;
    CDrawLineUi& operator=(const CDrawLineUi&) = delete;

    // 0: consumed; -1: the block goes on with its own handling.
    int on_Command(int command);
    int on_Message(int code, const plat::Point& point, int key);
    // 1: a tool was picked on the bar; 0: Escape released over the bar.
    void on_ToolsSignal(int value);

    // The block's host window, set when the block has made it.
    plat::Window* wnd = nullptr;
    // Whether the block's data window is on (it is switched off when a tool is picked).
    std::function<bool()> data_WindowOn;
    // The line style dialog on a copy of the selected line; false: cancelled.
    std::function<bool(CLineData&)> edit_Style;

private:
    CDrawLineManager* manager_;
    CBasic_Block* block_;
    boost::signals2::scoped_connection tools_connection_;
};
