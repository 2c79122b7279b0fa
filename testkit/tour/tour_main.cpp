// talvor-tour: walks the terminal through the demo installation, one step
// after another, and writes a picture of each step.
//
//   talvor-tour --pictures DIR [--speed X]
//
// The installation is seeded into the program's own temporary folder and the
// market-data server runs inside it on 127.0.0.1; both go when the tour ends.
// Exit code 0 when every step passed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/system.h"
#include "testkit/support/test_environment.h"
#include "tour.h"
#include "tour_world.h"
#include "ui/application.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: talvor-tour --pictures DIR [--speed SIMULATED-SECONDS-PER-SECOND]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path pictures;
    testkit::tour::TourWorldOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pictures" && i + 1 < argc)
            pictures = argv[++i];
        else if (arg == "--speed" && i + 1 < argc)
            options.speed = std::atof(argv[++i]);
        else
            return usage();
    }
    if (pictures.empty()) return usage();
    pictures = std::filesystem::absolute(pictures);

    // The program's windows are reached by messages like any program's.
    plat::Application application(argc, argv, plat::Application::Options{true});
    plat::sys::setChinaTimeZone();

    const testkit::TestFolders& folders = testkit::testFolders();
    // The built programs lie beside this one (TALVOR_HOME names the
    // installation, not the program folder).
    std::error_code ec;
    const std::filesystem::path programs = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    testkit::tour::TourWorld world(folders.home, programs, options);
    if (!world.start()) {
        std::fprintf(stderr, "talvor-tour: %s\n", world.lastError().c_str());
        return 1;
    }
    int failed = 0;
    {
        testkit::tour::Tour tour(world, pictures);
        tour.run([&](const testkit::tour::StepResult& r) {
            if (r.skipped)
                std::printf("SKIP  %s: %s\n", r.name.c_str(), r.detail.c_str());
            else if (r.passed)
                std::printf("PASS  %s  %s\n", r.name.c_str(), r.picture.string().c_str());
            else
                std::printf("FAIL  %s: %s\n", r.name.c_str(), r.detail.c_str()), ++failed;
            std::fflush(stdout);
        });
    }
    world.stop();
    std::printf("%s; pictures in %s\n", failed ? "the tour failed" : "the tour passed",
                pictures.string().c_str());
    return failed ? 1 : 0;
}
