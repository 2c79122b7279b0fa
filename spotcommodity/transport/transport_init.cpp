/*
 * Makes ACE ready exactly once, even when several threads ask together.
 */
#include <mutex>

#include <ace/Init_ACE.h>

#include "transport/request_queue.h"

namespace spot {

bool transport_available() { return true; }

void init_transport() {
    static std::once_flag ready;
    std::call_once(ready, [] { ACE::init(); });
}

}  // namespace spot
