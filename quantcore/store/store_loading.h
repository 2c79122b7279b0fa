#pragma once
// The loading of the formula store and the engine's data (the formula tree,
// the parameters, the commodity table and bar-cache stocks, the blocks, the
// cloud indicators, the usage statistics), which a program does once, when
// it chooses or when first asked for. The terminal paints its first board
// before it loads them; any reader that comes earlier loads them first.
//
// The accessors of the objects the loading fills (CFormulaTree::instance,
// CCommodityMgr::instance, ...) call ensureStoreLoaded, so their callers
// never see them before they are filled. Without a loader set (tests, hosts
// that fill the objects themselves) it does nothing.
//
// Threads: any. The first caller runs the loader on its own thread; a call
// on that thread while the loader runs returns at once (the loader itself
// reaches the objects it fills); a call on another thread waits until the
// loader has returned. A caller must therefore hold no lock the loader may
// take.

#include <functional>

namespace quantcore {

// Sets what loading does; the store counts as not loaded until it has run.
// Replaces an earlier loader that has not run. Call it before any reader
// may come (at the program's start, on the UI thread).
void setStoreLoader(std::function<void()> loader);

// Runs the loader unless it has run or is running; waits for it when it is
// running on another thread. An exception of the loader reaches the caller
// that ran it; the store then counts as loaded (a half-done load is not
// repeated).
void ensureStoreLoaded();

// Whether the loader has returned (or none is set).
bool storeLoaded();

// Runs `slot` once the loader has returned, on the thread that ran it, or at
// once when it has (or none is set): for what lists the store's contents
// before they are loaded (the keyboard spirit's formula keys).
void afterStoreLoaded(std::function<void()> slot);

}  // namespace quantcore
