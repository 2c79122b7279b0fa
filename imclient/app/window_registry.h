#pragma once
// The main window's registries of windows.
//
// Threads: UI thread only.
#include <set>
#include <string>

#include "ui/types.h"

namespace plat {
class Window;
}

// Windows the main window owns until it destroys them.
class CTalvorWindowManager {
public:
    ~CTalvorWindowManager() { DestroyAll(); }
    void Add(plat::Window* window);
    // Destroys, deletes and forgets the window; a null window only writes
    // an assertion line.
    void Destroy(plat::Window* window);
    // Destroys and deletes every registered window that still exists.
    void DestroyAll();
    std::size_t Count() const { return windows_.size(); }

private:
    std::set<plat::Window*> windows_;
};

// Windows found by a name or a title for the rest of the run. A window that
// is gone is not found.
void RegisterNamedWindow(const std::wstring& name, plat::Window* window);
plat::Window* FindNamedWindow(const std::wstring& name);
void RegisterTitledWindow(const std::wstring& title, plat::Window* window);
plat::Window* FindTitledWindow(const std::wstring& title);

// Sends "type=<type>;context=<context>;" (UTF-8) by WM_COPYDATA (dwData 0,
// 3000 ms) from `from` to the main terminal's window `terminal`. False when
// it was not taken.
bool SendCommandToMainWindow(plat::Handle terminal, plat::Handle from, int type, const std::wstring& context);
