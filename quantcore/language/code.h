#pragma once
// The compiled form of a formula: a flat postfix array of 8-byte code items.
// This layout is the contract between the compiler and the interpreter and
// is stored (compressed) in formula records, so it is a file format.

#include <cstdint>
#include <cstring>

struct tagCODE {
    int32_t nOpr;       // operation code, or the id of a built-in function
    uint32_t dwValue;   // operand: a float, or a packed index with flag bytes

    float GetFloat() const {
        float f;
        std::memcpy(&f, &dwValue, sizeof f);
        return f;
    }
    void SetFloat(float f) { std::memcpy(&dwValue, &f, sizeof f); }
    uint16_t Index() const { return static_cast<uint16_t>(dwValue & 0xFFFF); }
    uint8_t Byte(int n) const { return static_cast<uint8_t>((dwValue >> (8 * n)) & 0xFF); }
    void SetByte(int n, uint8_t b) {
        dwValue = (dwValue & ~(0xFFu << (8 * n))) | (static_cast<uint32_t>(b) << (8 * n));
    }
};
static_assert(sizeof(tagCODE) == 8);

namespace quantcore {

// Capacity of a record's live code buffer, in items.
inline constexpr int kCodeCapacity = 256000;
// The stored code is restored before a run up to this many items; the
// compiler refuses longer code so that every stored formula can run.
inline constexpr int kMaxStoredCodeItems = 64000;

// Value kinds of expressions (compiler) and stack entries (interpreter).
enum ValueKind : int {
    kKindNone = 1,
    kKindNumber = 2,
    kKindSeries = 4,
    kKindString = 8,
    kKindPercent = 16,
};

// Operation codes the compiler emits besides built-in ids.
enum OpCode : int32_t {
    OP_ADD = 31, OP_SUB = 32, OP_MUL = 33, OP_DIV = 34,
    OP_EQ = 39, OP_NE = 40, OP_GT = 41, OP_GE = 42, OP_LT = 43, OP_LE = 44,
    OP_AND = 45, OP_OR = 46,
    OP_NUMBER = 65, OP_PARAM = 66, OP_VAR = 67, OP_ASSIGN = 68,
    OP_REFERENCE = 70, OP_STRING = 71, OP_PERCENT = 72,
    OP_JUMP_FALSE = 768, OP_JUMP = 769, OP_EXIT = 770,
    OP_FOR_INC = 773, OP_FOR_DEC = 774,
    OP_IF_MARK = 784, OP_BEGIN = 786, OP_END = 787, OP_ELSE = 789,
    OP_LOOP_TEST = 794, OP_BREAK = 797,
    OP_VARIABLE_BEGIN = 819, OP_VARIABLE_END = 820,
    OP_ARRAY_DECL = 848, OP_ARRAY_INIT = 849,
    OP_DATA_SET = 864,
    OP_SCRIPT = 65281,
};

// Kind byte (b3) of a reference item.
enum ReferenceKind : uint8_t {
    kRefFormula = 0,      // +1 with ## (period of the run's own alignment)
    kRefExplorer = 2,
    kRefSystem = 4,
    kRefStockData = 64,
    kRefLibrary = 128,
};

// Period codes carried in byte b1 of a reference item; compiler, interpreter
// and source regeneration share this one encoding (0: the run's own period).
enum ReferencePeriod : uint8_t {
    kPeriodNone = 0, kPeriodDay = 1, kPeriodWeek = 2, kPeriodMonth = 3, kPeriodQuarter = 4,
    kPeriodYear = 5, kPeriodMin1 = 6, kPeriodMin5 = 7, kPeriodMin15 = 8, kPeriodMin30 = 9,
    kPeriodMin60 = 10, kPeriodTimeShare = 11,
};

inline uint32_t packIndex(uint32_t index, uint8_t b2 = 0, uint8_t b3 = 0) {
    return (index & 0xFFFF) | (static_cast<uint32_t>(b2) << 16) | (static_cast<uint32_t>(b3) << 24);
}
inline uint32_t packBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return b0 | (static_cast<uint32_t>(b1) << 8) | (static_cast<uint32_t>(b2) << 16) |
           (static_cast<uint32_t>(b3) << 24);
}

}  // namespace quantcore
