#pragma once
// Selection conditions: one condition names a formula with its parameter
// values and period and says which output line compares how with a value or
// another line; conditions form groups (all or any must hold, optionally
// within a window of earlier bars) and groups a named combined condition.
// The manager keeps the user's saved combined conditions, one ".sscc" file
// each in the conditions folder.
//
// No locks: the dialogs edit on the user-interface thread; workers read the
// combined condition they are handed.

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace quantcore {
class BinaryInArchive;
class BinaryOutArchive;
class OldArchive;
}  // namespace quantcore

inline constexpr int kConditionMaxParams = 16;

// Display name of a bar period 0..10; "" for any other.
std::wstring condition_period_name(int period);

struct st_conditon_param final {
    static const uint32_t version = 256;

    int32_t formula_id = 0;
    std::wstring formula_name;
    int32_t param_count = 0;
    float params[kConditionMaxParams] = {};
    int32_t line_index = 0;
    int32_t compare_type = -1;  // -1 none; 0..7 as condition_compare_text
    bool value1_is_line = false;
    float value1 = 0;
    bool value2_is_line = false;
    float value2 = 0;
    int32_t period = 0;

    // The binary record kept inside an indicator: version, line, comparison
    // and the two operands. The formula, its parameters and period are not in it.
    virtual void load(quantcore::BinaryInArchive& in);
    virtual void load(quantcore::OldArchive& in);
    virtual void save(quantcore::BinaryOutArchive& out) const;

    // Copies every field of other except formula_name.
    void clone(const st_conditon_param& other);
    // The condition's text: formula, parameters and line, then the comparison
    // when asked; "" when the formula is not in the process-wide tree.
    std::wstring to_string(bool withCompare, bool withNote) const;
};

class select_stock_condition {
public:
    virtual ~select_stock_condition() = default;
    // Takes the parameters only when their count is below 16.
    void set_param(const st_conditon_param& param);
    void get_param(st_conditon_param& out) const { out = m_param; }
    const st_conditon_param& param() const { return m_param; }
    void copy(const select_stock_condition& other) { m_param = other.m_param; }
    std::wstring to_string(bool withCompare, bool withNote) const;

private:
    st_conditon_param m_param;
};

class select_stock_condition_group {
public:
    virtual ~select_stock_condition_group() = default;
    void add(const select_stock_condition& condition) { m_conditions.push_back(condition); }
    void remove(int index);
    // Removes the first condition whose text (with comparison) equals that of condition.
    void remove(const select_stock_condition* condition);
    int get_count() const { return static_cast<int>(m_conditions.size()); }
    void get(int index, select_stock_condition& out) const;
    select_stock_condition* get(int index);
    const select_stock_condition* get(int index) const;
    bool is_and() const { return m_bAnd; }
    void set_and(bool value) { m_bAnd = value; }
    const std::wstring& get_name() const { return m_strName; }
    void set_name(const std::wstring& name) { m_strName = name; }
    void set_pre_period_range(int begin, int end) {
        m_nPreBegin = begin;
        m_nPreEnd = end;
    }
    int get_pre_begin_period() const { return m_nPreBegin; }
    int get_pre_end_period() const { return m_nPreEnd; }
    // Conditions, flag and name; the window keeps its value.
    void copy(const select_stock_condition_group& other);
    std::wstring to_string() const;

private:
    std::vector<select_stock_condition> m_conditions;
    bool m_bAnd = true;
    std::wstring m_strName;
    int m_nPreBegin = 0;
    int m_nPreEnd = 0;
};

class select_stock_combine_condition {
public:
    virtual ~select_stock_combine_condition() = default;
    void add(const select_stock_condition_group& group) { m_groups.push_back(group); }
    int get_count() const { return static_cast<int>(m_groups.size()); }
    void get(int index, select_stock_condition_group& out) const;
    select_stock_condition_group* get(int index);
    const select_stock_condition_group* get(int index) const;
    void remove(int index);
    void remove(const std::wstring& name);
    void remove(const select_stock_condition_group* group);
    void clear() { m_groups.clear(); }
    void copy(const select_stock_combine_condition& other);
    bool is_and() const { return m_bAnd; }
    void set_and(bool value) { m_bAnd = value; }
    const std::wstring& get_name() const { return m_strName; }
    void set_name(const std::wstring& name) { m_strName = name; }
    std::wstring to_string() const;

private:
    std::list<select_stock_condition_group> m_groups;
    bool m_bAnd = true;  // a definite start value
    std::wstring m_strName;
};

// The text-archive form of a combined condition (the ".sscc" bytes) and back.
// Reading throws quantcore::archive_exception on a malformed or short text.
std::string write_combine_condition(const select_stock_combine_condition& condition);
void read_combine_condition(const std::string& bytes, select_stock_combine_condition& out);

class select_stock_combine_condition_mgr {
public:
    virtual ~select_stock_combine_condition_mgr() = default;
    static select_stock_combine_condition_mgr& instance();

    void set_path(const std::wstring& folder);
    const std::wstring& get_path() const { return m_strPath; }
    // Appends every combined condition of the folder; stops at the first bad file.
    void load();
    bool add(const select_stock_combine_condition& condition);
    // Writes the held condition of that name (adding a copy first when none is held).
    void save(const select_stock_combine_condition& condition);
    void remove(const select_stock_combine_condition& condition);
    // Deletes "<folder><name>.sscc"; false when there was none or the name is
    // not a plain file name.
    bool delete_file(const std::wstring& name);
    int get_count() const { return static_cast<int>(m_conditions.size()); }
    void get(int index, select_stock_combine_condition& out) const;
    select_stock_combine_condition* get(int index);
    select_stock_combine_condition* get(const std::wstring& name);

private:
    // The file of a name, or empty when the name would leave the folder.
    std::filesystem::path file_of(const std::wstring& name) const;
    std::list<select_stock_combine_condition> m_conditions;  // pointers stay valid while others are added
    std::wstring m_strPath;
};
