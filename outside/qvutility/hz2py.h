#pragma once
// Pinyin initials of Chinese text, as the keyboard spirit and the formula
// dialogs use them for short codes.

#include <string>

// Each Chinese character of the first GBK level (the common characters,
// ordered by pinyin) becomes the capital initial of its reading; letters
// become capitals; digits and every other character, including characters
// GBK does not hold, pass through unchanged.
std::wstring Hz2Py(const std::wstring& text);
