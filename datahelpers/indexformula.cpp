/*
 * Runs a named indicator over the caller's bar series. Load copies the indicator's description,
 * default parameters and kernel from the table, Input records the bar times and input pointers and
 * prepares the outputs, and Calculate passes it all to the kernel. The results live in
 * m_outputValues, while the output records, m_outputPointers and m_lines only point to them, so
 * Rebind must follow any change to that storage. Input relies on the input list made by Load,
 * hence the fixed order of calls.
 */
#include "datahelpers/indexformula.h"

#include <cwchar>

#include "datahelpers/indicators.h"
#include "datahelpers/kernels.h"
#include "datahelpers/qvtime.h"

namespace {

template <std::size_t N>
void copyText(wchar_t (&field)[N], const wchar_t* text) {
    // wcsncpy writes no terminator when the text fills its limit, so the last element is set by
    // hand; longer text is cut to N - 1 characters.
    std::wcsncpy(field, text, N - 1);
    field[N - 1] = L'\0';
}

}  // namespace

CIndexFormula::CIndexFormula() = default;
CIndexFormula::~CIndexFormula() = default;

CIndexFormula::CIndexFormula(const CIndexFormula& other) { *this = other; }

// A memberwise copy would leave the output records and m_lines pointing into the other object. So
// the data is copied first and Rebind then redirects the pointers; m_lines stays null when the
// source was not calculated.
CIndexFormula& CIndexFormula::operator=(const CIndexFormula& other) {
    if (this == &other) return *this;
    m_number = other.m_number;
    std::wmemcpy(m_name, other.m_name, 16);
    std::wmemcpy(m_title, other.m_title, 64);
    m_kind = other.m_kind;
    m_result = other.m_result;
    m_usageLength = other.m_usageLength;
    m_usage = other.m_usage;
    m_paramCount = other.m_paramCount;
    m_params = other.m_params;
    m_bars = other.m_bars;
    m_inputCount = other.m_inputCount;
    m_inputs = other.m_inputs;  // the caller's arrays are shared, never owned
    m_outputBars = other.m_outputBars;
    m_outputCount = other.m_outputCount;
    m_outputs = other.m_outputs;
    m_times = other.m_times;
    m_kernel = other.m_kernel;
    m_inputPointers = other.m_inputPointers;
    m_paramValues = other.m_paramValues;
    m_outputValues = other.m_outputValues;
    const bool calculated = other.m_lines != nullptr;
    Rebind();
    m_lines = calculated ? m_outputPointers.data() : nullptr;
    return *this;
}

// Points the output records and pointers at this object's own arrays.
void CIndexFormula::Rebind() {
    m_outputPointers.assign(m_outputs.size(), nullptr);
    for (std::size_t k = 0; k < m_outputs.size(); ++k) {
        // Before Input, and with zero bars, there is no storage and the pointer is null.
        double* values = k < m_outputValues.size() && !m_outputValues[k].empty() ? m_outputValues[k].data()
                                                                                 : nullptr;
        m_outputs[k].values = values;
        m_outputPointers[k] = values;
    }
}

void CIndexFormula::Reset() { *this = CIndexFormula(); }

std::uint8_t CIndexFormula::Load(std::wstring_view name) {
    Reset();  // a second Load starts from an empty object
    const indicators::Definition* table = indicators::Table();
    const indicators::Definition* def = nullptr;
    for (int i = 0; i < indicators::kCount; ++i) {
        if (name == table[i].name) {
            def = &table[i];
            // The number is the table position plus one, so reordering the table renumbers the
            // indicators.
            m_number = i + 1;
            break;
        }
    }
    if (def == nullptr) return 255;

    m_kind = def->kind;
    copyText(m_name, def->name);
    copyText(m_title, def->title);
    std::size_t usage = std::wcslen(def->usage);
    if (usage > 1024) usage = 1024;
    m_usage.assign(def->usage, def->usage + usage);
    // The terminator is stored but not counted in m_usageLength.
    m_usage.push_back(L'\0');
    m_usageLength = static_cast<std::uint16_t>(usage);
    m_kernel = def->kernel;

    m_paramCount = def->paramCount;
    for (int k = 0; k < def->paramCount; ++k) {
        stIndexParam param{};
        copyText(param.name, def->params[k].name);
        copyText(param.desc, def->params[k].name);
        param.def = param.value = def->params[k].def;
        m_params.push_back(param);
        // The kernel reads this copy, so changing only m_params[k].value has no effect on
        // Calculate.
        m_paramValues.push_back(def->params[k].def);
    }
    m_inputCount = def->inputCount;
    for (int k = 0; k < def->inputCount; ++k) m_inputs.push_back(stIndexInput{def->inputs[k], nullptr});
    m_inputPointers.assign(def->inputCount, nullptr);
    m_outputCount = def->outputCount;
    for (int k = 0; k < def->outputCount; ++k) {
        stIndexOutput output{};
        copyText(output.name, def->outputs[k].name);
        output.style = def->outputs[k].style;
        m_outputs.push_back(output);
    }
    return 0;
}

void CIndexFormula::MakeOutputs(int bars) {
    m_bars = m_outputBars = bars;
    // Outputs start missing: bars an indicator leaves alone read as missing,
    // never as left-over memory.
    m_outputValues.assign(m_outputs.size(), std::vector<double>(bars > 0 ? bars : 0, kMissing));
    // Results of an earlier run are withdrawn until Calculate runs again.
    m_lines = nullptr;
    m_result = 255;
    Rebind();
}

std::uint8_t CIndexFormula::Input(int bars, const std::uint32_t* dates, double** inputs) {
    m_times.assign(bars > 0 ? bars : 0, 0);
    for (int i = 0; i < bars; ++i) m_times[i] = qvdate_to_time_t(dates[i]);
    // Only the pointers are kept, not the data. The array must hold one entry per input column of
    // the loaded indicator.
    for (std::size_t k = 0; k < m_inputs.size(); ++k) m_inputs[k].values = m_inputPointers[k] = inputs[k];
    MakeOutputs(bars);
    return 0;
}

std::uint8_t CIndexFormula::Input(int bars, const std::uint64_t* times, double** inputs) {
    m_times.assign(bars > 0 ? bars : 0, 0);
    for (int i = 0; i < bars; ++i) m_times[i] = qvtime_to_time_t(times[i]);
    for (std::size_t k = 0; k < m_inputs.size(); ++k) m_inputs[k].values = m_inputPointers[k] = inputs[k];
    MakeOutputs(bars);
    return 0;
}

std::uint8_t CIndexFormula::Calculate() {
    if (m_kernel == nullptr) return m_result;  // nothing loaded
    for (double* in : m_inputPointers)
        if (in == nullptr && m_bars > 0) return m_result;  // no inputs given
    // After Load without Input the pointer array is still empty, yet kernels such as MACD read
    // out[k] even for zero bars; this gives them one null entry per output.
    Rebind();
    m_result = m_kernel(m_inputPointers.data(), m_bars, m_paramValues.data(), m_paramCount,
                        m_outputPointers.data());
    m_lines = m_outputPointers.data();
    return m_result;
}
