#pragma once
// CFormula: one formula of the store with its identity, parameters, source,
// compiled code (a compressed stored form and a live form the interpreter
// reads) and the tables the compiler derives from the source. Public data
// members are read directly by the other deliverables; their order and widths
// are part of the exported interface.
//
// A record is not locked: callers hold the formula tree's lock or work on a
// private clone. The record owns everything it points to.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quantcore/language/code.h"
#include "quantcore/language/result_item.h"

struct st_conditon_param;  // the selection condition kept with an indicator

namespace quantcore {
class BinaryInArchive;
class BinaryOutArchive;
class OldArchive;
}  // namespace quantcore

enum enum_formula_type : int32_t {
    FORMULA_INDICATOR = 0,
    FORMULA_EXPLORATION = 1,
    FORMULA_TRADE_SYSTEM = 2,
    FORMULA_CANDLES_FORM = 3,
};

enum enum_cloud_index_type : int32_t { CLOUD_INDEX_NONE = 0 };

struct tagPARAM {
    float fDefault = 0;
    float fMin = 0;
    float fMax = 0;
    float fStep = 0;
};
static_assert(sizeof(tagPARAM) == 16);

inline constexpr int kMaxFormulaParams = 16;

class CFormula {
public:
    virtual ~CFormula();
    // Reads the current layout into a freshly constructed record; throws
    // archive_exception on a short read or a damaged block.
    virtual void load(quantcore::BinaryInArchive& in);
    // Reads the older layout (read only); throws archive_exception at its end.
    virtual void load(quantcore::OldArchive& in);
    // Writes the current layout.
    virtual void save(quantcore::BinaryOutArchive& out) const;
    virtual void CopyFrom(const CFormula* other);

    std::wstring m_strDrawString;
    std::wstring m_strVarNames;
    std::wstring m_strScripts;
    std::vector<std::wstring> m_arrDrawString, m_arrVarName, m_arrScript;  // split caches
    int16_t m_wReserved = 0;
    uint16_t m_wParamCount = 0;
    std::wstring m_strParamName[kMaxFormulaParams];
    tagPARAM m_param[kMaxFormulaParams];
    float m_fParamValue[kMaxFormulaParams] = {};
    std::wstring m_strExtraText;
    std::wstring m_strUsage;
    int64_t m_tModified = 0;
    int32_t m_bSystem = 0;
    uint32_t m_dwFlags = 0;
    uint16_t m_wUseFlags = 0;
    int16_t m_wReserved2 = 0;
    int32_t m_nPeriod = 1;
    int32_t m_nCodeSize = 0;
    std::unique_ptr<uint8_t[]> m_pCodeData;
    int32_t m_nLabelCount = 0;
    std::unique_ptr<int32_t[]> m_piLabelPlace;
    int32_t m_nVarIndexCount = 0;
    std::unique_ptr<uint32_t[]> m_pdwVarIndex;
    std::vector<std::unique_ptr<CFormulaResultItem>> m_vecOutput;
    std::vector<std::pair<std::wstring, std::wstring>> m_vecReference;
    int32_t m_bSaveToFile = 1;
    int32_t m_nMark = 0;
    int32_t m_nLoadFlag = 0;
    int32_t m_nAttrC = 0;
    int32_t m_nRuntime1 = 1, m_nRuntime2 = 0;
    int32_t m_nCompileState = 0;
    int32_t m_nID = -1;
    int32_t m_nType = FORMULA_INDICATOR;
    std::unique_ptr<tagCODE[]> m_pCode;
    int32_t m_nCodeCount = 0;
    std::wstring m_strGroup;
    std::wstring m_strName;
    int32_t m_nVersion = 0x13329B2;
    std::wstring m_strPY;
    std::wstring m_strDescription;
    uint8_t m_abReserved[20] = {};
    std::wstring m_strReserved;
    uint32_t m_dwAttrB = 0;
    uint32_t m_dwAttrA = 0;
    uint32_t m_dwKey = 0;
    uint32_t m_dwUserID = 0;
    std::wstring m_strSource;
    int32_t m_nIndexClass = 0;
    bool m_bCloud = false;
    int32_t m_nCloudIndexType = CLOUD_INDEX_NONE;

