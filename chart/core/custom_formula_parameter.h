#pragma once
// Custom parameter values of indicator formulas, by group type and formula
// name, read once from custom_para.xml of the installation.
//
// Threads: UI thread (filled when the library loads).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The formulas of one group type.
class CCustomFormulaParameter {
public:
    virtual ~CCustomFormulaParameter() = default;
    std::map<std::wstring, std::vector<float>> parameters;
};

class CCustomFormulaParameterMgr {
public:
    // The store of the installation; the first call loads sys/custom_para.xml.
    static CCustomFormulaParameterMgr& instance();

    CCustomFormulaParameterMgr() = default;
    virtual ~CCustomFormulaParameterMgr() = default;

    // Reads the file; what was filed before a fault stays. False when the
    // file is missing or not well-formed.
    bool load(const std::filesystem::path& file);
    // Files the list under the type and name; a name already filed for the
    // type keeps its first list.
    void add_Parameters(int type, const std::wstring& formula, const std::vector<float>& values);
    // The list filed under the type and name, or null.
    const std::vector<float>* find(int type, const std::wstring& formula) const;

    std::map<int, CCustomFormulaParameter> groups;
};
