/*
 * Holds a short ordered list of names in memory, fills it from a small text file and writes it
 * back on request. Callers reach one shared object through instance(). Edits change memory only,
 * so they outlast the run only after save. A new name goes to the front, and an add that would
 * repeat a name or exceed the limit is refused.
 */
#include "quantcore/store/favorite_formula.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "quantcore/store/ansi_text.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_tree.h"

CFavoriteFormulaMgr& CFavoriteFormulaMgr::instance() {
    static CFavoriteFormulaMgr mgr;
    return mgr;
}

void CFavoriteFormulaMgr::load(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (quantcore::readWholeFile(formula_file_path(path), bytes)) {
        std::string word;
        auto flush = [&] {
            if (!word.empty()) m_list.push_back(quantcore::string2wstring(word));
            word.clear();
        };
        for (uint8_t b : bytes) {
            // GBK trail bytes are never ASCII white space, so bytes split safely.
            if (b < 0x80 && std::isspace(b))
                flush();
            else
                word += static_cast<char>(b);
        }
        // The last name may end with the file itself, with no white space behind it.
        flush();
    }
    // These eight names reach kMaxFavorites, so favorite() returns false until one is removed.
    if (m_list.empty()) m_list = {L"MA", L"SAR", L"VOL", L"MACD", L"KDJ", L"DMI", L"RSI", L"BIAS"};
}

void CFavoriteFormulaMgr::save(const std::wstring& path) const {
    std::string text;
    for (const auto& name : m_list) text += quantcore::wstring2string(name) + "\r\n";
    quantcore::writeFileAtomically(formula_file_path(path), text.data(), text.size());
}

bool CFavoriteFormulaMgr::favorite(const std::wstring& name) {
    if (is_favorite(name) || m_list.size() >= kMaxFavorites) return false;
    m_list.push_front(name);
    return true;
}

void CFavoriteFormulaMgr::unfavorite(const std::wstring& name) {
    auto it = std::find(m_list.begin(), m_list.end(), name);
    if (it != m_list.end()) m_list.erase(it);
}

bool CFavoriteFormulaMgr::is_favorite(const std::wstring& name) const {
    return std::find(m_list.begin(), m_list.end(), name) != m_list.end();
}
