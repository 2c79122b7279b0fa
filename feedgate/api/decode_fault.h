#pragma once
// How the pipe and wire decoders report a refusal: once, where the fault is
// found, through fgapi::reportFault (rate-limited per kind). A caller whose
// decoder failed drops the bytes without reporting again.
//
// Thread safety: any thread; the last fault is kept per thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "feedgate/api/field_list.h"

namespace feedgate {

void reportDecodeFault(std::string_view what, std::string_view why);

// "record <name>": "needs <needed> bytes, <present> present".
void reportShortRecord(std::string_view name, size_t needed, size_t present);

// The last refusal reported on the calling thread; empty texts before any.
struct DecodeFault {
  std::string what;
  std::string why;
};
DecodeFault lastDecodeFault();

namespace fields {

// Read, reporting a record that does not fit in the bytes that remain. A
// reader that had already failed was reported by whoever failed it.
template <typename T>
bool ReadOrReport(ByteReader& in, T& r) {
  const bool was_ok = in.ok();
  const size_t present = in.remaining();
  if (Read(in, r)) return true;
  if (was_ok) reportShortRecord(Layout<T>::name, kLayoutSize<T>, present);
  return false;
}

}  // namespace fields

}  // namespace feedgate
