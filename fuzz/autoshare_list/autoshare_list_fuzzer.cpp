// One downloaded share list: every line through the line decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/helpers/cloud_auto_share.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const auto end = text.find('\n');
        (void)ParseAutoShareLine(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
