#pragma once
// Shared set-up of the control library's tests: the application object
// (Qt on its offscreen platform) and the skin of resources/skin.

#include <chrono>
#include <functional>
#include <string>

#include "ui/application.h"

namespace ui::test {

plat::Application& App();
// Loads resources/skin/images.xml into the process table once.
void LoadTestSkin();
std::wstring SkinFolder();
// Handles events until `done` holds (true) or `timeout` has passed (false).
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Handles the events pending now, without waiting for more.
void PumpPending();

}  // namespace ui::test
