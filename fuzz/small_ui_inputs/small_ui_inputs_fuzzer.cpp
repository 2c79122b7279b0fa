// The first byte chooses the decoder: even, the notifier's argument; odd,
// the pixel text (its second and third bytes give the bitmap's sides).
// Texts always end in their terminators and never run past their fields.
#include <cstdint>
#include <string>

#include "dyn_gif_impl.h"
#include "fuzz_support.h"
#include "pop_notice.h"

namespace {

template <std::size_t N>
void checkTerminated(const char16_t (&field)[N]) {
    if (field[N - 1] != u'\0') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        if (const auto a = qvpop::readPopArguments(rest)) {
            checkTerminated(a->notice.title);
            checkTerminated(a->notice.text);
            checkTerminated(a->notice.url);
        }
        return 0;
    }
    if (rest.size() < 2) return 0;
    const int width = static_cast<std::uint8_t>(rest[0]) % 40, height = static_cast<std::uint8_t>(rest[1]) % 40;
    const std::wstring text(rest.begin() + 2, rest.end());
    const std::size_t n = text.size() / 2 + 3;
    if (dyngif::bytesFromHexText(text, n).size() != n) __builtin_trap();
    dyngif::CDynGifCtl control;
    control.PlayImageFromBitmapData(text, static_cast<std::int32_t>(n), width, height);
    if (!control.bitmap().isNull() && (control.bitmap().width() != width || control.bitmap().height() != height))
        __builtin_trap();
    return 0;
}
