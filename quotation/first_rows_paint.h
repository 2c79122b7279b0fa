#pragma once
// The first paint of a quote grid that showed rows of data, once per
// process: the terminal times its start to a usable board by it.
//
// Threads: UI thread only.

#include <functional>

namespace qvquote {

// `handler` runs once, right after the first window paint of a quote grid
// showing a row of data that happens after it is set. A later call replaces
// it, and waits for the next such paint (so does the work put off from then
// on).
void SetFirstRowsPaintedHandler(std::function<void()> handler);

// Whether a handler waits for the first paint with rows: the grids ask
// what their rows show only then.
bool FirstRowsPaintAwaited();

// Whether the program waits for its first board: a handler is set and has
// not run. What the start can show a moment after the board (a status
// line's data) is put off then (AfterFirstRows).
bool FirstBoardAwaited();

// Called by the quote grids after a paint of their window that showed a row
// of data: runs the waiting handler and lets the work put off for it go.
void NoteRowsPainted();

// Work the first board does not need (a news line's first fetch, a cloud
// catalogue's update): it runs in the event loop's turn after the first
// paint with rows, at once when that paint has happened, and 3 seconds after
// it is put off when no such paint comes (a first page without quote lists).
void AfterFirstRows(std::function<void()> task);

}  // namespace qvquote
