// Linked into test binaries that run formulas over in-memory bars: the
// managers answer as without a data service instead of reaching Feedport.
#include "quantcore/data/data_api.h"

namespace {
const bool g_offline = [] {
    quantcore::data::setDataApi(quantcore::data::offlineDataApi());
    return true;
}();
}  // namespace
