/*
 * Moves formulas from an opened collection into the store and writes copies of chosen ones to a
 * file. importFormulas takes the checked formulas one by one: it settles a name conflict, then the
 * group, then hands the record over and marks what changed; saving and the notice to receivers
 * come once, after the loop. conflictingNames, importStatusText and renameImported deal with
 * clashing names. exportFormulas fills a temporary tree with clones, so the chosen records
 * themselves are not handed over.
 */
#include "evaldesk/formula_port.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "evaldesk/callback_mgr.h"
#include "evaldesk/fml_params.h"
#include "hz2py.h"
#include "quantcore/store/formula_tree.h"

namespace evaldesk {
namespace {

std::wstring trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    const auto last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::wstring conflictQuestion(const std::wstring& name) {
    return name + L":系统中存在同名指标,是否将它们覆盖?\r\n若不想覆盖请选择'否',并点击粗体字公式修改名称";
}

std::wstring missingGroupQuestion(const std::wstring& name, const std::wstring& group) {
    return name + L"公式建议加入到[" + group + L"]公式组中,但系统中不存在该公式组,是否创建此公式组?\r\n若选择否则将公式加入[" +
           kOtherGroup + L"]组中.";
}

}  // namespace

ImportResult importFormulas(CFormulaTree& store, CFormulaTree& collection, const std::vector<CFormula*>& checked,
                            const ImportOptions& options, const ImportQuestions& questions) {
    ImportResult result;
    std::wstring oneGroup;
    if (options.oneGroup) {
        oneGroup = trimmed(options.groupName);
        if (oneGroup.empty()) oneGroup = kOtherGroup;
        // Checked before the loop, so a refusal leaves both trees untouched; 20 characters pass,
        // 21 do not.
        if (oneGroup.size() > static_cast<size_t>(kMaxGroupNameLength)) {
            result.refused = true;
            result.message = L"公式组名不能超过20个字符!";
            return result;
        }
    }
    bool overwriteAll = false;
    bool groupsChanged = false;
    for (CFormula* formula : checked) {
        const std::wstring name = formula->GetName();
        if (CFormula* old = store.GetFoumulaByName(name)) {
            // Without a conflict hook the answer is No and the formula is skipped. YesToAll ends
            // the asking for the rest of this import. Cancel stops the loop, but what was imported
            // before it stays, is saved and is announced.
            if (!overwriteAll) {
                const ConflictAnswer answer =
                    questions.conflict ? questions.conflict(conflictQuestion(name)) : ConflictAnswer::No;
                if (answer == ConflictAnswer::Cancel) {
                    result.cancelled = true;
                    break;
                }
                if (answer == ConflictAnswer::No) continue;
                if (answer == ConflictAnswer::YesToAll) overwriteAll = true;
            }
            // The old record goes away with the replacement: nothing may keep pointing at it.
            CFmlParams::instance()->DeleteItemByFml(old, 0, -1);
        }
        const int kind = formula->type();
        std::wstring group = options.oneGroup ? oneGroup : formula->group_name();
        if (!store.is_exist_group(kind, group)) {
            // A single target group is created without asking. Otherwise a refusal, or a missing
            // hook, sends the formula to "其它", and the second check creates that group if the
            // store lacks it for this type.
            const bool create = options.oneGroup ||
                                (questions.createGroup && questions.createGroup(missingGroupQuestion(name, group)));
            if (!create) group = kOtherGroup;
            if (!store.is_exist_group(kind, group)) {
                store.AddGroupName(group, kind);
                groupsChanged = true;
            }
        }
        formula->SetGroup(group);
        formula->m_bSystem = options.asSystem ? 1 : 0;
        // Run-time marks the formula trees colour by, never saved: imported in
        // this session, and imported with the system-formula option.
        formula->m_nMark = 1;
        formula->m_nLoadFlag = options.asSystem ? 1 : 0;
        formula->m_tModified = std::time(nullptr);
        // Taken out of the collection first, so that the record does not belong to two trees at
        // once.
        collection.RemoveFormula(formula);
        store.AddFormula(formula);
        if (formula->m_bSystem) store.m_bSysModified = 1;
        else store.m_bUserModified = 1;
        ++result.imported;
    }
    if (groupsChanged) store.m_bGroupModified = 1;
    // A group is only added for a formula that is then imported, so this count covers a changed
    // group list too. The modified marks have to be set before this call.
    if (result.imported > 0) store.Flash2File();
    wchar_t text[64];
    std::swprintf(text, 64, L"共导入 %d 个公式", result.imported);
    result.message = text;
    CCallBackMgr::instance()->insert_CallBack(eCallBack_Added, L"", L"");
    CCallBackMgr::instance()->send(L"", L"");
    return result;
}

std::vector<std::wstring> conflictingNames(const CFormulaTree& store, const CFormulaTree& collection) {
    std::vector<CFormula*> all;
    collection.get_formula(all);
    std::vector<std::wstring> names;
    for (const CFormula* f : all)
        if (store.is_exist_formula(f->GetName())) names.push_back(f->GetName());
    return names;
}

std::wstring importStatusText(int usableFormulas, int conflicts) {
    if (usableFormulas == 0) return L"指标文件中不存在有效的指标";
    if (conflicts > 0) return L"存在同名公式,点击名称改名";
    return {};
}

bool renameImported(CFormulaTree& collection, CFormula* formula, const std::wstring& newName,
                    const CFormulaTree& store) {
    const std::wstring name = trimmed(newName);
    // A name that is empty, unchanged or already in the collection changes nothing, and the result
    // then speaks of the name kept. rename_formula comes before set_name because it is given the
    // old name from the record.
    if (!name.empty() && name != formula->GetName() && !collection.is_exist_formula(name)) {
        collection.rename_formula(formula->GetName(), name);
        formula->set_name(name);
        formula->set_py(Hz2Py(name));
    }
    return !store.is_exist_formula(formula->GetName());
}

int exportFormulas(const std::vector<CFormula*>& chosen, const std::wstring& path) {
    if (chosen.empty()) return 0;
    CFormulaTree out;
    for (const CFormula* f : chosen) {
        // The unique_ptr owns the clone until release() passes it to the temporary tree; a formula
        // that yields no clone is left out.
        std::unique_ptr<CFormula> copy(f->clone());
        if (!copy) continue;
        if (!out.is_exist_group(copy->type(), copy->group_name())) out.AddGroupName(copy->group_name(), copy->type());
        out.AddFormula(copy.release());
    }
    return out.Export(path);
}

}  // namespace evaldesk
