// The shared library's entry. The engine starts with the first trade pane
// (its facade joins this library later), not when the library loads.
#include "protocol/operations.h"

extern "C" __attribute__((visibility("default"))) void InitQvSpotCommodityDLL() {}
