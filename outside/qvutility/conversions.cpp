// The narrow "ANSI" code page of the system is GBK.

#include "qvutility.h"
#include "text/text.h"

std::wstring string2wstring(const std::string& ansi) {
    return plat::text::fromGbk(ansi);
}
std::string wstring2string(const std::wstring& wide) {
    return plat::text::toGbk(wide);
}
std::wstring utf8string2wstring(const std::string& utf8) {
    return plat::text::fromUtf8(utf8);
}
std::string wstring2utf8string(const std::wstring& wide) {
    return plat::text::toUtf8(wide);
}
// The two overloads let calling code convert a text without caring whether it is narrow or wide.
// Narrow input is read as GBK, so UTF-8 must go through utf8string2wstring instead.
std::wstring StringConvert(const std::string& ansi) {
    return plat::text::fromGbk(ansi);
}
std::wstring StringConvert(const std::wstring& wide) {
    return wide;
}
