#include "../tour_context.h"
#include "../tour_steps.h"

namespace testkit::tour {

std::filesystem::path stepTrendLine(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

}  // namespace testkit::tour
