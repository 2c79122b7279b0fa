#pragma once
// The chat library's event loop on glib's default context: timers and
// socket watches are glib sources, so they run on whichever thread runs
// that context (the UI thread: Qt's event dispatcher runs it there).
//
// The sources the library adds are kept track of until they end, so that
// the end of the core can remove the ones it left behind: their callbacks
// would run on the core's freed state while whoever runs the context goes
// on (the next core of the process, or the windows).
#include <cstddef>

typedef struct _PurpleEventLoopUiOps PurpleEventLoopUiOps;

PurpleEventLoopUiOps* GlibEventLoopUiOps();

// The library's sources still on the context.
std::size_t LiveLoopSourceCount();
// Removes every source of the library still on the context; returns how
// many there were.
std::size_t RemoveLiveLoopSources();
