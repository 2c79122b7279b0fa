/*
 * Builds the page's pop-up menu from the shell's command numbers, afresh at each call for the mode
 * passed in. One flag, worked out first, goes to the page commands and the cuts, while the content
 * commands keep the default flags. The menu is returned by value and no mode is kept between
 * calls.
 */
#include "page_menu.h"

#include "shell_ids.h"

namespace shell {

const wchar_t* SwitchModeText(bool operating) { return operating ? L"切换为观看模式" : L"切换为操作模式"; }

plat::Menu PageMenu(bool operating) {
    const std::uint32_t editing = operating ? plat::MF_STRING : plat::MF_GRAYED;
    plat::Menu menu;
    // Menu 310: a new content in the active pane.
    menu.appendItem(ID_NEWKCHART, L"K图");
    plat::Menu timeChart;
    timeChart.appendItem(ID_NEWTIMECHART, L"创建");
    // The submenu is moved in, so its entries have to be appended before this line.
    menu.appendSubmenu(L"分时图", std::move(timeChart));
    menu.appendItem(ID_NEWTICKS, L"分笔 分价");
    plat::Menu quote;
    quote.appendItem(ID_NEWFIVELEVELS, L"五档");
    quote.appendItem(ID_NEWSINGLEGOODS, L"单商品信息");
    menu.appendSubmenu(L"盘口", std::move(quote));
    menu.appendItem(ID_NEWQUOTELIST, L"报价");
    menu.appendItem(ID_NEWCOMMANDBAR, L"命令条");
    menu.appendItem(ID_NEWBROWSER, L"浏览器");
    menu.appendItem(ID_NEWRANKING, L"排行榜");
    menu.appendItem(ID_NEWEMPTY, L"空");
    menu.appendItem(ID_NEWBREAKEVEN, L"盈亏分布");
    menu.appendSeparator();
    // Menu 311: the page as a whole.
    menu.appendItem(ID_NEWPAGE, L"新建页面", editing);
    menu.appendItem(ID_OPENPAGE, L"打开页面", editing);
    menu.appendItem(ID_SAVEPAGE, L"保存页面", editing);
    menu.appendItem(ID_LINKAGE, L"设置联动", editing);
    // Takes no editing flag: greyed while viewing, it could not lead back to the operation mode.
    menu.appendItem(ID_SWITCHMODE, SwitchModeText(operating));
    menu.appendSeparator();
    // Menu 312: the active pane cut and expanded.
    menu.appendItem(ID_CUT2COLS, L"纵切2", editing);
    menu.appendItem(ID_CUT3COLS, L"纵切3", editing);
    menu.appendItem(ID_CUT2ROWS, L"横切2", editing);
    menu.appendItem(ID_CUT3ROWS, L"横切3", editing);
    menu.appendItem(ID_RIGHTEXPAND, L"右延展", editing);
    menu.appendItem(ID_TOPEXPAND, L"上延展", editing);
    return menu;
}

}  // namespace shell
