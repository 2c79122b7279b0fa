#include "../tour_context.h"
#include "../tour_steps.h"

namespace testkit::tour {

std::filesystem::path stepSelection(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

std::filesystem::path stepBackTest(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

}  // namespace testkit::tour
