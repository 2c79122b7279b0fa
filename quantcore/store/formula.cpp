/*
 * Manages the code, the copies and the derived texts of a formula record. Code has two forms:
 * save_code compresses the live items into m_pCodeData through EncodeCode, and generate_code
 * expands them again through DecodeCode. Nothing keeps the two in step, so edits made by the
 * set_code methods or push_code reach the stored form only after save_code. CopyFrom takes over
 * both forms and empties the split caches, which the text getters refill at first use.
 */
#include "quantcore/store/formula.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula_text.h"
#include "quantcore/store/lzhuf.h"

CFormula::~CFormula() = default;

void CFormula::set_cloud(bool cloud) {
    m_bCloud = cloud;
    // Only setting has side effects: set_cloud(false) leaves the flag bit and m_bSaveToFile as an
    // earlier set_cloud(true) made them.
    if (cloud) {
        m_dwFlags |= 0x8;
        m_bSaveToFile = 0;
    }
}

// ---- code buffer ----

void CFormula::new_code() {
    // The old buffer is released before the new one is allocated, so the two never take up memory
    // together.
    m_pCode.reset();
    // Items past the count are never read, so the buffer is left uninitialised.
    m_pCode.reset(new tagCODE[quantcore::kCodeCapacity]);
    m_nCodeCount = 0;
}

void CFormula::clean_code() {
    m_pCode.reset();
    m_nCodeCount = 0;
}

void CFormula::generate_code() {
    new_code();
    m_nCodeCount = DecodeCode(m_pCode.get());
}

int CFormula::save_code() { return EncodeCode(m_pCode.get(), m_pCode ? m_nCodeCount : 0); }

int CFormula::save_code(const tagCODE* code, int count) { return EncodeCode(code, count); }

void CFormula::copy_code(tagCODE* target) const {
    // The target needs room for get_code_size() items; without a live buffer it is left untouched.
    if (target && m_pCode && m_nCodeCount > 0) std::memcpy(target, m_pCode.get(), sizeof(tagCODE) * m_nCodeCount);
}

void CFormula::set_code_value(int index, int32_t value) {
    if (m_pCode && index >= 0 && index < m_nCodeCount) m_pCode[index].dwValue = static_cast<uint32_t>(value);
}

void CFormula::set_code_value(int index, float value) {
    if (m_pCode && index >= 0 && index < m_nCodeCount) m_pCode[index].SetFloat(value);
}

void CFormula::set_code_opertor(int index, int32_t opr) {
    if (m_pCode && index >= 0 && index < m_nCodeCount) m_pCode[index].nOpr = opr;
}

void CFormula::set_code_byte_4(int index, uint8_t byte) {
    if (m_pCode && index >= 0 && index < m_nCodeCount) m_pCode[index].SetByte(3, byte);
}

void CFormula::push_code(const tagCODE& item) {
    if (!m_pCode) new_code();
    // At kCodeCapacity items a further one is dropped and the count stays as it is.
    if (m_nCodeCount < quantcore::kCodeCapacity) m_pCode[m_nCodeCount++] = item;
}

namespace {
// Frees the coder state through its own function, also when an exception leaves the coding method.
struct StateDeleter {
    void operator()(quantcore::LzhufState* s) const { quantcore::lzhuf_free_state(s); }
};
using StatePtr = std::unique_ptr<quantcore::LzhufState, StateDeleter>;
}  // namespace

int CFormula::EncodeCode(const tagCODE* code, int count) {
    // The former stored code goes first, so when the coder returns 0 or less the record holds none
    // and the result is 0.
    m_pCodeData.reset();
    m_nCodeSize = 0;
    if (!code || count <= 0) count = 0;
    // Items are stored in their little-endian file layout.
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * sizeof(tagCODE));
    if (count) std::memcpy(bytes.data(), code, bytes.size());
    std::unique_ptr<uint8_t[]> scratch(new uint8_t[quantcore::kLzhufCapacity]);
    StatePtr state(quantcore::lzhuf_new_state());
    int size = quantcore::lzhuf_encode(static_cast<int>(bytes.size()), bytes.data(), scratch.get(), state.get());
    if (size > 0) {
        m_pCodeData.reset(new uint8_t[size]);
        std::memcpy(m_pCodeData.get(), scratch.get(), size);
        m_nCodeSize = size;
    }
    return m_nCodeSize;
}

