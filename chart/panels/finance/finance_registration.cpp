// Loading the chart library makes the fundamentals panes and the rating
// graph known to the K-line content and block.
#include "financial_block.h"
#include "org_rating.h"

namespace {

struct FinanceModuleRegistration {
    FinanceModuleRegistration() {
        register_FinancialPanes();
        register_RatingGraph();
    }
};

const FinanceModuleRegistration g_finance_module_registration;

}  // namespace
