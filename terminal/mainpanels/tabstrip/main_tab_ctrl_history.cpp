// The strip's navigation history: newest entry first, at most ten; each
// entry holds the controller's request record, handed back to replay or
// free it. Navigating never records new entries.
#include "tabstrip/main_tab_ctrl_base.h"

namespace ui {

// The sub-item comes before the item here, the reverse of PushHistory, so calls must keep the two
// apart. An unknown category or item records nothing; an unknown sub-item only makes the label
// fall back to the item's text.
void CTalvorMainTabCtrlBase::AddHistory(int category, int subItem, int item) {
    const CTabCategory* c = FindCategory(category);
    const CTabItem* i = c ? c->FindItem(item) : nullptr;
    if (!i) return;
    const CTabSubItem* s = i->FindSubItem(subItem);
    std::wstring label = c->text + L"-" + (s ? s->text : i->text);
    PushHistory(category, item, subItem, label, 0);
}

void CTalvorMainTabCtrlBase::PushHistory(int category, int item, int subItem, const std::wstring& text,
                                         int uncategorised) {
    // historySuppressed is set while Replay runs, so a selection made by the replay leaves the
    // list and its order alone.
    if (!eventHandler || text.empty() || historySuppressed) return;
    if (!uncategorised) {
        // A page already listed moves to the front with its old request and the new label, and the
        // handler is not asked for another record. With A, B, C listed, pushing C gives C, A, B.
        for (auto it = history.begin(); it != history.end(); ++it) {
            if (it->uncategorised || it->category != category || it->item != item || it->subItem != subItem) continue;
            void* kept = it->request;
            history.erase(it);
            history.insert(history.begin(), CHistoryEntry(category, item, subItem, text, 0, kept));
            historyPosition = 0;
            UpdateNavigationButtons();
            return;
        }
    }
    void* request = eventHandler->TakePendingRequest(category, item, subItem, uncategorised);
    if (!request) return;
    history.insert(history.begin(), CHistoryEntry(category, item, subItem, text, uncategorised, request));
    if (static_cast<int>(history.size()) > kTabHistoryLimit) {
        // One insertion exceeds the limit by at most one, so one removal is enough. The entry is
        // copied first because pop_back ends the life of what back() refers to.
        const CHistoryEntry oldest = history.back();
        history.pop_back();
        eventHandler->FreeRequest(oldest.category, oldest.item, oldest.subItem, oldest.uncategorised, oldest.request);
    }
    historyPosition = 0;
    UpdateNavigationButtons();
}

// Newest is index 0, so going back raises the index: with three entries it moves 0, 1, 2 and then
// stays.
void CTalvorMainTabCtrlBase::GoBack() {
    const int oldest = static_cast<int>(history.size()) - 1;
    if (history.empty() || historyPosition >= oldest) return;
    ++historyPosition;
    Replay(history[static_cast<std::size_t>(historyPosition)]);
}

void CTalvorMainTabCtrlBase::GoForward() {
    if (history.empty() || historyPosition <= 0) return;
    --historyPosition;
    Replay(history[static_cast<std::size_t>(historyPosition)]);
}

void CTalvorMainTabCtrlBase::Replay(const CHistoryEntry& entry) {
    const CHistoryEntry copy = entry;  // the replay may change the list
    if (eventHandler) {
        historySuppressed = true;
        eventHandler->ReplayRequest(copy.category, copy.item, copy.subItem, copy.uncategorised, copy.request);
        historySuppressed = false;
    }
    UpdateNavigationButtons();
}

void CTalvorMainTabCtrlBase::ClearHistory() {
    std::vector<CHistoryEntry> dropped;
    // The list is emptied before the handler is called, so during FreeRequest no entry still
    // points to a freed record.
    dropped.swap(history);
    historyPosition = -1;
    // The records are the handler's: it gets every one back to free.
    if (eventHandler) {
        for (const CHistoryEntry& e : dropped) {
            eventHandler->FreeRequest(e.category, e.item, e.subItem, e.uncategorised, e.request);
        }
    }
    UpdateNavigationButtons();
}

void CTalvorMainTabCtrlBase::UpdateNavigationButtons() {
    const int count = static_cast<int>(history.size());
    // An empty list forces position -1. With three entries, position 0 enables only back, 1
    // enables both, and 2 only forward.
    if (count == 0) historyPosition = -1;
    if (historyButton) historyButton->SetEnabled(count > 0);
    if (backButton) backButton->SetEnabled(count > 0 && historyPosition < count - 1);
    if (forwardButton) forwardButton->SetEnabled(count > 0 && historyPosition > 0);
    Repaint();
}

}  // namespace ui
