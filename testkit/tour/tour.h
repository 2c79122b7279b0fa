#pragma once
// The tour: the terminal's main window made in this process over a
// TourWorld, walked step by step through window messages, keys and mouse
// clicks only. Each step checks what it shows against the world's values
// and writes a 1920x1080 picture of the window.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testkit::tour {

class TourWorld;
struct TourContext;

struct StepResult {
    std::string name;
    bool passed = false;
    bool skipped = false;
    std::string detail;  // why it failed or was skipped
    std::filesystem::path picture;
    // What the step cost: wall-clock time, the part of it spent waiting for
    // the states the step checks, and processor time, this process's (every
    // thread) and the programs' it started.
    double wallSeconds = 0;
    double waitSeconds = 0;
    double processorSeconds = 0;
    double programsProcessorSeconds = 0;
};

// Which steps a run walks.
enum class TourWalk {
    // Every step, on an installation with automatic sharing off (the walk's
    // checks must not depend on the wall clock's hour).
    Full,
    // The sign-in, the terminal and a K-line, then the automatic share of
    // the evening: for a run whose local time is 17:00 or later, on an
    // installation with the switch on.
    EveningShare,
};

class Tour {
public:
    // `pictures`: the folder the pictures go to (made when missing).
    Tour(TourWorld& world, std::filesystem::path pictures);
    ~Tour();
    Tour(const Tour&) = delete;
    Tour& operator=(const Tour&) = delete;

    // Walks every step in order; a step that fails does not stop the later
    // ones unless the window itself is missing. `report` gets each result.
    std::vector<StepResult> run(const std::function<void(const StepResult&)>& report,
                                TourWalk walk = TourWalk::Full);

private:
    std::unique_ptr<TourContext> impl_;
};

}  // namespace testkit::tour
