// The ".sscc" files of combined selection conditions and their manager.
//
// A file is the text archive of a well-known serialization library, written
// through a stream in text mode on the platform the files come from: tokens
// separated by single spaces, ended by a line end, every line-feed byte stored
// as carriage return + line feed (also inside the raw bytes of a wide-string
// token). We produce and read the same bytes ourselves. Since we undo the
// line-feed rule exactly and never treat 0x1A as an end of file, every name
// comes back unchanged.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "text/text.h"

namespace {

using quantcore::archive_exception;

// Turns combined selection conditions into archive bytes and back, and keeps the set of them in
// step with a folder. TextOut builds the token text and TextIn takes it apart, throwing
// archive_exception on anything malformed. write_combine_condition() and read_combine_condition()
// walk the same fields in the same order; the format carries no field names, so a change to one
// needs the same change in the other. The manager holds the conditions in m_conditions and finds
// them by name: load() fills it from the folder, save() writes one file, and remove() drops both
// the entry and its file.
class TextOut {
public:
    // 22 is the length of the word that follows it. The header is set directly because token()
    // would put a space in front, and the file must begin with the number.
    TextOut() { m_text = "22 serialization::archive 9"; }
    void integer(long long v) { token(std::to_string(v)); }
    void boolean(bool v) { token(v ? "1" : "0"); }
    // Eight significant digits with trailing zeros dropped: 0.1f becomes 0.1, and a third becomes
    // 0.33333334. to_chars ignores the locale, so the decimal sign is always a point. Such a text
    // is far shorter than the buffer, hence no error check.
    void real(float v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 8);
        token(std::string(buf, r.ptr));
    }
    // The count is in UTF-16 units, not bytes or characters: a character outside the basic plane
    // counts as 2. The units follow one space as raw bytes, low byte first, so "AB" is written as
    // 2, a space, then 41 00 42 00 in hex.
    void wide(const std::wstring& text) {
        std::u16string units = quantcore::toUtf16(text);
        integer(static_cast<long long>(units.size()));
        m_text += ' ';
        for (char16_t u : units) {
            m_text += static_cast<char>(u & 0xFF);
            m_text += static_cast<char>(u >> 8);
        }
    }
    // The finished file bytes, with the text-mode line-end rule applied.
    std::string finish() {
        // Appends to the collected text itself, so finish() is to be called once, after the last
        // token.
        m_text += '\n';
        std::string out;
        out.reserve(m_text.size() + 8);
        for (char c : m_text) {
            // Applies to every byte, even half of a wide character: U+010A is stored as 0A 01 and
            // goes out as 0D 0A 01. The counts written by wide() refer to the text before this
            // step.
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    }

private:
    void token(const std::string& t) {
        m_text += ' ';
        m_text += t;
    }
    std::string m_text;
};

class TextIn {
public:
    // The line-end rule is undone over the whole file before any token is read, because wide()
    // counts raw bytes in the undone text.
    explicit TextIn(const std::string& file) {
        m_text.reserve(file.size());
        for (size_t i = 0; i < file.size(); ++i) {
            // Drops only the carriage return directly before a line feed; others are data. The
            // bytes 0D 0A inside a name were written as 0D 0D 0A: the first 0D is kept, the second
            // dropped, and 0D 0A is back.
            if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
            m_text += file[i];
        }
        if (integer() != 22 || word() != "serialization::archive")
            throw archive_exception("invalid signature");
        // Read only to move past it; no version is refused.
        integer();  // library version of the writer
    }
    // The whole token must be a number that fits: 12x throws, as does a value too large for the
    // type. This also catches a reader that has lost step with the fields.
    long long integer() {
        std::string t = word();
        long long v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
            throw archive_exception("input stream error");
        return v;
    }
    bool boolean() {
        long long v = integer();
        if (v != 0 && v != 1) throw archive_exception("input stream error");
        return v == 1;
    }
    float real() {
        std::string t = word();
        float v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
            throw archive_exception("input stream error");
        return v;
    }
    // The count must be followed by exactly one separating space. Only that one is skipped, since
    // the next byte is already data and may itself look like white space. With a count of 0, the
    // next token's own space follows at once.
    std::wstring wide() {
        long long count = integer();
        if (count < 0 || m_pos >= m_text.size() || m_text[m_pos] != ' ')
            throw archive_exception("input stream error");
        ++m_pos;
        // Checked before memory is taken, and by halving the bytes left, since doubling a huge
        // count could overflow. Five bytes left allow two units.
        if (static_cast<unsigned long long>(count) > (m_text.size() - m_pos) / 2)
            throw archive_exception("input stream error");
        std::u16string units(static_cast<size_t>(count), u'\0');
        for (auto& u : units) {
            // The casts to uint8_t keep a byte of 0x80 or more from turning negative and filling
            // the upper bits of the unit.
            u = static_cast<char16_t>(static_cast<uint8_t>(m_text[m_pos]) |
                                      (static_cast<uint8_t>(m_text[m_pos + 1]) << 8));
            m_pos += 2;
        }
        return quantcore::fromUtf16(units);
    }

private:
    // Skips leading white space and stops on the character after the token without consuming it;
    // wide() relies on that to find its single space. At the end of the text it throws, so a file
    // cut short cannot yield empty fields.
    std::string word() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        size_t start = m_pos;
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        if (start == m_pos) throw archive_exception("input stream error");
        return m_text.substr(start, m_pos - start);
    }
    std::string m_text;
    size_t m_pos = 0;
};

}  // namespace

