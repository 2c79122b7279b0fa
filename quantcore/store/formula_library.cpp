/*
 * Turns formula text into compiled records in two passes. parse_formula_library reads line by
 * line, switching between key lines and raw source lines, and yields records with their starting
 * lines; build_formula_library compiles each and hands the good ones to the tree. Neither stops at
 * a bad entry: both append a message and go on, so a caller has to look at errors as well as at
 * the result.
 */
#include "quantcore/store/formula_library.h"

#include <charconv>
#include <sstream>

#include "quantcore/language/compile.h"
#include "quantcore/language/compile_errors.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"

namespace quantcore {
namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The whole word has to be consumed: "1.5" passes, "1.5x" and an empty string fail.
bool toFloat(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

std::vector<LibraryFormula> parse_formula_library(const std::string& text, const std::string& fileName,
                                                  std::vector<std::string>& errors) {
    std::vector<LibraryFormula> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Points into out, whose push_back may move the elements, so it is set again after each push
    // and cleared at the end of a source block.
    LibraryFormula* cur = nullptr;
    bool inSource = false;
    std::wstring source;
    auto error = [&](const std::string& msg) {
        errors.push_back(fileName + ":" + std::to_string(lineNo) + ": " + msg);
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (inSource) {
            if (trim(raw) == "end") {
                cur->formula->m_strSource = source;
                inSource = false;
                cur = nullptr;
            } else {
                // Source lines skip trim and the comment test, so indentation, blank lines and a
                // leading # reach the compiler as written.
                source += plat::text::fromUtf8(raw) + L"\r\n";
            }
            continue;
        }
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            error("expected 'key: value'");
            continue;
        }
        std::string key = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (key == "formula") {
            out.push_back({std::unique_ptr<CFormula>(new CIndicator()), lineNo});
            cur = &out.back();
            cur->formula->m_strName = plat::text::fromUtf8(value);
            continue;
        }
        if (!cur) {
            error("'" + key + "' outside a formula");
            continue;
        }
        CFormula& f = *cur->formula;
        if (key == "kind") {
            // One character only: "2" gives 2, while "12" or an empty value is refused.
            int kind = value.empty() ? -1 : value[0] - '0';
            CFormula* made = value.size() == 1 ? new_formula_of_kind(kind) : nullptr;
            if (!made) {
                error("bad kind");
                continue;
            }
            // Only the name moves to the new record, so kind must precede the other keys of its
            // block. After the reset, f refers to a destroyed object and must not be used again in
            // this pass.
            made->m_strName = f.m_strName;
            cur->formula.reset(made);
        } else if (key == "group") {
            f.m_strGroup = plat::text::fromUtf8(value);
        } else if (key == "description") {
            f.m_strDescription = plat::text::fromUtf8(value);
        } else if (key == "usage") {
            if (!f.m_strUsage.empty()) f.m_strUsage += L"\r\n";
            f.m_strUsage += plat::text::fromUtf8(value);
        } else if (key == "param") {
            auto w = words(value);
            tagPARAM p;
            // Parsed into a local p first, so a bad line leaves the record unchanged; the count
            // test comes before the index is taken, keeping it below kMaxFormulaParams.
            if (w.size() != 5 || !toFloat(w[1], p.fDefault) || !toFloat(w[2], p.fMin) ||
                !toFloat(w[3], p.fMax) || !toFloat(w[4], p.fStep) || f.m_wParamCount >= kMaxFormulaParams) {
                error("bad param (name default min max step)");
                continue;
            }
            int i = f.m_wParamCount++;
            f.m_strParamName[i] = plat::text::fromUtf8(w[0]);
            f.m_param[i] = p;
            f.m_fParamValue[i] = p.fDefault;
        } else if (key == "overlay" || key == "axis") {
            auto* indicator = dynamic_cast<CIndicator*>(&f);
            if (!indicator) {
                error("'" + key + "' needs kind 0");
                continue;
            }
            // Several numbers on an axis line add several lines; on an overlay line the last one
            // wins, cut to a whole number, 2.7 to 2.
            for (const auto& w : words(value)) {
                float v = 0;
                if (!toFloat(w, v))
                    error("bad number");
                else if (key == "overlay")
                    indicator->m_nMainOverlay = static_cast<int32_t>(v);
                else
                    indicator->m_arrAxisLine.push_back(v);
            }
        } else if (key == "period") {
            float v = 0;
            if (!toFloat(value, v))
                error("bad period");
            else
                f.m_nPeriod = static_cast<int32_t>(v);
        } else if (key == "source") {
            inSource = true;
            source.clear();
        } else {
            error("unknown key '" + key + "'");
        }
    }
    if (inSource) error("source without 'end'");
    return out;
}

// Takes the list by value: refused records are destroyed with it, accepted ones pass to the tree.
int build_formula_library(std::vector<LibraryFormula> formulas, CFormulaTree& tree,
                          const std::string& fileName, std::vector<std::string>& errors) {
    int added = 0;
    for (auto& entry : formulas) {
        CFormula* f = entry.formula.get();
        auto where =
            fileName + ":" + std::to_string(entry.line) + ": " + plat::text::toUtf8(f->m_strName) + ": ";
        // Accepted formulas are already in the tree, so this also catches a name used twice in one
        // list.
        if (tree.is_exist_formula(f->m_strName)) {
            errors.push_back(where + "duplicate name");
            continue;
        }
        int lineStart = 0, stop = 0, errorLine = 0;
        int error = complieFormula(f, lineStart, stop, errorLine);
        if (error != 0) {
            errors.push_back(where + "compile error " + std::to_string(error) + " (" +
                             plat::text::toUtf8(get_ErrorByErrCode(error)) + ") at source line " +
                             std::to_string(errorLine + 1));
            continue;
        }
        f->clean_code();  // the stored code is what the file keeps
        f->m_bSystem = 1;
        f->m_tModified = kLibraryTime;
        // AddFormula numbers only records whose id is 0, so -1 keeps these out of its counter.
        f->m_nID = -1;
        f->GetPY();
        // AddGroupName appends without looking, so this test keeps a group from being listed
        // twice.
        if (!f->m_strGroup.empty() && !tree.is_exist_group(f->m_nType, f->m_strGroup))
            tree.AddGroupName(f->m_strGroup, f->m_nType);
        tree.AddFormula(entry.formula.release());
        ++added;
    }
    return added;
}

}  // namespace quantcore
