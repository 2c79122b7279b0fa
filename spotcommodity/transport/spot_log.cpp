#include "transport/spot_log.h"

#include <ace/Log_Msg.h>
#include <cstdio>

namespace spot {

void logLine(const char* text) { ACE_DEBUG((LM_DEBUG, ACE_TEXT("(%P|%t | %D) %C"), text)); }

void logLineNumber(const char* format, long long value) {
    char line[256];
    std::snprintf(line, sizeof line, format, value);
    logLine(line);
}

void logLineText(const char* format, const char* value) {
    char line[512];
    std::snprintf(line, sizeof line, format, value);
    logLine(line);
}

}  // namespace spot
