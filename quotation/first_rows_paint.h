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

// A quote list's page asked for while the program waits for its first board
// is awaited from the ask that did not bring it whole (the data service asks
// the market and announces it) until the list fetches again, or goes.
void NotePageAwaited(const void* list, bool awaited);

// Whether a quote list awaits its page (NotePageAwaited).
bool PageAwaited();

// Work the data service should do only after the pages the quote lists await
// (the ranking board's first rankings): the service answers one request at a
// time, and a slow one asked before a list's page holds the user's rows
// back. It runs in the event loop's turn after a paint of a quote grid once
// no list awaits its page (the first rows painted, or a page that came
// empty), at once when none awaits it, and 3 seconds after it is put off
// when no such paint comes.
void AfterAwaitedPages(std::function<void()> task);

// Called by the quote grids after every paint of their window: lets the
// work put off for the awaited pages go once none is awaited.
void NoteGridPainted();

// Work the first board does not need (a news line's first fetch, a cloud
// catalogue's update): it runs in the event loop's turn after the first
// paint with rows, at once when that paint has happened, and 3 seconds after
// it is put off when no such paint comes (a first page without quote lists).
void AfterFirstRows(std::function<void()> task);

}  // namespace qvquote
