#pragma once
// Timers of windowless controls. They run on the host window with the
// control's address as the timer id (so one host runs the timers of many
// controls); the hosts hand each WM_TIMER to DispatchControlTimer, which
// calls the control's timer procedure.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>

#include "ui/window.h"

namespace ui {

void SetControlTimer(plat::Window* host, const void* control, unsigned ms, std::function<void()> proc);
void KillControlTimer(plat::Window* host, const void* control);
// Forgets every timer of a control (its destructor calls it).
void ForgetControlTimers(const void* control);
// True when the id was a control timer of this host (its procedure ran).
bool DispatchControlTimer(plat::Window* host, std::uintptr_t id);

}  // namespace ui
