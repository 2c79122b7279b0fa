#pragma once
// Text forms of the typed values that a layout archive keeps as element
// text. Written forms are the printf conversions ("%d", "%u", "%ld", "%lld",
// "%lf", "%f"); read forms are the C library's decimal conversions: leading
// white space is skipped, an optional sign and the digits up to the first
// other character are taken, and text without digits gives 0. Numbers out of
// range of the asked type wrap to its width, as the C conversions do.

#include <string>

namespace qvpanel::archive_text {

std::string format(bool value);
std::string format(int value);
std::string format(unsigned int value);
std::string format(long value);
std::string format(long long value);
std::string format(double value);
std::string format(float value);

void parse(const char* text, bool& value);
void parse(const char* text, int& value);
void parse(const char* text, unsigned int& value);
void parse(const char* text, long& value);
void parse(const char* text, long long& value);
void parse(const char* text, double& value);
void parse(const char* text, float& value);
void parse(const char* text, std::string& value);

}  // namespace qvpanel::archive_text