    // ---- accessors ----
    const std::wstring& group_name() const { return m_strGroup; }
    void SetGroup(const std::wstring& group) { m_strGroup = group; }
    void set_name(const std::wstring& name) { m_strName = name; }
    const std::wstring& get_py() const { return m_strPY; }
    void set_py(const std::wstring& py) { m_strPY = py; }
    uint32_t user_id() const { return m_dwUserID; }
    void set_user_id(uint32_t id) { m_dwUserID = id; }
    int type() const { return m_nType; }
    const std::wstring& description() const { return m_strDescription; }
    const std::wstring& source_code() const { return m_strSource; }
    int64_t modified_time() const { return m_tModified; }
    uint32_t key() const { return m_dwKey; }
    bool is_cloud() const { return m_bCloud; }
    // Setting the cloud flag also marks the record fully protected and keeps it out of the files.
    void set_cloud(bool cloud);
    int cloud_index_type() const { return m_nCloudIndexType; }
    void set_cloud_index_type(int type) { m_nCloudIndexType = type; }

    // ---- code buffer ----
    void new_code();       // fresh live buffer of kCodeCapacity items, count 0
    void clean_code();     // no live buffer, count 0
    void generate_code();  // fresh live buffer filled from the stored code
    int save_code();       // stores the live code
    int save_code(const tagCODE* code, int count);
    tagCODE* get_code() { return m_pCode.get(); }
    int get_code_size() const { return m_nCodeCount; }
    void copy_code(tagCODE* target) const;
    void set_code_value(int index, int32_t value);
    void set_code_value(int index, float value);
    void set_code_opertor(int index, int32_t opr);
    void set_code_byte_4(int index, uint8_t byte);
    void push_code(const tagCODE& item);
    // Compiles the record again and returns the regenerated source, GBK.
    // Defined by the language library, which holds the compiler.
    std::string generate_source();
    // Two lines: whether the code looks at later bars, and whether it holds
    // script or library calls. Defined with the executer (it binds the record
    // to an interpreter), in quantcore_formulas.
    std::wstring GetCheckTip();

    // Compresses count items into the stored code; returns the stored size.
    int EncodeCode(const tagCODE* code, int count);
    // Expands the stored code into code (room for kCodeCapacity items);
    // returns the number of whole items (at most kMaxStoredCodeItems).
    int DecodeCode(tagCODE* code);

    // ---- copying ----
    // A new record of the same kind filled by CopyFrom; null for an unknown kind.
    CFormula* clone() const;
    void ClearArrays();

    // ---- texts ----
    std::wstring GetName() const { return m_strName; }
    std::wstring GetNote() const { return m_strDescription.empty() ? m_strName : m_strDescription; }
    std::wstring GetLongName() const;
    // Piece i of a joined list, "" beyond the pieces; throws std::invalid_argument for i < 0.
    std::wstring GetDrawString(int i);
    std::wstring GetVarName(int i);
    std::wstring GetScriptString(int i);
    std::wstring GetParamsEquStr(const float* values) const;
    void GetPY();
    static int transform_qvPeriod(int period);
    static int transform_botPeriod(int) { return 0; }

    // ---- protection ----
    bool is_need_password() const;
    // True when the hash of the password (GBK) equals m_dwKey.
    bool verify_password(const std::wstring& password) const;
    // Stored code exists and either the full-protection bit is set or there is no source.
    bool is_full_crypt() const;
    void set_full_crypt();

protected:
    // The block key of the protected members, from fields that precede the blocks.
    std::string generator_key() const;
    void write_varNames(quantcore::BinaryOutArchive& out, const std::string& key) const;
    void write_drawString(quantcore::BinaryOutArchive& out, const std::string& key) const;
    void write_code_buff(quantcore::BinaryOutArchive& out, const std::string& key) const;
    void write_scripts(quantcore::BinaryOutArchive& out, const std::string& key) const;
    void write_source_code(quantcore::BinaryOutArchive& out, const std::string& key) const;
    void read_varNames(quantcore::BinaryInArchive& in, const std::string& key);
    void read_drawString(quantcore::BinaryInArchive& in, const std::string& key);
    void read_code_buff(quantcore::BinaryInArchive& in, const std::string& key);
    void read_scripts(quantcore::BinaryInArchive& in, const std::string& key);
    void read_source_code(quantcore::BinaryInArchive& in, const std::string& key);

