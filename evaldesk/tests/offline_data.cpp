// The formula engine's managers answer as without a data service: the
// tests never reach (or start) the data service program.
#include "quantcore/data/data_api.h"

namespace {
const bool g_offline = [] {
    quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    return true;
}();
}  // namespace
