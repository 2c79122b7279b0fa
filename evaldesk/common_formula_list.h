#pragma once
// The working list of the common formulas dialog: the user's favourite
// formulas in order, at most eight. Every change goes to the favourites
// manager at once; cancel() puts back the list of the start.
//
// Threads: UI thread.

#include <list>
#include <string>
#include <vector>

class CFavoriteFormulaMgr;

namespace evaldesk {

class CommonFormulaList {
public:
    static constexpr int kMaxCommon = 8;
    static constexpr const wchar_t* kFullMessage =
        L"当前列表已达最大数目，您需先在‘常用列表’中\n删除一些指标后，再添加常用指标！！";
    static constexpr unsigned kFullMessageColor = 0x2A2AA5;

    explicit CommonFormulaList(CFavoriteFormulaMgr& favorites);

    const std::vector<std::wstring>& names() const { return m_working; }
    // Adding is allowed while the list holds at most 7 names.
    bool canAdd() const { return static_cast<int>(m_working.size()) < kMaxCommon; }
    std::wstring limitMessage() const { return canAdd() ? L"" : kFullMessage; }
    bool canMoveUp(int selected) const { return selected > 0 && selected < static_cast<int>(m_working.size()); }
    bool canMoveDown(int selected) const { return selected >= 0 && selected + 1 < static_cast<int>(m_working.size()); }

    // Each returns the message to show ("" when done) and, where a selection
    // follows the entry, updates `selected`.
    std::wstring add(const std::wstring& formulaName, int selected);
    std::wstring remove(const std::vector<int>& selected);
    std::wstring moveUp(int& selected);
    std::wstring moveDown(int& selected);

    // OK: tells the receivers that the list changed (kind 0x800).
    void ok();
    // Cancel or close: the favourites become the list of the start again.
    void cancel();

private:
    void store();
    CFavoriteFormulaMgr& m_favorites;
    std::vector<std::wstring> m_start;
    std::vector<std::wstring> m_working;
};

}  // namespace evaldesk
