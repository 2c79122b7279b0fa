#include "../tour_context.h"
#include "../tour_steps.h"

namespace testkit::tour {

std::filesystem::path stepChat(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

std::filesystem::path stepCirclePost(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

}  // namespace testkit::tour
