#pragma once
// Shared set-up of the control library's tests: the application object
// (Qt on its offscreen platform) and the skin of resources/skin.

#include <functional>
#include <string>

#include "ui/application.h"

namespace ui::test {

plat::Application& App();
// Loads resources/skin/images.xml into the process table once.
void LoadTestSkin();
std::wstring SkinFolder();
// Runs pending events until `done` or `rounds` passes.
bool PumpUntil(const std::function<bool()>& done, int rounds = 200);

}  // namespace ui::test