int CFormula::DecodeCode(tagCODE* code) {
    if (!code || !m_pCodeData || m_nCodeSize <= 0) return 0;
    std::unique_ptr<uint8_t[]> scratch(new uint8_t[quantcore::kLzhufCapacity]);
    StatePtr state(quantcore::lzhuf_new_state());
    int bytes = quantcore::lzhuf_decode(m_pCodeData.get(), m_nCodeSize, scratch.get(), state.get());
    // The division drops an incomplete item at the end: bytes for two and a half items give 2.
    int items = bytes / static_cast<int>(sizeof(tagCODE));
    if (items > quantcore::kMaxStoredCodeItems) items = quantcore::kMaxStoredCodeItems;
    std::memcpy(code, scratch.get(), static_cast<size_t>(items) * sizeof(tagCODE));
    return items;
}

// ---- copying ----

void CFormula::ClearArrays() {
    m_pCodeData.reset();
    m_nCodeSize = 0;
    m_piLabelPlace.reset();
    m_nLabelCount = 0;
    m_pdwVarIndex.reset();
    m_nVarIndexCount = 0;
    m_vecReference.clear();
    m_vecOutput.clear();
}

// Makes a deep copy, and does nothing for null or for the record itself. Working fields such as
// m_nID, m_nMark and m_nCompileState are not taken over, so the target keeps its own.
void CFormula::CopyFrom(const CFormula* other) {
    if (!other || other == this) return;
    const CFormula& o = *other;
    m_nVersion = o.m_nVersion;
    m_nType = o.m_nType;
    m_strName = o.m_strName;
    m_strPY = o.m_strPY;
    m_strDescription = o.m_strDescription;
    m_tModified = o.m_tModified;
    m_strReserved = o.m_strReserved;
    m_dwAttrB = o.m_dwAttrB;
    m_dwAttrA = o.m_dwAttrA;
    m_dwKey = o.m_dwKey;
    m_dwUserID = o.m_dwUserID;
    m_strSource = o.m_strSource;
    m_wReserved = o.m_wReserved;
    m_wParamCount = o.m_wParamCount;
    m_strExtraText = o.m_strExtraText;
    m_strUsage = o.m_strUsage;
    m_strGroup = o.m_strGroup;
    m_bSystem = o.m_bSystem;
    m_dwFlags = o.m_dwFlags;
    m_wUseFlags = o.m_wUseFlags;
    m_wReserved2 = o.m_wReserved2;
    m_nPeriod = o.m_nPeriod;
    m_bSaveToFile = o.m_bSaveToFile;
    m_nLoadFlag = o.m_nLoadFlag;
    m_nAttrC = o.m_nAttrC;
    m_strDrawString = o.m_strDrawString;
    m_strVarNames = o.m_strVarNames;
    m_strScripts = o.m_strScripts;
    // piece() splits only when its cache is empty, so pieces left from the former texts would
    // otherwise be returned for the new ones.
    m_arrDrawString.clear();
    m_arrVarName.clear();
    m_arrScript.clear();
    ClearArrays();

    if (o.m_pCode) {
        // new_code allocates the full capacity and sets the count to 0, so the count is assigned
        // after it and push_code can still append to the copy.
        new_code();
        m_nCodeCount = o.m_nCodeCount;
        std::memcpy(m_pCode.get(), o.m_pCode.get(), sizeof(tagCODE) * m_nCodeCount);
    } else {
        clean_code();
    }
    if (o.m_pCodeData && o.m_nCodeSize > 0) {
        m_nCodeSize = o.m_nCodeSize;
        m_pCodeData.reset(new uint8_t[m_nCodeSize]);
        std::memcpy(m_pCodeData.get(), o.m_pCodeData.get(), m_nCodeSize);
    }
    if (o.m_piLabelPlace && o.m_nLabelCount > 0) {
        m_nLabelCount = o.m_nLabelCount;
        m_piLabelPlace.reset(new int32_t[m_nLabelCount]);
        std::memcpy(m_piLabelPlace.get(), o.m_piLabelPlace.get(), sizeof(int32_t) * m_nLabelCount);
    }
    if (o.m_pdwVarIndex && o.m_nVarIndexCount > 0) {
        m_nVarIndexCount = o.m_nVarIndexCount;
        m_pdwVarIndex.reset(new uint32_t[m_nVarIndexCount]);
        std::memcpy(m_pdwVarIndex.get(), o.m_pdwVarIndex.get(), sizeof(uint32_t) * m_nVarIndexCount);
    }
    // The count is not trusted as an array bound: a count of 20 still copies 16 entries.
    int params = std::min<int>(m_wParamCount, kMaxFormulaParams);
    for (int i = 0; i < params; ++i) {
        m_strParamName[i] = o.m_strParamName[i];
        m_param[i] = o.m_param[i];
        m_fParamValue[i] = o.m_fParamValue[i];
    }
    m_vecReference = o.m_vecReference;
    // Each record owns its output lines, so the items are duplicated rather than shared.
    for (const auto& line : o.m_vecOutput)
        m_vecOutput.push_back(std::make_unique<CFormulaResultItem>(*line));

    // m_nType was already assigned above, so the class comparison decides. Copying a CIndicator
    // into a CExploration brings over the common members only.
    if (o.m_nType == m_nType && typeid(o) == typeid(*this)) CopyKindFrom(o);
}

