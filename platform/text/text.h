#pragma once
// Text conversions of the whole system. Narrow text in the system code page
// is GBK (code page 936); records that cross the wire, the pipe or a file
// keep UTF-16LE in fixed char16_t fields; interfaces use std::wstring.
// Every conversion goes through here, never through the process locale.
//
// Invalid input never throws: a byte or unit that cannot be converted becomes
// U+FFFD on the wide side and '?' on the GBK side.

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::text {

inline constexpr wchar_t kReplacement = 0xFFFD;

std::wstring fromGbk(std::string_view gbk);
std::string toGbk(std::wstring_view text);

std::wstring fromUtf8(std::string_view utf8);
std::string toUtf8(std::wstring_view text);

std::wstring fromUtf16(std::u16string_view utf16);
std::u16string toUtf16(std::wstring_view text);

std::string utf16ToUtf8(std::u16string_view utf16);
std::u16string utf8ToUtf16(std::string_view utf8);

std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

// True when the bytes are a complete, valid GBK text.
bool isValidGbk(std::string_view gbk);

// ---- Fixed record fields -------------------------------------------------
// A field of N units holds at most N-1 units of text and a terminating NUL;
// the rest is zero-filled so records compare and hash byte for byte.
// Truncation never splits a surrogate pair or a GBK double-byte character.

void writeField(char16_t* field, std::size_t units, std::u16string_view text);
void writeField(char16_t* field, std::size_t units, std::wstring_view text);
void writeField(char* field, std::size_t bytes, std::string_view gbk);

// Reads up to the first NUL or the end of the field.
std::u16string readField16(const char16_t* field, std::size_t units);
std::wstring readFieldWide(const char16_t* field, std::size_t units);
std::string readField(const char* field, std::size_t bytes);

template <std::size_t N>
void writeField(char16_t (&field)[N], std::wstring_view text) { writeField(field, N, text); }
template <std::size_t N>
void writeField(char16_t (&field)[N], std::u16string_view text) { writeField(field, N, text); }
template <std::size_t N>
void writeField(char (&field)[N], std::string_view gbk) { writeField(field, N, gbk); }
template <std::size_t N>
std::wstring readField(const char16_t (&field)[N]) { return readFieldWide(field, N); }
template <std::size_t N>
std::string readField(const char (&field)[N]) { return readField(field, N); }

}  // namespace plat::text
