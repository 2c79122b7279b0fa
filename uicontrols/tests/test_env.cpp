#include "test_env.h"

#include <chrono>
#include <thread>

#include "skin_images.h"
#include "text/text.h"

namespace ui::test {

plat::Application& App() {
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

bool PumpUntil(const std::function<bool()>& done, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        if (done()) return true;
        plat::Application::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace ui::test
