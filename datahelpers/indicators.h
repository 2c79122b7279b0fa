#pragma once
// The computing functions of the sixteen built-in indicators and the table
// that names them. Each kernel follows the IndexKernel contract of
// indexformula.h: inputs in the table's column order, outputs in its output
// order, all arrays `bars` long; output arrays may serve as work space; the
// caller's input arrays are only read.

#include <cstdint>

#include "datahelpers/indexformula.h"

namespace indicators {

std::uint8_t MACD(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t TRIX(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t BOLL(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t RSI(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t KDJ(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t DMI(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t BIAS(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t DMA(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t CR(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t OBOS(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t PSY(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t MA(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t MAVOL(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t AVGVOL(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t VOLRATE(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);
std::uint8_t SAR(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out);

struct ParamDef {
    const wchar_t* name;
    std::uint16_t def;
};
struct OutputDef {
    const wchar_t* name;
    std::int32_t style;
};

// One row of the built-in table. Arrays end at the counts.
struct Definition {
    const wchar_t* name;
    const wchar_t* title;
    std::int32_t kind;
    std::uint8_t paramCount;
    ParamDef params[5];
    std::uint8_t inputCount;
    std::int32_t inputs[4];
    std::uint8_t outputCount;
    OutputDef outputs[5];
    const wchar_t* usage;
    IndexKernel kernel;
};

inline constexpr int kCount = 16;
// The table, in its fixed order (number = position + 1).
const Definition* Table();

}  // namespace indicators
