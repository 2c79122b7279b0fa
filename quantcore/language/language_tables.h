#pragma once
// The small language tables the formula dialogs read: reserved words,
// function categories, system parameter names and values, the names of the
// data-series families, and the help tip of a word in a source text.

#include <cstdint>
#include <string>
#include <string_view>

struct tagRESERVED_WORD {
    const char* pszWord;         // narrow, upper case; null ends the table
    const char* pszDescription;  // empty in every row
    int32_t nID;                 // token id; 65535: never matches
};

void gGetReserveWord(tagRESERVED_WORD** table);
void gGetFunctionType(std::wstring& out, int category);
void gGetFncSysParamName(std::wstring& out, int index);
void gGetGALDataName(std::wstring& out, int index);
void gGetFGNDataName(std::wstring& out, int index);
void gGetLONDataName(std::wstring& out, int index);
void gGetTOPDataName(std::wstring& out, int index);
// The help of the built-in (or help-only element) at position of text; "" when none.
std::wstring gGetFncTip(const std::wstring& text, int position);
// Sets system parameter index 0..5 for later runs; other indexes do nothing.
// Callable from any thread.
void gSetSysParamValue(unsigned index, float value);

namespace quantcore {

float sysParamValue(unsigned index);  // 0 for an index outside 0..5

// Reserved-word id of an exact upper-case word (rows with id 65535 skipped), or 0.
int findReservedWord(std::string_view word);
// The first reserved word with that id (65535 excluded), or null.
const char* reservedWordOfId(int id);

// Character classes of the lexer, by byte value.
enum CharClass : uint8_t { kClassOperator, kClassWord, kClassDigit, kClassQuote, kClassEnd };
CharClass charClass(unsigned char byte);

}  // namespace quantcore
