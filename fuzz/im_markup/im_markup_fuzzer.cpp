// Feeds arbitrary bytes, read as UTF-8, to the message markup parser and
// checks that what it writes back reads the same again; the same bytes also
// go to the stored-form reader and the character-format decoder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/char_format.h"
#include "core/markup.h"
#include "core/stored_message.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        plat::text::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::wstring written = ui::ParseMarkup(text)->ToMarkup();
    if (ui::ParseMarkup(written)->ToMarkup() != written) std::abort();

    std::wstring markup;
    ui::CharFormat stored;
    if (ParseMessageXml(text, markup, stored)) {
        std::wstring again;
        ui::CharFormat format;
        if (!ParseMessageXml(BuildMessageXml(markup, ui::PackCharFormat(stored)), again, format)) std::abort();
    }

    // A decoded record may hold a face name of 32 units without its NUL;
    // once packed, it stays the same through further round trips.
    const ui::CharFormatBytes packed = ui::PackCharFormat(ui::UnpackCharFormatOrDefault(std::span(data, size)));
    const auto again = ui::UnpackCharFormat(packed);
    if (!again || ui::PackCharFormat(*again) != packed) std::abort();
    return 0;
}
