/*
 * Converts numbers to wire text and back, with two kinds of reader that differ in how they take
 * bad input. The strict ones trim blanks and then accept the text as a whole or return nothing,
 * the 32-bit one being a range check over the 64-bit one. The lenient integers share one template
 * that stops at the first character it cannot use. The one thing kept between calls is the classic
 * locale object that lenientReal creates on first need.
 */
#include "protocol/wire_values.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <system_error>

namespace spot::wire {
namespace {

// isspace would depend on the process locale; this fixed list does not.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

template <class Int>
Int lenientInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (!negative) {
            // Tested before multiplying, so value never overflows. For 32 bits and a digit 8 the
            // bound is (2147483647 - 8) / 10 = 214748363, so 214748364 followed by 8 saturates,
            // while a 7 there still fits.
            if (value > (std::numeric_limits<Int>::max() - digit) / 10) return std::numeric_limits<Int>::max();
            value = value * 10 + digit;
        } else {
            if (value < (std::numeric_limits<Int>::min() + digit) / 10) return std::numeric_limits<Int>::min();
            // Negative numbers are built downwards because the minimum has no positive
            // counterpart; -2147483648 is reached exactly.
            value = value * 10 - digit;
        }
    }
    return value;
}

}  // namespace

std::string formatInt(std::int64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatReal(double value) {
    char buffer[64];
    // Sixteen significant digits keep 0.1 as 0.1; seventeen would write 0.10000000000000001.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> strictInt64(std::string_view text) {
    text = trimmed(text);
    // from_chars takes a minus but no plus, so the plus is dropped by hand. Without the check for
    // a following minus, +-5 would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // An unread rest rejects the text: 12a stops at the a and gives nothing, as does a value past
    // 64 bits.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> strictInt32(std::string_view text) {
    const auto value = strictInt64(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::int32_t lenientInt32(std::string_view text) { return lenientInt<std::int32_t>(text); }
std::int64_t lenientInt64(std::string_view text) { return lenientInt<std::int64_t>(text); }

double lenientReal(std::string_view text) {
    // Plain decimal numbers, what replies are made of, go through from_chars;
    // the rare forms (hex, overflow, a sign after '+') go to strtod against
    // the classic locale. Neither looks at the process locale.
    std::string_view rest = text;
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    bool plus = false;
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1), plus = true;
    if (rest.empty() || (plus && rest.front() == '-')) return 0.0;
    double value = 0;
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    // 0x10 is read as 0 with the x left over; strtod then gives 16.
    const bool hexLike = result.ptr != rest.data() + rest.size() && (*result.ptr == 'x' || *result.ptr == 'X');
    if (result.ec == std::errc() && !hexLike) return value;

    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l needs a closing NUL, which a string_view does not promise.
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, classic);
}

}  // namespace spot::wire