// Every list is preceded by its count, which is all the reader has to find where a group or
// condition ends.
std::string write_combine_condition(const select_stock_combine_condition& condition) {
    TextOut out;
    out.wide(condition.get_name());
    out.boolean(condition.is_and());
    out.integer(condition.get_count());
    for (int g = 0; g < condition.get_count(); ++g) {
        const select_stock_condition_group& group = *condition.get(g);
        out.boolean(group.is_and());
        out.integer(group.get_count());
        for (int c = 0; c < group.get_count(); ++c) {
            const st_conditon_param& p = group.get(c)->param();
            out.integer(p.formula_id);
            out.wide(p.formula_name);
            out.integer(p.period);
            out.integer(p.param_count);
            // Always writes as many values as param_count announces. Those beyond the size of the
            // params array go out as 0, which avoids reading past the array and keeps the later
            // fields in place.
            for (int i = 0; i < p.param_count; ++i) out.real(i < kConditionMaxParams ? p.params[i] : 0.f);
            out.integer(p.line_index);
            out.integer(p.compare_type);
            out.boolean(p.value1_is_line);
            out.real(p.value1);
            out.boolean(p.value2_is_line);
            out.real(p.value2);
        }
    }
    return out.finish();
}

// Fills out while reading, so an exception leaves it with a name and some of the groups. Groups
// are added to out, so it should start empty, as it does in load().
void read_combine_condition(const std::string& bytes, select_stock_combine_condition& out) {
    TextIn in(bytes);
    out.set_name(in.wide());
    out.set_and(in.boolean());
    long long groups = in.integer();
    // A negative count gives no groups. One that is too large ends in an exception, because each
    // round needs tokens the text no longer has.
    for (long long g = 0; g < groups; ++g) {
        select_stock_condition_group group;
        group.set_and(in.boolean());
        long long conditions = in.integer();
        for (long long c = 0; c < conditions; ++c) {
            st_conditon_param p;
            p.formula_id = static_cast<int32_t>(in.integer());
            p.formula_name = in.wide();
            p.period = static_cast<int32_t>(in.integer());
            p.param_count = static_cast<int32_t>(in.integer());
            // More values than the record holds are passed over to stay in step.
            for (long long i = 0; i < p.param_count; ++i) {
                float v = in.real();
                if (i < kConditionMaxParams) p.params[i] = v;
            }
            p.line_index = static_cast<int32_t>(in.integer());
            p.compare_type = static_cast<int32_t>(in.integer());
            p.value1_is_line = in.boolean();
            p.value1 = in.real();
            p.value2_is_line = in.boolean();
            p.value2 = in.real();
            select_stock_condition condition;
            condition.set_param(p);
            group.add(condition);
        }
        // Added once all its conditions are in it.
        out.add(group);
    }
}

// ---- manager ----

select_stock_combine_condition_mgr& select_stock_combine_condition_mgr::instance() {
    // Created on the first call and shared by all callers from then on.
    static select_stock_combine_condition_mgr mgr;
    return mgr;
}

// Only stores the folder; nothing is loaded or moved. load() and file_of() resolve it on each use,
// so it has to be set before either is needed.
void select_stock_combine_condition_mgr::set_path(const std::wstring& folder) {
    m_strPath = folder;
}

