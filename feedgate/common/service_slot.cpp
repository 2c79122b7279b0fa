/*
 * Names the type on stderr and aborts when ServiceSlot::Get() finds no installed object.
 */
#include "feedgate/common/service_slot.h"

#include <cstdio>
#include <cstdlib>

namespace feedgate {

void MissingServiceObject(const char* type_name) {
    std::fprintf(stderr, "data service object %s used while no data service owns one\n", type_name);
    std::abort();
}

}  // namespace feedgate
