#pragma once
// The command numbers of the chart library's menus (the K-line content, its
// blocks and index panes, the time-share sub-blocks): each named once here
// and used by the menus that offer it and the handlers that answer it.

#include "panel_codes.h"

namespace chart {

inline constexpr int kCmdGraphInspect = 45110;    // the cross-hair data window on or off
inline constexpr int kCmdPanesFirst = 45111;      // 45111 .. 45119: one to nine panes
inline constexpr int kCmdPanesLast = 45119;
inline constexpr int kCmdTimeShareMacd = 45120;   // the time-share's MACD sub-chart
inline constexpr int kCmdTimeShareVolRate = 45121; // the time-share's VOLRATE sub-chart
inline constexpr int kCmdAddFirstGroup = 45124;   // into the first of the user's groups
inline constexpr int kCmdExport = 45135;
inline constexpr int kCmdDividedNone = 45136;     // "除权"; then forward, backward
inline constexpr int kCmdDividedForward = 45137;  // "前复权"
inline constexpr int kCmdDividedBackward = 45138; // "后复权"
inline constexpr int kCmdRemoveOverlays = 45149;
inline constexpr int kCmdIndicatorNote = 45150;   // "指标用法注释"
inline constexpr int kCmdIndicatorParams = 45151; // "调整指标参数"
inline constexpr int kCmdIndicatorEdit = 45152;   // "修改当前指标公式"
inline constexpr int kCmdMainIndicator = 45153;   // show, hide or delete the main chart's indicator
// The drawing tool bar's commands: tool t (1 .. 66) is 45154 + t - 1.
inline constexpr int kCmdDrawLineFirst = 45154;
constexpr int drawLineCommand(int type) { return kCmdDrawLineFirst - 1 + type; }
constexpr int drawLineType(int command) { return command - (kCmdDrawLineFirst - 1); }
inline constexpr int kCmdDrawLineDelete = 45240;   // the selected drawn line
inline constexpr int kCmdDrawLineDeleteAll = 45241;
inline constexpr int kCmdHideLinesCell = 45242;    // drawn lines hidden or shown
inline constexpr int kCmdDrawLineEdit = 45243;     // the selected line's style dialog
inline constexpr int kCmdRangeZoom = 45250;
inline constexpr int kCmdAxisNumeric = 45252;     // "数值坐标"; then percent, logarithmic
inline constexpr int kCmdAxisPercent = 45253;
inline constexpr int kCmdAxisLog = 45254;
inline constexpr int kCmdDeleteTradingSystem = 45255;
inline constexpr int kCmdDeleteCondition = 45256;
inline constexpr int kCmdDeleteCloud = 45257;
inline constexpr int kCmdFavoriteIndicator = 45258;  // "设为常用指标" / "取消常用指标"
inline constexpr int kCmdFollowK = 45259;            // "随K线变动"
inline constexpr int kCmdSignalArea = 45260;         // the signal lights on or off
inline constexpr int kCmdProSticks = 45261;

}  // namespace chart
