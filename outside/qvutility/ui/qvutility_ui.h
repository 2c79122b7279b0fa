#pragma once
// The window services of the utility library (target QvutilityUi): theme
// colours and fonts, the UI-thread timer, tips, notice pop-ups, the
// type-ahead picker with its database, the messages between programs and
// the process's Lua state. The web-page dialog is in html_dialog.h
// (target QvutilityWeb).

#include "info_dialog.h"
#include "input_spirit.h"
#include "irregular_dialog.h"
#include "lua_engine.h"
#include "process_msg.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "theme.h"
#include "window_tip.h"
