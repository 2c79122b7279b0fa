// The page's layout document: the root element "QvNodePanel" with the
// selected pane, the links between panes and the root node element.
#include <cstdlib>
#include <string>

#include "page_bounds.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "ui/soft_check.h"
#include "ui/window.h"

// Loading answers whether the page was replaced, storing whether the file was written.
bool QvNodePanel::Serialize(QvSerialize& archive) {
    return archive.ArchiveType() == 0 ? Load(archive) : Store(archive);
}

// The result is read after the inner block on purpose: LastSaveOK() starts as true and takes the
// outcome of this save only once the scope's destructor has run.
bool QvNodePanel::Store(QvSerialize& archive) {
    {
        QvSerializeWrapper scope(archive, "QvNodePanel", 0);
        if (!scope.IsOK()) return false;

        // When no leaf is the active node, nothing is stored and Load falls back to position 0.
        int position = 0;
        for (QvNode* leaf : GetLeafNodes()) {
            if (leaf == activeNode) {
                scope.Set("selectNode", position);
                break;
            }
            ++position;
        }

        // linkTexts is flat, with sources at even indexes and targets at odd ones: {"0", "2", "1",
        // "3"} becomes "0-2,1-3".
        std::string link;
        for (std::size_t i = 0; i < linkTexts.size(); ++i) {
            link += linkTexts[i];
            if (i % 2 == 0) link += "-";
            else if (i + 1 < linkTexts.size()) link += ",";
        }
        scope.Set("link", link);

        if (QvNode* root = GetRootNode()) {
            root->SetSerializeNumber(0);
            root->Serialize(archive);
        }
    }  // closing the root scope writes the file
    return archive.LastSaveOK();
}

// Undoes the joining done in Store. The added comma ends the last piece, so "0-2,1-3" gives four
// pieces and an empty text none.
void QvNodePanel::ApplyLinks(const std::string& text) {
    linkTexts.clear();
    std::string piece;
    for (char ch : text + ",") {
        if (ch == '-' || ch == ',') {
            if (!piece.empty()) linkTexts.push_back(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    // A source left without a target is dropped, which keeps the list in whole pairs.
    if (linkTexts.size() % 2 != 0) linkTexts.pop_back();

    const std::vector<QvNode*> leaves = GetLeafNodes();
    for (std::size_t i = 0; i + 1 < linkTexts.size(); i += 2) {
        const long source = std::strtol(linkTexts[i].c_str(), nullptr, 10);
        const long target = std::strtol(linkTexts[i + 1].c_str(), nullptr, 10);
        // With three leaves, "0-3" is reported and skipped while the other links still apply. Its
        // text stays in linkTexts, so Store writes it out again.
        if (source < 0 || target < 0 || static_cast<std::size_t>(source) >= leaves.size() ||
            static_cast<std::size_t>(target) >= leaves.size()) {
            plat::softFailure("layout link", "link " + linkTexts[i] + "-" + linkTexts[i + 1] + " names no pane of " +
                                                 std::to_string(leaves.size()));
            continue;
        }
        QvContent* from = leaves[static_cast<std::size_t>(source)]->GetContent();
        QvContent* to = leaves[static_cast<std::size_t>(target)]->GetContent();
        if (from && to) from->AddLinkInfo(to);
    }
}

// Refusals come first and leave the nodes alone; from DeleteAllNodes() on there is no way back and
// the answer is true. lastLoadError is empty after a success and holds the reason after a refusal.
bool QvNodePanel::Load(QvSerialize& archive) {
    QvSerializeWrapper scope(archive, "QvNodePanel", 0);
    lastLoadError.clear();
    if (!scope.IsOK()) {
        lastLoadError =
            archive.IsOK() ? archive.FileName() + ": no page (QvNodePanel) in the layout" : archive.ErrorText();
        plat::softFailure("layout file", lastLoadError + "; the page is kept as it was");
        return false;
    }
    // Measured before the page is touched: a layout no screen can show is
    // refused whole.
    if (const std::string beyond = qvpanel::pageBeyondBounds(archive); !beyond.empty()) {
        lastLoadError = archive.FileName() + ": " + beyond;
        plat::softFailure("layout file", lastLoadError + "; the page is kept as it was");
        return false;
    }

    if (wnd && wnd->exists()) wnd->setFocus();
    DeleteAllNodes();
    auto* root = new QvNode(this);
    layoutTree.setRoot(root);
    root->SetSerializeNumber(0);
    root->Serialize(archive);

    int select = 0;
    scope.Get("selectNode", select);
    QvNode* selected = GetNodeByIndex(select);
    // A position beyond the leaves selects the first pane: the page always
    // has an active pane.
    if (!selected) selected = GetNodeByIndex(0);
    MakeActive(selected);
    fallbackNode = selected;

    // Links come after the tree is read because they name leaves by position. A missing element
    // leaves the text empty, which just clears linkTexts.
    std::string link;
    scope.Get("link", link);
    ApplyLinks(link);

    rect = {};
    SetRect(wnd && wnd->exists() ? wnd->clientRect() : plat::Rect{});
    for (QvNode* leaf : GetLeafNodes())
        if (QvContent* c = leaf->GetContent()) c->fetchgoodsdata(link_message_info{});
    if (wnd && wnd->exists()) wnd->invalidate();
    if (QvContent* c = GetActiveContent()) c->ReSetFocus(true);
    return true;
}

// On a loaded archive the end of the root scope writes nothing, so Save() must follow for the file
// to change.
void QvNodePanel::SaveToMemory(QvSerialize& archive) {
    QvSerializeWrapper scope(archive, "QvNodePanel", 0);
    if (!scope.IsOK()) return;
    if (QvNode* root = GetRootNode()) root->SaveToMemory(archive);
}
