#pragma once
// The chat library's event loop on glib's default context: timers and
// socket watches are glib sources, so they run on whichever thread runs
// that context (the UI thread: Qt's event dispatcher runs it there).
typedef struct _PurpleEventLoopUiOps PurpleEventLoopUiOps;

PurpleEventLoopUiOps* GlibEventLoopUiOps();
