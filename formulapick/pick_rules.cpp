/*
 * Holds the picker's work that needs no window: exporting one formula to a file, deriving its
 * chart flag, and uploading the file. The dialog calls exportFormulaFile first and passes the
 * resulting path to PostIndexFile, then lets isAcceptedAnswer judge the response. Service address
 * and DNS servers are read from the formula settings at each call.
 */
#include "formulapick/pick_rules.h"

#include "evaldesk/formula_tree_commands.h"
#include "evaldesk/share_http.h"
#include "feedgate/common/http_session.h"
#include "feedgate/common/http_settings.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"

namespace formulapick {

std::string indexServiceHost() { return quantcore::data::formulaSettings().index_service_address; }

std::string indexDnsServers() { return quantcore::data::formulaSettings().fallback_dns_servers; }

bool isPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

std::wstring exportFormulaFile(CFormula* formula, const std::wstring& folder) {
    if (!formula) return {};
    CFormulaTree* store = CFormulaTree::instance();
    const std::wstring name = formula->GetName();
    const std::wstring trimmed = evaldesk::trimBlanks(name);
    // A name of blanks only is left alone here and refused by isPlainFileName below.
    if (trimmed != name && !trimmed.empty()) {
        // The store files its records by name: the record is renamed only
        // together with its entry, and only when the trimmed name is free.
        const bool held = store->GetFoumulaByName(name) == formula;
        // A record the store does not hold under this name has no entry to keep in step, so it is
        // renamed alone.
        if (!held) {
            formula->set_name(trimmed);
        } else if (!store->is_exist_formula(trimmed)) {
            // Moves the store's entry from the old name to the new one. If " MA" is held and "MA"
            // is taken, neither is renamed, yet the file is still called MA.ALG.
            store->rename_formula(name, trimmed);
            formula->set_name(trimmed);
        }
    }
    if (!isPlainFileName(trimmed)) return {};
    std::wstring path = folder + L"/" + trimmed + L".ALG";
    {
        CFormulaTree single;
        single.AddFormula(formula);
        // Clears the path instead of returning, so that RemoveFormula below also runs after a
        // failed export.
        if (single.Export(path) < 1) path.clear();
        // The record belongs to the store it came from.
        single.RemoveFormula(formula);
    }
    return path;
}

char chartFlagOf(const CFormula* formula) {
    if (!formula) return 0;
    switch (formula->type()) {
        // The cast relies on type(): only a CIndicator may report FORMULA_INDICATOR.
        case FORMULA_INDICATOR: return static_cast<const CIndicator*>(formula)->m_nMainChart ? 1 : 0;
        case FORMULA_EXPLORATION:
        case FORMULA_TRADE_SYSTEM: return 1;
        default: return 0;
    }
}

bool isAcceptedAnswer(const std::wstring& answer) {
    // 1023 characters pass and 1024 fail, leaving room for the terminating zero. An empty answer
    // fails for lack of a separator.
    return answer.find_first_of(L":/\\") != std::wstring::npos && answer.size() <= kMaxAnswerChars;
}

std::string encodedUserName() { return evaldesk::encodeUriComponent(gGet_userName()); }

bool PostIndexFile(const std::string& path, const std::string& userName, const std::string& url,
                   std::string& response, int timeoutMs) {
    if (path.empty()) return false;
    feedgate::common::setDnsServers(indexDnsServers());
    feedgate::common::Transfer t;
    t.url = url;
    t.timeout_ms = timeoutMs;
    t.post = true;
    // Names and values pair up by position, and file_field marks the entry whose value is a path
    // to send as a file.
    t.names = {"indexfile", "username"};
    t.values = {path, userName};
    t.file_field = "indexfile";
    t.body = &response;
    t.who = "PostIndexFile";
    t.user_agent = kUploadAgent;
    t.need_proxy_config = true;
    t.remember_dns = false;
    const feedgate::common::TransferResult r = feedgate::common::perform(t);
    // All three must hold: an error page with status 404 is a completed transfer but still a
    // failure.
    return r.setup && r.code == 0 && r.status == 200;
}

}  // namespace formulapick
