/*
 * Passes both names to purple_debug_info, which formats the line.
 */
#include "live/live_trace.h"

#include <purple.h>

void LiveTrace(const char* className, const char* operation) {
    purple_debug_info(className, "*****%s\n", operation);
}
