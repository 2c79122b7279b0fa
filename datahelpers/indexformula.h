#pragma once
// CIndexFormula: one of the sixteen built-in classic indicators (MACD, TRIX,
// BOLL, ...), computed over caller-given bar series.
//
// Life of an object: Load(name) once, Input(...) once, Calculate() once.
// The caller owns the input arrays handed to Input and keeps them alive until
// Calculate has run; everything else belongs to the object. Copies are deep
// (they share nothing but the caller's input arrays).
//
// Missing values are kMissing (DBL_MAX), as in kernels.h. Every output array
// starts out missing, so bars an indicator does not compute read as missing.

#include <cstdint>
#include <string_view>
#include <vector>

struct stIndexParam {
    wchar_t name[32];
    wchar_t desc[128];
    std::uint16_t def;
    std::uint16_t value;
};

struct stIndexInput {
    std::int32_t column;  // eTitleID_T
    double* values;       // the caller's array
};

struct stIndexOutput {
    wchar_t name[32];
    std::int32_t style;  // handed to the caller unchanged
    std::uint8_t flag;   // always 0
    double* values;      // owned by the object
};

// kernel(inputs, bars, parameter values, parameter count, outputs) -> 0 on success.
using IndexKernel = std::uint8_t (*)(double** inputs, int bars, const std::uint16_t* params,
                                     std::uint8_t paramCount, double** outputs);

class CIndexFormula {
public:
    CIndexFormula();
    ~CIndexFormula();
    CIndexFormula(const CIndexFormula& other);
    CIndexFormula& operator=(const CIndexFormula& other);

    // 0 when the name is one of the built-in indicators (exact, case-sensitive),
    // 255 otherwise (the object is then empty).
    std::uint8_t Load(std::wstring_view name);
    // Bar times as qvdate (YYYYMMDD) or qvtime values; one input array per
    // input column of the indicator, in table order. Returns 0.
    std::uint8_t Input(int bars, const std::uint32_t* dates, double** inputs);
    std::uint8_t Input(int bars, const std::uint64_t* times, double** inputs);
    // Runs the kernel; its result (0 on success) is kept in m_result.
    std::uint8_t Calculate();
    bool Save() { return false; }

    std::int32_t m_number = 0;  // 1 to 16, 0 when none is loaded
    wchar_t m_name[16] = {};
    wchar_t m_title[64] = {};
    std::int32_t m_kind = 0;
    std::uint8_t m_result = 255;  // 255 until calculated
    std::uint16_t m_usageLength = 0;
    std::wstring_view Usage() const { return {m_usage.data(), m_usageLength}; }
    std::uint8_t m_paramCount = 0;
    std::vector<stIndexParam> m_params;
    std::int32_t m_bars = 0;
    std::uint8_t m_inputCount = 0;
    std::vector<stIndexInput> m_inputs;
    std::int32_t m_outputBars = 0;
    std::uint8_t m_outputCount = 0;
    std::vector<stIndexOutput> m_outputs;
    std::vector<std::int64_t> m_times;  // calendar seconds, one per bar
    double** m_lines = nullptr;         // the output arrays, after Calculate
    IndexKernel m_kernel = nullptr;
    std::vector<double*> m_inputPointers;
    std::vector<double*> m_outputPointers;
    std::vector<std::uint16_t> m_paramValues;

private:
    void Reset();
    void MakeOutputs(int bars);
    void Rebind();

    std::vector<wchar_t> m_usage;
    std::vector<std::vector<double>> m_outputValues;
};
