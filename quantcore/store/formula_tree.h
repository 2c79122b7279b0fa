#pragma once
// CFormulaTree: the formula records held in memory, by unique name, with the
// per-kind lists of group names and the three modification flags that decide
// which formula file is written back. One process-wide instance holds every
// formula of the installation; callers also make short-lived trees of their
// own (import, export, the cloud catalogue).
//
// Threads and the lock: one reader/writer lock guards the name index and the
// group lists. Changes hold it exclusively; lookups by name and id and the
// full listing hold it shared. The kind-filtered listings and the tests
// without a record argument take it shared as well, since cloud formulas are
// changed from another thread. The lock is not re-entrant. Records are not
// guarded by the tree.
//
// Record lifetime: a pointer returned by a lookup stays valid until the record
// is replaced, removed with remove_formula, destroyed by clear, or the tree is
// destroyed. Code on another thread that wants to replace or remove records
// of the process-wide tree goes through run_on_owner, so that no record is
// destroyed under a reader on the owner's (user-interface) thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "quantcore/store/formula.h"

namespace quantcore {
class BinaryInArchive;
class BinaryOutArchive;
}  // namespace quantcore

struct st_formula_group {
    int32_t type = -1;
    std::wstring name;
};

struct st_formula_type {
    int32_t type = -1;
    std::wstring name;
    std::vector<st_formula_group> groups;
};

// Display name of a kind 0..3 ("技术指标", "条件选股", "交易系统", "五彩K线"); "" otherwise.
const wchar_t* formula_type_name(int kind);

inline constexpr int kFormulaFileVersion = 20130226;  // 0x013329B2
inline constexpr uint16_t kFormulaEndMark = 0xFFFF;
inline constexpr int kMaxKindsOrGroups = 10000;

class CFormulaTree {
public:
    CFormulaTree();
    virtual ~CFormulaTree();
    CFormulaTree(const CFormulaTree&) = delete;
    CFormulaTree& operator=(const CFormulaTree&) = delete;

    // The process's one, filled by the store's loading, which runs first when
    // it has not (quantcore/store/store_loading.h).
    static CFormulaTree* instance();

    // Set by the formula dialogs; read and cleared by Flash2File.
    int32_t m_bSysModified = 0;
    int32_t m_bUserModified = 0;
    int32_t m_bGroupModified = 0;

    // ---- records ----
    // Takes ownership; replaces (destroys) the record held under the same name.
    void AddFormula(CFormula* formula);
    // Takes the record out without destroying it; 1 when one was taken out.
    int RemoveFormula(CFormula* formula);
    bool remove_formula(const std::wstring& name);
    void rename_formula(const std::wstring& oldName, const std::wstring& newName);
    int IsExist(const CFormula* formula) const;
    bool is_exist_formula(const std::wstring& name) const;
    CFormula* GetFoumulaByName(const std::wstring& name) const;
    CFormula* GetFoumulaByID(int id) const;
    void get_formula(std::vector<CFormula*>& out) const;
    void get_formula(enum_formula_type kind, std::vector<CFormula*>& out, bool cloud) const;
    void get_formula(enum_formula_type kind, const std::wstring& group, std::vector<CFormula*>& out,
                     bool cloud) const;
    void clear();

    // ---- kinds and groups ----
    const st_formula_type& get_formula_type(enum_formula_type kind) const;
    bool is_exist_group(int kind, const std::wstring& name) const;
    void AddGroupName(const std::wstring& name, int kind);
    void RenameGroup(const std::wstring& oldName, const std::wstring& newName, int kind);
    int RemoveGroup(int kind, const std::wstring& name);

    // ---- paths ----
    void SetFmlFileName(const std::wstring& sysPath, const std::wstring& sysOrgPath,
                        const std::wstring& userPath);
    std::wstring GetSysOrgFile() const { return m_strSysOrgFile; }
    const std::wstring& GetSysFile() const { return m_strSysFile; }
    const std::wstring& GetUserFile() const { return m_strUserFile; }
    void set_cloud_saved_file_name(const std::wstring& path) { m_strCloudSavedFile = path; }
    std::wstring get_cloud_saved_file_name() const { return m_strCloudSavedFile; }

    // ---- errors ----
    // Keeps the text and hands it to the message-box presenter, when one is installed.
    void ShowError(const std::wstring& text);
    const std::wstring& GetLastError() const { return m_strLastError; }
    using ErrorPresenter = std::function<void(const std::wstring&)>;
    static void set_error_presenter(ErrorPresenter presenter);

    // ---- owner thread ----
    // The host installs how work reaches the owner's thread (a posted
    // message); run_on_owner runs fn at once on the owner's thread or without
    // a dispatcher, else hands it to the dispatcher.
    using Dispatcher = std::function<void(std::function<void()>)>;
    void set_owner_dispatcher(Dispatcher dispatcher, std::thread::id owner = std::this_thread::get_id());
    void run_on_owner(std::function<void()> fn);

    // ---- formula files (formula_files.cpp) ----
    int Load();
    int Load(const std::wstring& path);
    int Import(const std::wstring& path);
    void LoadFromArchive(quantcore::BinaryInArchive& in, int id, int indexClass, const std::wstring& name);
    int Save(int system);
    int Save(const std::wstring& path, int system);
    int Export(const std::wstring& path);
    // Writes the files the modification flags name. False when one could
    // not be written: its flag stays set and the failure is shown (ShowError).
    bool Flash2File();

private:
    // Each gives the formulas added; `fault` says why the file was not read
    // to its end mark (empty when it was).
    int loadCurrent(quantcore::BinaryInArchive& in, std::string& fault);
    int loadOlder(const std::vector<uint8_t>& bytes, std::string& fault);
    // Writes the records of one file (0 user, 1 system, 2 every record);
    // *error is 0 when the whole file was written and put in place, else
    // the reason (an errno).
    int write(const std::wstring& path, int which, int* error);
    void mergeKind(int kind, const std::wstring& name, const std::vector<std::wstring>& groups,
                   bool checkDuplicates);

    std::wstring m_strLastError;
    std::wstring m_strSysFile = L"SysFml.fal";
    std::wstring m_strSysOrgFile;
    std::wstring m_strUserFile = L"UserFml.fal";
    mutable std::shared_mutex m_lock;
    std::wstring m_strCloudSavedFile;
    std::map<int, st_formula_type> m_types;
    std::map<std::wstring, std::unique_ptr<CFormula>> m_formulas;
    int32_t m_nIdCounter = 0;
    Dispatcher m_dispatcher;
    std::thread::id m_owner;
};

// 0 when the record has stored code but no source (runnable, not showable); 1 otherwise.
int CheckFmlRight(const CFormula* formula);
// Kept for the exported interface; does nothing and returns 0.
int EditFormula(CFormula* formula, int, int, int);
// "%Y/%m/%d修改或导入" of a local time; "" when it cannot be converted.
std::wstring FormatModifyTime(int64_t time);

// Wide path of the formula engine to a file-system path (UTF-8, '\' as '/').
std::string formula_file_path(const std::wstring& path);