    CFormula() { m_pCode.reset(); }
    // The kind-specific part of CopyFrom, called only between records of one kind.
    virtual void CopyKindFrom(const CFormula&) {}
};

// Exit rules of a trading system; the engine carries the twelve words.
class CStopSet {
public:
    static const uint32_t m_dwVersion = 256;
    virtual ~CStopSet() = default;
    CStopSet() = default;
    CStopSet(const CStopSet&) = default;
    CStopSet& operator=(const CStopSet&) = default;
    void CopyFrom(const CStopSet& other) { *this = other; }
    void load(quantcore::BinaryInArchive& in);
    // The older layout; this engine only reads it.
    void load(quantcore::OldArchive& in);
    void save(quantcore::BinaryOutArchive& out) const;

    int32_t m_nWord1 = 0;
    int32_t m_nWord1Bars = 20;
    int32_t m_bProfitTarget = 0;
    float m_fProfitTarget = 0.1f;
    int32_t m_bMaxLoss = 0;
    float m_fMaxLoss = 0.081f;
    int32_t m_bTrailing = 0;
    int32_t m_nTrailingBars = 4;
    float m_fTrailing = 0.081f;
    int32_t m_bSideways = 0;
    int32_t m_nSidewaysBars = 20;
    float m_fSideways = 0.051f;
};

class CIndicator : public CFormula {
public:
    static const uint32_t m_dwVersion = 257;
    CIndicator();
    ~CIndicator() override;
    void load(quantcore::BinaryInArchive& in) override;
    void load(quantcore::OldArchive& in) override;
    void save(quantcore::BinaryOutArchive& out) const override;
    int32_t m_nMainOverlay = 0;
    int32_t m_nMainChart = 0;
    std::vector<float> m_arrAxisLine;
    int32_t m_bHasCondition = 0;
    // The selection condition kept with the indicator; owned.
    std::unique_ptr<st_conditon_param> m_pCondition;

protected:
    void CopyKindFrom(const CFormula& other) override;
};

class CExploration : public CFormula {
public:
    static const uint32_t m_dwVersion = 256;
    CExploration() { m_nType = FORMULA_EXPLORATION; }
    void load(quantcore::BinaryInArchive& in) override;
    void load(quantcore::OldArchive& in) override;
    void save(quantcore::BinaryOutArchive& out) const override;
};

class CTradeSystem : public CFormula {
public:
    static const uint32_t m_dwVersion = 256;
    CTradeSystem() { m_nType = FORMULA_TRADE_SYSTEM; }
    void load(quantcore::BinaryInArchive& in) override;
    void load(quantcore::OldArchive& in) override;
    void save(quantcore::BinaryOutArchive& out) const override;
    int32_t m_nTradePrice[4] = {5, 5, 5, 5};
    uint32_t m_crSignal[4] = {0x000000FF, 0x0000FF00, 0x00FF00FF, 0x00FF0000};
    CStopSet m_stopSet;

protected:
    void CopyKindFrom(const CFormula& other) override;
};

class CCandlesForm : public CFormula {
public:
    static const uint32_t m_dwVersion = 256;
    CCandlesForm() { m_nType = FORMULA_CANDLES_FORM; }
    void load(quantcore::BinaryInArchive& in) override;
    void load(quantcore::OldArchive& in) override;
    void save(quantcore::BinaryOutArchive& out) const override;
};

// A new empty record of a kind 0..3, null for any other.
CFormula* new_formula_of_kind(int kind);
