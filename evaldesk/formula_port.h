#pragma once
// The rules of importing formulas from a formula file into the store and of
// exporting chosen formulas into one, apart from the dialog that shows them
// so that they are tested without windows. The dialog asks the user through
// the two question hooks.
//
// Threads: UI thread (the store's records are changed).

#include <functional>
#include <string>
#include <vector>

class CFormula;
class CFormulaTree;

namespace evaldesk {

inline constexpr int kMaxGroupNameLength = 20;
inline constexpr const wchar_t* kOtherGroup = L"其它";

enum class ConflictAnswer { Yes, YesToAll, No, Cancel };

struct ImportOptions {
    bool oneGroup = false;   // every formula into `groupName`
    std::wstring groupName;  // trimmed; empty means "其它"
    bool asSystem = false;   // imported as system formulas
};

struct ImportQuestions {
    // Asked for a formula whose name the store holds already.
    std::function<ConflictAnswer(const std::wstring& text)> conflict;
    // Asked when the store lacks the formula's suggested group: true creates it.
    std::function<bool(const std::wstring& text)> createGroup;
};

struct ImportResult {
    bool refused = false;  // nothing done; `message` says why, the dialog stays open
    int imported = 0;
    bool cancelled = false;
    std::wstring message;  // to show
};

// Moves the checked formulas of `collection` into `store` (which takes them
// over), writes the store's changed files and tells the receivers (kind
// 0x80). A parameter-override record of a replaced formula is dropped.
ImportResult importFormulas(CFormulaTree& store, CFormulaTree& collection, const std::vector<CFormula*>& checked,
                            const ImportOptions& options, const ImportQuestions& questions);

// The names of the collection that the store holds already.
std::vector<std::wstring> conflictingNames(const CFormulaTree& store, const CFormulaTree& collection);

// The status line of an import: "" when nothing is special.
std::wstring importStatusText(int usableFormulas, int conflicts);

// Renames an imported formula in place (name and short code); true when the
// new name no longer conflicts with the store.
bool renameImported(CFormulaTree& collection, CFormula* formula, const std::wstring& newName,
                    const CFormulaTree& store);

// Writes copies of the chosen formulas (with their groups) to a formula file;
// the number written, below 1 when nothing was written.
int exportFormulas(const std::vector<CFormula*>& chosen, const std::wstring& path);

}  // namespace evaldesk
