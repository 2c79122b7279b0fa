#pragma once
// The circle tree of the main window: the headings "我创建的圈子" (first)
// and "我加入的圈子" (last), each labelled "%s [%d]" with its count, and the
// circles under them, keyed by the chat library's circle node. The hidden
// tree of circle groups uses the same headings without circles of its own.
//
// Threads: UI thread only.
#include <map>
#include <string>

#include "ui/controls/tree_view.h"

class CCircleTreeItems {
public:
    enum Heading { kCreated = 0, kJoined = 1 };

    // `logFailures`: a failed heading insertion writes the chat library's
    // error line (category "CIRCLE UI").
    CCircleTreeItems(plat::TreeView& tree, bool logFailures) : tree_(tree), logFailures_(logFailures) {}

    // Inserts the heading with count 0 when it is missing or has no text;
    // returns it (0 when the insertion failed).
    plat::TreeItem EnsureHeading(Heading h);
    plat::TreeItem HeadingItem(Heading h) const { return headings_[h]; }
    int Count(Heading h) const { return counts_[h]; }
    void AddToCount(Heading h, int delta, bool clampAtZero);

    // A circle that has no item yet goes to the end of its heading (owned:
    // created, else joined), whose count goes up; false when it had one.
    bool InsertCircle(const void* node, const std::wstring& name, bool owned);
    void UpdateCircle(const void* node, const std::wstring& name);
    // Its heading's count goes down (never below 0) and its item goes.
    void RemoveCircle(const void* node);
    plat::TreeItem ItemOf(const void* node) const;
    // The circle node of an item; null for headings and members.
    const void* NodeOf(plat::TreeItem item) const;

    // The created-circles heading goes for a user who is no expert; with
    // `onlyWhenEmpty` only when it holds nothing.
    void DropCreatedHeading(bool onlyWhenEmpty);
    // Forgets everything (the tree is emptied by its owner).
    void Forget();

    static std::wstring HeadingLabel(Heading h, int count);

private:
    void Relabel(Heading h);

    plat::TreeView& tree_;
    bool logFailures_;
    plat::TreeItem headings_[2] = {0, 0};
    int counts_[2] = {0, 0};
    struct Circle {
        plat::TreeItem item;
        bool owned;
    };
    std::map<const void*, Circle> circles_;
};
