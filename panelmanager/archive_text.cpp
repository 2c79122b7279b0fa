#include "archive_text.h"

#include <cstdio>
#include <cstdlib>

namespace qvpanel::archive_text {
namespace {

// Numbers are formatted into a buffer of 1024 bytes of which at most 1022
// characters are used; no number of these types comes near that.
template <class... Args>
std::string printed(const char* fmt, Args... args) {
    char buffer[1024];
    int n = std::snprintf(buffer, 1023, fmt, args...);
    if (n < 0) return {};
    if (n > 1022) n = 1022;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Decimal integer as by strtoll: sign and digits, 0 without digits.
long long decimal(const char* text) {
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

}  // namespace

std::string format(bool value) { return value ? "1" : "0"; }
std::string format(int value) { return printed("%d", value); }
std::string format(unsigned int value) { return printed("%u", value); }
std::string format(long value) { return printed("%ld", value); }
std::string format(long long value) { return printed("%lld", value); }
std::string format(double value) { return printed("%lf", value); }
std::string format(float value) { return printed("%f", static_cast<double>(value)); }

void parse(const char* text, bool& value) { value = decimal(text) != 0; }
void parse(const char* text, int& value) { value = static_cast<int>(decimal(text)); }
void parse(const char* text, unsigned int& value) {
    value = text ? static_cast<unsigned int>(std::strtoul(text, nullptr, 10)) : 0u;
}
void parse(const char* text, long& value) { value = static_cast<long>(decimal(text)); }
void parse(const char* text, long long& value) { value = decimal(text); }
void parse(const char* text, double& value) { value = text ? std::atof(text) : 0.0; }
void parse(const char* text, float& value) {
    value = static_cast<float>(text ? std::atof(text) : 0.0);
}
void parse(const char* text, std::string& value) { value = text ? text : ""; }

}  // namespace qvpanel::archive_text