// An empty path tells the callers that the name has no file: save() then writes nothing and
// delete_file() returns false. The list of refused characters is built with an explicit length of
// 3, because it contains a zero that would otherwise end it.
std::filesystem::path select_stock_combine_condition_mgr::file_of(const std::wstring& name) const {
    // Names become file names unchanged; a name that could reach outside the
    // folder (a separator, a dot name, a zero) has no file.
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(std::wstring(L"/\\\0", 3)) != std::wstring::npos)
        return {};
    return std::filesystem::path(formula_file_path(m_strPath)) / (plat::text::toUtf8(name) + ".sscc");
}

// Appends to the conditions already held without comparing names, so a second call adds the same
// files again. A missing folder is no error and leaves the list as it was.
void select_stock_combine_condition_mgr::load() {
    std::error_code ec;
    std::filesystem::path folder(formula_file_path(m_strPath));
    if (!std::filesystem::is_directory(folder, ec)) return;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code typeError;
        // If the type cannot be determined, the answer is false and the entry is treated as a
        // file.
        if (entry.is_directory(typeError)) continue;
        // Hidden entries are the temporary files of an interrupted save.
        if (entry.path().filename().string().starts_with(".")) continue;
        files.push_back(entry.path());
    }
    // A directory is listed in no particular order. Sorting makes the index of each condition
    // repeatable, and also fixes which files come in before one that ends the load.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::vector<uint8_t> bytes;
        // An unreadable file ends the load as a malformed one does; the conditions read before it
        // stay held.
        if (!quantcore::readWholeFile(file.string(), bytes)) return;
        select_stock_combine_condition condition;
        try {
            read_combine_condition(std::string(bytes.begin(), bytes.end()), condition);
        } catch (const archive_exception&) {
            return;  // a bad file ends the whole load
        }
        m_conditions.push_back(condition);
    }
}

// Changes the list only; the file is written by save(). A name already held is refused, which
// keeps names unique among added conditions.
bool select_stock_combine_condition_mgr::add(const select_stock_combine_condition& condition) {
    if (get(condition.get_name())) return false;
    m_conditions.push_back(condition);
    return true;
}

// If the name is already held, the held object is what gets written, not the argument. Changes
// must therefore be made on the held one, through the pointer from get(), before saving.
void select_stock_combine_condition_mgr::save(const select_stock_combine_condition& condition) {
    const select_stock_combine_condition* held = get(condition.get_name());
    if (!held) {
        m_conditions.push_back(condition);
        held = &condition;
    }
    std::filesystem::path file = file_of(held->get_name());
    // A condition whose name has no file stays in the list and is simply not written.
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string bytes = write_combine_condition(*held);
    quantcore::writeFileAtomically(file.string(), bytes.data(), bytes.size());
}

void select_stock_combine_condition_mgr::remove(const select_stock_combine_condition& condition) {
    const std::wstring name = condition.get_name();  // condition may be the held one
    auto it = std::find_if(m_conditions.begin(), m_conditions.end(),
                           [&](const select_stock_combine_condition& c) { return c.get_name() == name; });
    if (it == m_conditions.end()) return;
    // The file goes first: if deleting it throws, the entry is still in the list and matches the
    // folder. A missing file does not stop the entry from being removed.
    delete_file(name);
    m_conditions.erase(it);
}

bool select_stock_combine_condition_mgr::delete_file(const std::wstring& name) {
    std::filesystem::path file = file_of(name);
    if (file.empty()) return false;
    // A missing file gives false; any other failure reaches the caller.
    return std::filesystem::remove(file);
}

// An index out of range leaves out untouched, so the caller gets no other sign of it.
void select_stock_combine_condition_mgr::get(int index, select_stock_combine_condition& out) const {
    if (index < 0 || index >= get_count()) return;
    out.copy(*std::next(m_conditions.begin(), index));
}

// Points at the held object, not a copy: edits through it are what save() writes, and the pointer
// must not be used once remove() has erased the entry.
select_stock_combine_condition* select_stock_combine_condition_mgr::get(int index) {
    if (index < 0 || index >= get_count()) return nullptr;
    return &*std::next(m_conditions.begin(), index);
}

// Exact comparison, first match; add() and save() use the null result to tell that a name is new.
select_stock_combine_condition* select_stock_combine_condition_mgr::get(const std::wstring& name) {
    for (auto& c : m_conditions)
        if (c.get_name() == name) return &c;
    return nullptr;
}
