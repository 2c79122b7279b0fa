#pragma once
// The contents of a page as a test finds them. Header-only; the test links
// QvPanelManager.

#include "qvnodepanel.h"

namespace testkit {

// The first content of type T on `page` (none without a page).
template <class T>
T* findContent(QvNodePanel* page) {
    if (!page) return nullptr;
    for (int i = 0; i < static_cast<int>(page->GetLeafNodes().size()); ++i)
        if (auto* c = dynamic_cast<T*>(page->GetContentByIndex(i))) return c;
    return nullptr;
}

}  // namespace testkit
