// The command bar's commands: the delayed rebuild after a commodity change
// (block buttons, selection) and what a button does to the pane the bar
// works on.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "button_unit.h"
#include "chart_data_api.h"
#include "cmd_content.h"
#include "content_factory.h"
#include "owned_messages.h"
#include "panel_codes.h"
#include "panelmanager/qvnodepanel.h"
#include "quotation.h"
#include "qv_timer.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

// An unsigned 32-bit decimal number; false for any other text.
bool cmd_BlockNumber(const std::wstring& text, std::uint32_t& value) {
    // The largest value, 4294967295, has ten digits. Ten digits can still exceed it, so the sum is
    // kept in a wider type and checked below. On failure value is left untouched.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        v = v * 10 + static_cast<unsigned>(c - L'0');
    }
    if (v > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Only web addresses open in a pane: a page from a file or another scheme
// could reach what the user never meant to show.
bool cmd_IsWebAddress(const std::wstring& url) {
    const auto starts = [&](const wchar_t* prefix) {
        const std::size_t n = std::wcslen(prefix);
        // A bare prefix with nothing after it is refused. Case does not matter in the address, but
        // the prefixes must be given in lower case.
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(url[i]))) != prefix[i]) return false;
        return true;
    };
    return starts(L"http://") || starts(L"https://");
}

// Puts `fresh` in the pane of `target`; false (and `fresh` gone) when the
// page has no such pane or the pane refused it.
bool cmd_PlaceContent(QvNodePanel& panel, QvContent* target, QvContent* fresh) {
    // The leaf is looked up before the replacement, since target can no longer be used to find it
    // afterwards.
    QvNode* leaf = nullptr;
    for (QvNode* node : panel.GetLeafNodes())
        if (node->GetContent() == target) leaf = node;
    if (leaf == nullptr) {
        // This function takes over fresh on every path, so a caller must not touch it after a
        // false result.
        delete fresh;
        return false;
    }
    panel.ReplaceContent(target, fresh);  // a refusing pane deletes `fresh`
    // Only the pointers are compared, because a refused fresh has already been deleted.
    return leaf->GetContent() == fresh;
}

}  // namespace

void CCmdContent::set_WebPageMaker(WebPageMaker maker) { qvpanel::setWebPageMaker(std::move(maker)); }

// Rebuilds the row and restores the selection by caption. If the caption still exists, its button
// is just marked active and the pane keeps its content. Otherwise the first button is selected and
// its command is run, as happens for a new bar whose caption is still empty.
void CCmdContent::delaysetstockid() {
    timer_->Stop();
    const int kind = createbuttons();
    bool layout = false;
    // Only class 2 gets block buttons. The placeholder with cmdid 3 gives way to one button per
    // block, each with the block number as its context: a row of web page, placeholder and command
    // becomes five buttons for three blocks. Without blocks the placeholder stays and works as a
    // button itself.
    if (kind == 2) {
        const auto& fetch = chartDataApi().fetchCommodityBlock;
        const auto blocks = fetch ? fetch(goods.goods_id, false) : nullptr;
        if (blocks && !blocks->empty()) {
            layout = true;
            const auto placeholder = std::find_if(buttons_.begin(), buttons_.end(),
                                                  [](const buttoninfo& b) { return b.cmdid == 3; });
            if (placeholder != buttons_.end()) {
                std::vector<buttoninfo> own;
                for (const stBlock& block : *blocks) {
                    buttoninfo b;
                    b.text = plat::text::readField(block.name);
                    b.cmdcontext = std::to_wstring(block.id);
                    b.cmdid = 1;
                    b.unit = make_Unit(b.text);
                    own.push_back(std::move(b));
                }
                // erase returns the position after the placeholder, so the block buttons go in
                // exactly where it stood, in the order of the blocks.
                const auto at = buttons_.erase(placeholder);
                buttons_.insert(at, own.begin(), own.end());
            }
        }
    }
    if (buttons_.empty()) return;
    auto selected = std::find_if(buttons_.begin(), buttons_.end(),
                                 [&](const buttoninfo& b) { return b.text == caption_; });
    const bool matched = selected != buttons_.end();
    if (!matched) {
        selected = buttons_.begin();
        caption_ = selected->text;
    }
    selected->unit->active = true;
    // createbuttons may have placed the row before the block buttons existed, so it is laid out
    // once more with them.
    if (layout) setrect();
    if (parentWnd) parentWnd->invalidate(rect, false);
    if (!(matched && !caption_.empty())) {
        const buttoninfo chosen = *selected;
        processcmd(chosen);
    }
}

void CCmdContent::processcmd(const buttoninfo& button) {
    QvNodePanel* page = QvNodePanel::GetCurrentPanel();
    // target is null whenever page is, so the cases below need to test only target before they use
    // *page.
    QvContent* target = page ? page->GetCommandPreContent() : nullptr;
    std::uint32_t number = 0;
    switch (button.cmdid) {
        case 2: {
            if (parentWnd == nullptr) return;
            // The main view takes the text from the process's registry and frees it.
            qvpanel::PostOwnedText(parentWnd->handle(), UM_PROCESSCMDCONTENT, button.cmdcontext, 2);
            return;
        }
        case 1:
        case 3: {
            if (target == nullptr) return;
            std::shared_ptr<std::vector<stBlock>> blocks;
            // The blocks are fetched now because target's content type is needed, and target is
            // replaced further down.
            if (button.cmdid == 3) {
                const auto& fetch = chartDataApi().fetchCommodityBlock;
                const std::uint32_t id = target->get_ContentType() == 0 ? goods.goods_id : 0;
                blocks = fetch ? fetch(id, false) : nullptr;
            }
            QvContent* made = qvpanel::createContent("CQuotation");
            auto* list = dynamic_cast<CQuotation*>(made);
            // Covers both a factory that made nothing and one that made another class; deleting
            // null does nothing.
            if (list == nullptr) {
                delete made;
                return;
            }
            list->Create(parentWnd);
            list->SetPassiveSatate(true);
            list->SetEmitLinkage(false);
            list->set_border(true);
            if (button.cmdid == 1) list->SetCmdContent(this);
            // On failure the list is already deleted, so nothing below may use it.
            if (!cmd_PlaceContent(*page, target, list)) return;
            // The list is linked before Notify sends the block, so the link exists by the time the
            // message goes out.
            AddLinkInfo(std::vector<QvContent*>{list});
            if (button.cmdid == 1) {
                // If the context is not a number, number keeps its initial 0. Contexts written by
                // delaysetstockid come from to_wstring of a block id and do parse.
                cmd_BlockNumber(button.cmdcontext, number);
                Notify({GetShare().goods_id, number});
            } else if (blocks && !blocks->empty()) {
                Notify({0, blocks->front().id});
            }
            return;
        }
        case 0:
            if (target != nullptr && cmd_IsWebAddress(button.cmdcontext)) {
                if (QvContent* web = qvpanel::createWebPage(button.cmdcontext)) {
                    web->Create(parentWnd);
                    if (cmd_PlaceContent(*page, target, web)) AddLinkInfo(std::vector<QvContent*>{web});
                }
            }
            // After a web page has opened, the step below has no effect, because an address is not
            // a number. A context such as 1024 opens no page and is sent as a block number
            // instead.
            [[fallthrough]];
        default:
            if (cmd_BlockNumber(button.cmdcontext, number)) Notify({0, number});
            return;
    }
}
