#pragma once
// Compile error codes 0..52 and their message texts.

#include <string>

// The message of compile error code 0..52; "" for any other value (run-time
// error codes have no text).
std::wstring get_ErrorByErrCode(int code);

namespace quantcore {

enum CompileError : int {
    ERR_NONE = 0,
    ERR_NO_OUTPUT = 2,
    ERR_SYNTAX = 3,
    ERR_MISSING_SEMICOLON = 4,
    ERR_PARENTHESIS = 6,
    ERR_QUOTE = 8,
    ERR_KIND = 15,
    ERR_NUMBER = 16,
    ERR_ARG_COUNT = 17,
    ERR_RESERVED_TARGET = 19,
    ERR_WORD_TOO_LONG = 20,
    ERR_NOT_STORABLE = 21,  // code, references or nesting beyond what the compiled form can hold
    ERR_UNDEFINED = 22,
    ERR_DUPLICATE_OUTPUT = 23,
    ERR_PERIOD = 27,
    ERR_NO_SUCH_FORMULA = 29,
    ERR_DEFAULT_RANGE = 31,
    ERR_STEP = 32,
    ERR_EXPLORATION_OUTPUTS = 34,
    ERR_TRADE_OUTPUT = 38,
    ERR_DATA_NAME = 39,
    ERR_STRING_TOO_LONG = 40,
    ERR_DRAWING_KIND = 41,
    ERR_OUTPUT_KIND = 42,
    ERR_TOO_MANY_STRINGS = 43,
    ERR_TOO_MANY_PARAMS = 44,
    ERR_PARAM_VALUES = 46,
    ERR_ELEMENT_VALUE = 48,
    ERR_SUBSCRIPT = 49,
    ERR_FIRST_ARG_VARIABLE = 50,
    ERR_SELF_REFERENCE = 51,
};

inline constexpr int kLastCompileError = 52;

}  // namespace quantcore
