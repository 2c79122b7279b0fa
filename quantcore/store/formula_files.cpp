// The formula files: loading (current and older layouts), saving, export,
// import and the write-back of changed files.
//
// Layout of the current files (all little-endian): the archive header, the
// format version 20130226, the number of kinds, per kind its number, display
// name and group names, then per record a 16-bit kind and the record itself,
// and the end mark 0xFFFF.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <system_error>

#include "datahelpers/qvlog.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/old_archive.h"
#include "quantcore/store/select_condition.h"
#include "system/atomic_file.h"
#include "text/text.h"

using quantcore::archive_exception;

void CFormulaTree::mergeKind(int kind, const std::wstring& name, const std::vector<std::wstring>& groups,
                             bool checkDuplicates) {
    std::unique_lock lock(m_lock);
    auto it = m_types.find(kind);
    if (it == m_types.end()) {
        st_formula_type entry{kind, name, {}};
        for (const auto& g : groups) entry.groups.push_back({kind, g});
        m_types[kind] = std::move(entry);
        return;
    }
    for (const auto& g : groups) {
        auto& list = it->second.groups;
        bool held =
            std::any_of(list.begin(), list.end(), [&](const st_formula_group& x) { return x.name == g; });
        if (!checkDuplicates || !held) list.push_back({kind, g});
    }
}

// ---- loading ----

int CFormulaTree::Load() {
    Load(m_strSysFile);
    Load(m_strUserFile);
    // The conditions folder sits beside the user file (relative to the
    // current folder when the user path has no folder).
    size_t slash = m_strUserFile.find_last_of(L"/\\");
    std::wstring folder = slash == std::wstring::npos ? L"" : m_strUserFile.substr(0, slash + 1);
    auto& conditions = select_stock_combine_condition_mgr::instance();
    conditions.set_path(folder + L"Condition/");
    conditions.load();
    return 1;
}

int CFormulaTree::Load(const std::wstring& path) {
    const std::string file = formula_file_path(path);
    std::vector<uint8_t> bytes;
    if (!quantcore::readWholeFile(file, bytes)) return 0;
    int added = 0;
    std::string fault;
    try {
        quantcore::BinaryInArchive in(bytes.data(), bytes.size());
        const int32_t version = in.i32();
        if (version > kFormulaFileVersion) fault = "written by a newer version " + std::to_string(version);
        else if (version < kFormulaFileVersion) added = loadOlder(bytes, fault);
        else added = loadCurrent(in, fault);
    } catch (const archive_exception& e) {
        if (std::string_view(e.what()) == "invalid signature") added = loadOlder(bytes, fault);
        else fault = e.what();
    }
    // A file cut short or damaged loads what it holds before the damage; the
    // rest of the user's formulas is missing, and the log says so.
    if (!fault.empty())
        WriteLog("[E] 0 %s(%d): %s: read to no end mark (%s); %d formula(s) loaded", "CFormulaTree::Load", __LINE__,
                 file.c_str(), fault.c_str(), added);
    return added;
}

int CFormulaTree::loadCurrent(quantcore::BinaryInArchive& in, std::string& fault) {
    int added = 0;
    try {
        const int32_t kinds = in.i32();
        if (kinds > kMaxKindsOrGroups) {
            fault = "too many kinds";
            return 0;
        }
        for (int32_t k = 0; k < kinds; ++k) {
            const int32_t kind = in.i32();
            std::wstring name = in.wstr();
            const int32_t count = in.i32();
            if (count > kMaxKindsOrGroups) {
                fault = "too many groups";
                return 0;
            }
            std::vector<std::wstring> groups;
            for (int32_t g = 0; g < count; ++g) groups.push_back(in.wstr());
            mergeKind(kind, name, groups, true);
        }
        for (;;) {
            const uint16_t kind = in.u16();
            if (kind > 3) break;
            std::unique_ptr<CFormula> record(new_formula_of_kind(kind));
            record->m_nLoadFlag = 0;
            record->load(in);
            AddFormula(record.release());
            ++added;
        }
    } catch (const archive_exception& e) {
        // The record being read is destroyed; those added so far stay.
        fault = e.what();
    }
    return added;
}

int CFormulaTree::loadOlder(const std::vector<uint8_t>& bytes, std::string& fault) {
    int added = 0;
    try {
        quantcore::OldArchive in(bytes.data(), bytes.size());
        in.i32();
        const int32_t version = in.i32();
        if (version > 256) in.string();
        in.i32();
        if (version > 258) {
            for (int k = 0; k < 4; ++k) {
                const int32_t kind = in.i32();
                const int32_t count = in.i32();
                if (count > kMaxKindsOrGroups) {
                    fault = "too many groups";
                    return added;
                }
                std::vector<std::wstring> groups;
                for (int32_t g = 0; g < count; ++g) groups.push_back(in.string());
                mergeKind(kind, L"", groups, true);
            }
        }
        for (;;) {
            const uint16_t kind = in.u16();
            if (kind > 3) break;
            std::unique_ptr<CFormula> record(new_formula_of_kind(kind));
            record->m_nLoadFlag = 0;
            record->load(in);
            const std::wstring group = record->m_strGroup;
            AddFormula(record.release());
            ++added;
            mergeKind(kind, L"", {group}, true);
        }
    } catch (const archive_exception& e) {
        fault = e.what();
    }
    return added;
}

