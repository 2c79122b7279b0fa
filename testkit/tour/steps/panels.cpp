#include "../tour_context.h"
#include "../tour_steps.h"

namespace testkit::tour {

std::filesystem::path stepFundFlow(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

std::filesystem::path stepFinance(TourContext&) {
    throw TourStepSkipped{"not built yet"};
}

}  // namespace testkit::tour
