/*
 * Keeps the latest refusal per thread and passes each on to fgapi::reportFault, short records
 * included.
 */
#include "feedgate/api/decode_fault.h"

#include "feedgate/api/fault_report.h"

namespace feedgate {

namespace {
thread_local DecodeFault last_fault;
}  // namespace

void reportDecodeFault(std::string_view what, std::string_view why) {
  // Copies the text, because the views may point at temporaries, as those from reportShortRecord
  // do.
  last_fault.what.assign(what);
  last_fault.why.assign(why);
  fgapi::reportFault(what, why);
}

void reportShortRecord(std::string_view name, size_t needed, size_t present) {
  reportDecodeFault("record " + std::string(name),
                    "needs " + std::to_string(needed) + " bytes, " + std::to_string(present) + " present");
}

DecodeFault lastDecodeFault() { return last_fault; }

}  // namespace feedgate
