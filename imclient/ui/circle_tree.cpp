/*
 * Keeps a tree view in step with its own record of headings, counts and circles. InsertCircle
 * makes the heading if needed, raises its count, adds the item and records it under its node;
 * later calls find the item through that record. The counts are kept by hand, not read from the
 * tree, so code that adds or removes circles must adjust them too.
 */
#include "ui/circle_tree.h"

#include <algorithm>

#include <purple.h>

namespace {
// Indexed by Heading, so the order must match kCreated and kJoined.
constexpr const wchar_t* kCircleHeadingNames[2] = {L"我创建的圈子", L"我加入的圈子"};
}  // namespace

std::wstring CCircleTreeItems::HeadingLabel(Heading h, int count) {
    return std::wstring(kCircleHeadingNames[h]) + L" [" + std::to_wstring(count) + L"]";
}

plat::TreeItem CCircleTreeItems::EnsureHeading(Heading h) {
    // A handle whose item no longer has text counts as lost, and the heading is made anew.
    if (headings_[h] && !tree_.text(headings_[h]).empty()) return headings_[h];
    counts_[h] = 0;
    const plat::TreeItem after = h == kCreated ? plat::kTreeFirst : plat::kTreeLast;
    headings_[h] = tree_.exists() ? tree_.insertItem(HeadingLabel(h, 0), plat::kTreeRoot, after) : 0;
    if (!headings_[h] && logFailures_)
        purple_debug_error("CIRCLE UI", h == kCreated ? "Create circle-created HTREEITEM Failed!!!\n"
                                                      : "Create circle-Joined HTREEITEM Failed!!!\n");
    return headings_[h];
}

void CCircleTreeItems::AddToCount(Heading h, int delta, bool clampAtZero) {
    counts_[h] += delta;
    // From 0, a delta of -1 stays 0 with the clamp and becomes -1 without it.
    if (clampAtZero) counts_[h] = std::max(counts_[h], 0);
    Relabel(h);
}

void CCircleTreeItems::Relabel(Heading h) {
    if (headings_[h]) tree_.setText(headings_[h], HeadingLabel(h, counts_[h]));
}

bool CCircleTreeItems::InsertCircle(const void* node, const std::wstring& name, bool owned) {
    if (!node || circles_.count(node)) return false;
    const Heading h = owned ? kCreated : kJoined;
    // Must come before the count goes up: a new heading resets its count to 0, which would lose
    // this circle.
    const plat::TreeItem heading = EnsureHeading(h);
    AddToCount(h, 1, false);
    // Without its heading the circle stands at the top level.
    const plat::TreeItem item = tree_.insertItem(name, heading ? heading : plat::kTreeRoot, plat::kTreeLast,
                                                 reinterpret_cast<std::uintptr_t>(node));
    circles_[node] = {item, owned};
    if (heading) tree_.expand(heading, true);
    return true;
}

void CCircleTreeItems::UpdateCircle(const void* node, const std::wstring& name) {
    const auto it = circles_.find(node);
    if (it != circles_.end() && it->second.item) tree_.setText(it->second.item, name);
}

void CCircleTreeItems::RemoveCircle(const void* node) {
    const auto it = circles_.find(node);
    if (it == circles_.end()) return;
    AddToCount(it->second.owned ? kCreated : kJoined, -1, true);
    if (it->second.item) tree_.deleteItem(it->second.item);
    // Erased last, because the lines above still read the entry through the iterator.
    circles_.erase(it);
}

plat::TreeItem CCircleTreeItems::ItemOf(const void* node) const {
    const auto it = circles_.find(node);
    return it == circles_.end() ? 0 : it->second.item;
}

const void* CCircleTreeItems::NodeOf(plat::TreeItem item) const {
    for (const auto& [node, circle] : circles_)
        if (circle.item == item) return node;
    return nullptr;
}

void CCircleTreeItems::DropCreatedHeading(bool onlyWhenEmpty) {
    const plat::TreeItem heading = headings_[kCreated];
    if (!heading) return;
    if (onlyWhenEmpty && tree_.childItem(heading)) return;
    // Deleting the heading takes its child items along, so the records of owned circles must go
    // too.
    std::erase_if(circles_, [](const auto& entry) { return entry.second.owned; });
    tree_.deleteItem(heading);
    headings_[kCreated] = 0;
    counts_[kCreated] = 0;
}

void CCircleTreeItems::Forget() {
    headings_[kCreated] = headings_[kJoined] = 0;
    counts_[kCreated] = counts_[kJoined] = 0;
    // Records left here would make InsertCircle refuse the same nodes when the tree is refilled.
    circles_.clear();
}
