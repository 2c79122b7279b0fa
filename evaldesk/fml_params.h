#pragma once
// CFmlParams: the user's own parameter values of formulas for the charts,
// one CFmlParamsItem per formula, kept in "Data/Params.dfp" under the
// program folder. Records are bound to their formulas by name at Load.
//
// Threads: UI thread only; no lock.

#include <cstdint>
#include <string>

#include "quantcore/language/draw_item.h"
#include "quantcore/store/formula.h"

namespace quantcore {
class BinaryInArchive;
class BinaryOutArchive;
}  // namespace quantcore

class CFmlParamsItem : public CBaseObject {
public:
    // The record version written to the file; versions above 256 carry a key.
    static const unsigned long m_dwVersion = 257;
    static const CRuntimeClass classCFmlParamsItem;
    static CBaseObject* CreateObject();
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFmlParamsItem; }

    CFmlParamsItem() = default;
    // Takes the formula's name, kind, parameter count and current values.
    CFmlParamsItem(CFormula* formula, int tag, int key);
    ~CFmlParamsItem() override = default;

    // Reads one record; throws quantcore::archive_exception on damaged bytes.
    void load(quantcore::BinaryInArchive& in);
    void save(quantcore::BinaryOutArchive& out) const;

    int m_nTag = 1;
    CFormula* m_pFormula = nullptr;  // not owned
    int m_nFormulaType = 0;
    std::wstring m_strName;
    int m_nValueCount = 0;
    float m_fValues[kMaxFormulaParams] = {};
    // Records of version 256 and older carry no key; they match any lookup.
    int m_nKey = -1;
};

class CFmlParams : public CBaseArray {
public:
    static constexpr uint32_t kFileMagic = 0xFFFFFFF3u;
    static constexpr uint32_t kFileVersion = 257;

    ~CFmlParams() override;
    // The process's one, filled by the store's loading, which runs first when
    // it has not (quantcore/store/store_loading.h).
    static CFmlParams* instance();

    // Reads "<folder>/Data/Params.dfp" and keeps the path for Save; records
    // whose formula the process-wide store lacks are dropped. 1 when read;
    // 0 for an empty folder, a missing file, a wrong magic, a newer version,
    // or damaged bytes (the store is then emptied).
    int Load(std::wstring folder);
    // Writes every record to the kept path through a temporary file; 1 on
    // success, 0 on any failure (the old file then stays).
    int Save();

    CFmlParamsItem* GetItem(CFormula* formula, int ignored, int key) const;
    // The record's values, or null without a record or when the formula's
    // parameter count changed since the values were taken.
    float* GetParams(CFormula* formula, int ignored, int key) const;
    // Deletes the formula's records: all of them with mode 0 or below, else
    // only those whose key equals `key`. Does not save.
    void DeleteItemByFml(CFormula* formula, int mode, int key);

    const std::wstring& path() const { return m_strPath; }

    static CFmlParams _instance;

private:
    CFmlParams() = default;
    std::wstring m_strPath;
};

namespace evaldesk {
// Text in the framework's archive form: the wide form is always written;
// both the wide and the narrow (GBK) form are read. Lengths are checked
// against the bytes left.
void writeArchiveString(quantcore::BinaryOutArchive& out, const std::wstring& text);
std::wstring readArchiveString(quantcore::BinaryInArchive& in);
}  // namespace evaldesk