int CFormulaTree::Import(const std::wstring& path) {
    Load(path);
    return 1;
}

void CFormulaTree::LoadFromArchive(quantcore::BinaryInArchive& in, int id, int indexClass,
                                   const std::wstring& name) {
    try {
        in.i32();
        const int32_t kinds = in.i32();
        if (kinds > kMaxKindsOrGroups) throw archive_exception("too many kinds");
        for (int32_t k = 0; k < kinds; ++k) {
            const int32_t kind = in.i32();
            std::wstring kindName = in.wstr();
            const int32_t count = in.i32();
            if (count > kMaxKindsOrGroups) throw archive_exception("too many groups");
            std::vector<std::wstring> groups;
            for (int32_t g = 0; g < count; ++g) groups.push_back(in.wstr());
            mergeKind(kind, kindName, groups, false);
        }
        for (;;) {
            const uint16_t kind = in.u16();
            if (kind > 3) break;
            std::unique_ptr<CFormula> record(new_formula_of_kind(kind));
            record->m_nLoadFlag = 0;
            record->load(in);
            record->m_strName = name;
            CFormula* added = record.release();
            AddFormula(added);
            added->m_nID = id;
            added->m_nIndexClass = indexClass;
        }
    } catch (const archive_exception& e) {
        std::cout << "LoadFromArchive update_formula error:" << e.what() << " id:" << id << std::endl;
    }
}

// ---- saving ----

int CFormulaTree::write(const std::wstring& path, int which, int* error) {
    // A record that cannot be coded is no fault of the disk.
    if (error) *error = EINVAL;
    int written = 0;
    quantcore::BinaryOutArchive out;
    {
        std::unique_lock lock(m_lock);
        out.i32(kFormulaFileVersion);
        out.i32(static_cast<int32_t>(m_types.size()));
        for (const auto& [kind, entry] : m_types) {
            out.i32(kind);
            out.wstr(entry.name);
            out.i32(static_cast<int32_t>(entry.groups.size()));
            for (const auto& g : entry.groups) out.wstr(g.name);
        }
        try {
            for (const auto& [name, f] : m_formulas) {
                if (which != 2 && (!f->m_bSaveToFile || (f->m_bSystem != 0) != (which == 1))) continue;
                out.u16(static_cast<uint16_t>(f->m_nType));
                f->save(out);
                ++written;
            }
        } catch (const archive_exception&) {
            // A record that cannot be written stops the save; the file on disk stays as it was.
            return written;
        }
        out.u16(kFormulaEndMark);
    }
    if (!quantcore::writeFileAtomically(formula_file_path(path), out.data().data(), out.data().size())) {
        if (error) *error = errno;
        return 0;
    }
    if (error) *error = 0;
    return written;
}

int CFormulaTree::Save(int system) {
    return Save(system ? m_strSysFile : m_strUserFile, system ? 1 : 0);
}

int CFormulaTree::Save(const std::wstring& path, int system) {
    return write(path, system ? 1 : 0, nullptr);
}

int CFormulaTree::Export(const std::wstring& path) {
    return write(path, 2, nullptr);
}

namespace {
// Copies an existing file to `copy` ("<file>.BAK"), replacing an older
// copy; the copy is whole or the older one stays. The errno of a failure,
// else 0.
int backup(const std::filesystem::path& file, const std::filesystem::path& copy) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return 0;
    return plat::sys::copyFileAtomically(file, copy) ? 0 : errno;
}
}  // namespace

bool CFormulaTree::Flash2File() {
    // Each file is backed up before it is rewritten, and a flag is cleared
    // only when its file was written completely, so a failed save is retried
    // by the next call and the records stay in memory, marked changed. Every
    // failure is told at once, naming each file and its reason.
    std::wstring told;
    auto tell = [&told](const std::filesystem::path& file, int error) {
        if (!told.empty()) told += L"\n";
        told += plat::sys::saveFailureText(file, error);
    };
    auto save = [&](const std::wstring& path, int which) {
        const std::filesystem::path file(formula_file_path(path));
        std::filesystem::path copy = file;
        copy += ".BAK";
        if (const int error = backup(file, copy)) tell(copy, error);
        int error = 0;
        write(path, which, &error);
        if (error) tell(file, error);
        return error == 0;
    };
    if (m_bGroupModified) {
        const bool sysOk = save(m_strSysFile, 1);
        const bool userOk = save(m_strUserFile, 0);
        if (sysOk) m_bSysModified = 0;
        if (userOk) m_bUserModified = 0;
        if (sysOk && userOk) m_bGroupModified = 0;
    } else {
        if (m_bSysModified && save(m_strSysFile, 1)) m_bSysModified = 0;
        if (m_bUserModified && save(m_strUserFile, 0)) m_bUserModified = 0;
    }
    if (told.empty()) return true;
    ShowError(told);
    return false;
}
