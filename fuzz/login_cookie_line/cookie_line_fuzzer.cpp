// A cookie-jar line of arbitrary bytes: an accepted line fills every text
// slot with a terminated string no longer than the slot, and its flags are
// 0 or 1.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "login/core/http_client.h"

namespace {

void checkTerminated(const char* field, std::size_t room) {
    if (::strnlen(field, room) >= room) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    stCookieItem item;
    std::memset(&item, 0x5a, sizeof item);
    if (!ParseCookieLine(line, item)) return 0;
    checkTerminated(item.domain, sizeof item.domain);
    checkTerminated(item.path, sizeof item.path);
    checkTerminated(item.name, sizeof item.name);
    checkTerminated(item.value, sizeof item.value);
    if (item.httpOnly > 1 || item.tailMatch > 1 || item.secure > 1) __builtin_trap();
    return 0;
}