CFormula* CFormula::clone() const {
    // The virtual CopyFrom fills the new record, and ownership passes to the caller as a raw
    // pointer.
    CFormula* copy = new_formula_of_kind(m_nType);
    if (copy) copy->CopyFrom(this);
    return copy;
}

// ---- texts ----

std::wstring CFormula::GetLongName() const {
    static const wchar_t* const kTags[] = {L"INDI", L"EXPL", L"TRAD", L"CLRK"};
    // Type 0 with the name MA gives INDI_MA; a type outside 0 to 3 has an empty tag and gives _MA.
    std::wstring tag = (m_nType >= 0 && m_nType < 4) ? kTags[m_nType] : L"";
    return tag + L"_" + m_strName;
}

namespace {
// Splits on the first request and answers later ones from the cache. The cache is not compared
// with the joined text again, so code that changes that text must also clear its cache.
std::wstring piece(const std::wstring& joined, std::vector<std::wstring>& cache, int i, const char* separator) {
    if (i < 0) throw std::invalid_argument("negative list index");
    if (cache.empty() && !joined.empty())
        quantcore::split_joined_text(quantcore::wstring2string(joined), cache, separator);
    return static_cast<size_t>(i) < cache.size() ? cache[i] : std::wstring();
}
}  // namespace

std::wstring CFormula::GetDrawString(int i) {
    // Records of version 258 or older separated their draw strings with '9'.
    return piece(m_strDrawString, m_arrDrawString, i, m_nVersion <= 258 ? "9" : "\xFF");
}

std::wstring CFormula::GetVarName(int i) { return piece(m_strVarNames, m_arrVarName, i, "\xFF"); }

std::wstring CFormula::GetScriptString(int i) { return piece(m_strScripts, m_arrScript, i, "\xFF"); }

std::wstring CFormula::GetParamsEquStr(const float* values) const {
    std::wstring out;
    for (int i = 0; i < std::min<int>(m_wParamCount, kMaxFormulaParams); ++i) {
        // Null values print each parameter as 0, and each entry ends with a space, the last one
        // included.
        out += m_strParamName[i] + L"=" + quantcore::number_text(values ? values[i] : 0.f) + L" ";
    }
    return out;
}

void CFormula::GetPY() {
    std::string narrow = quantcore::wstring2string(m_strName);
    if (narrow.size() > 127) narrow.resize(127);
    m_strPY = quantcore::string2wstring(quantcore::pinyin_initials(narrow));
}

int CFormula::transform_qvPeriod(int period) {
    // Maps period numbers of older records to the current ones: 2 becomes 11 and 8 becomes 1.
    // Entries without a counterpart give 0, as does a number outside 0 to 20.
    static constexpr int kTable[21] = {0, 0, 11, 6, 7, 8, 9, 10, 1, 2, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (period < 0 || period > 20) return 0;
    return kTable[period];
}
