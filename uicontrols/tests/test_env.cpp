/*
 * Gives the tests one application object, created on first use, a skin loaded once, and two ways
 * to run events. LoadTestSkin creates the application before it reads the images.
 */
#include "test_env.h"

#include <chrono>

#include "skin_images.h"
#include "testkit/support/pump_events.h"
#include "text/text.h"

namespace ui::test {

plat::Application& App() {
    // Static because Qt needs argc and argv to stay valid for the application's whole life.
    static int argc = 1;
    static char name[] = "uicontrols_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    static plat::Application* app = new plat::Application(argc, argv, plat::Application::Options{false});
    return *app;
}

std::wstring SkinFolder() { return plat::text::fromUtf8(UICONTROLS_SKIN_DIR); }

void LoadTestSkin() {
    App();
    static const bool loaded = LoadSkinImages(L"images.xml", SkinFolder()) == 1;
    (void)loaded;
}

void PumpPending() { plat::Application::processEvents(); }

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return testkit::pumpEventsUntil(done, timeout);
}

}  // namespace ui::test
