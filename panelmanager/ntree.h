#pragma once
// A small n-ary tree of distinct values (the page's layout tree holds node
// pointers). One root; every value knows its parent, its children in order
// and its index among its siblings. Looking a value up is a hash lookup.
//
// Iterators: sibling iterators over the children of one value, and leaf
// iterators over the leaves under a value, depth first with children in
// order. Changing the tree invalidates the iterators over the changed part.

#include <cstddef>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qvpanel {

template <class T>
class NaryTree {
    struct Item {
        T value;
        Item* parent = nullptr;
        std::size_t index = 0;  // among the parent's children
        std::vector<std::unique_ptr<Item>> children;
    };

public:
    using ChildList = std::vector<std::unique_ptr<Item>>;

    // Children of one value, in order.
    class SiblingIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        SiblingIterator() = default;
        explicit SiblingIterator(typename ChildList::const_iterator it) : it_(it) {}
        const T& operator*() const { return (*it_)->value; }
        SiblingIterator& operator++() {
            ++it_;
            return *this;
        }
        SiblingIterator operator++(int) {
            SiblingIterator old = *this;
            ++it_;
            return old;
        }
        friend bool operator==(const SiblingIterator& a, const SiblingIterator& b) { return a.it_ == b.it_; }

    private:
        typename ChildList::const_iterator it_{};
    };

    // Leaves under one value, depth first with children in order; a leaf
    // alone yields itself.
    class LeafIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        LeafIterator() = default;
        LeafIterator(const Item* item, const Item* top) : item_(item), top_(top) {}
        const T& operator*() const { return item_->value; }
        LeafIterator& operator++() {
            item_ = nextLeaf(item_, top_);
            return *this;
        }
        LeafIterator operator++(int) {
            LeafIterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const LeafIterator& a, const LeafIterator& b) { return a.item_ == b.item_; }

    private:
        const Item* item_ = nullptr;
        const Item* top_ = nullptr;
    };

    NaryTree() = default;
    NaryTree(const NaryTree&) = delete;
    NaryTree& operator=(const NaryTree&) = delete;

    bool empty() const { return !root_; }
    void clear() {
        root_.reset();
        index_.clear();
    }
    // Replaces the whole tree by a lone root.
    void setRoot(T value) {
        clear();
        root_ = std::make_unique<Item>();
        root_->value = value;
        index_[value] = root_.get();
    }
    T root() const { return root_ ? root_->value : T{}; }
    bool contains(const T& value) const { return index_.count(value) != 0; }

    // Appends `child` as the last child of `parent`; false when the parent is
    // not in the tree or the child already is.
    bool appendChild(const T& parent, T child) {
        Item* p = find(parent);
        if (!p || contains(child)) return false;
        auto item = std::make_unique<Item>();
        item->value = child;
        item->parent = p;
        item->index = p->children.size();
        index_[child] = item.get();
        p->children.push_back(std::move(item));
        return true;
    }

    // Every value in pre-order (a parent before its children).
    std::vector<T> preOrder() const {
        std::vector<T> out;
        if (root_) collect(root_.get(), out, false);
        return out;
    }
    std::vector<T> leaves(const T& top) const {
        std::vector<T> out;
        if (const Item* t = find(top)) collect(t, out, true);
        return out;
    }

    T parent(const T& value) const {
        const Item* i = find(value);
        return (i && i->parent) ? i->parent->value : T{};
    }
    bool hasParent(const T& value) const {
        const Item* i = find(value);
        return i && i->parent;
    }
    std::size_t childCount(const T& value) const {
        const Item* i = find(value);
        return i ? i->children.size() : 0;
    }
    T child(const T& value, std::size_t n) const {
        const Item* i = find(value);
        return (i && n < i->children.size()) ? i->children[n]->value : T{};
    }
    std::vector<T> children(const T& value) const {
        std::vector<T> out;
        if (const Item* i = find(value))
            for (const auto& c : i->children) out.push_back(c->value);
        return out;
    }
    // Index among the siblings (0 for the root or a value not in the tree).
    std::size_t indexOf(const T& value) const {
        const Item* i = find(value);
        return i ? i->index : 0;
    }
    // Number of siblings including the value itself (1 for the root).
    std::size_t siblingCount(const T& value) const {
        const Item* i = find(value);
        if (!i) return 0;
        return i->parent ? i->parent->children.size() : 1;
    }
    T previousSibling(const T& value) const {
        const Item* i = find(value);
        if (!i || !i->parent || i->index == 0) return T{};
        return i->parent->children[i->index - 1]->value;
    }
    T nextSibling(const T& value) const {
        const Item* i = find(value);
        if (!i || !i->parent || i->index + 1 >= i->parent->children.size()) return T{};
        return i->parent->children[i->index + 1]->value;
    }

    SiblingIterator childBegin(const T& value) const {
        const Item* i = find(value);
        return i ? SiblingIterator(i->children.begin()) : SiblingIterator();
    }
    SiblingIterator childEnd(const T& value) const {
        const Item* i = find(value);
        return i ? SiblingIterator(i->children.end()) : SiblingIterator();
    }
    // Leaves under `top`, or under the root when `top` is not in the tree.
    LeafIterator leafBegin(const T& top) const {
        const Item* t = find(top);
        if (!t) t = root_.get();
        if (!t) return LeafIterator();
        while (!t->children.empty()) t = t->children.front().get();
        return LeafIterator(t, find(top) ? find(top) : root_.get());
    }
    LeafIterator leafEnd() const { return LeafIterator(); }

private:
    Item* find(const T& value) const {
        auto it = index_.find(value);
        return it == index_.end() ? nullptr : it->second;
    }
    static void collect(const Item* item, std::vector<T>& out, bool leavesOnly) {
        if (!leavesOnly || item->children.empty()) out.push_back(item->value);
        for (const auto& c : item->children) collect(c.get(), out, leavesOnly);
    }
    // The next leaf after `item` in depth-first order, staying under `top`.
    static const Item* nextLeaf(const Item* item, const Item* top) {
        while (item && item != top) {
            const Item* p = item->parent;
            if (p && item->index + 1 < p->children.size()) {
                const Item* next = p->children[item->index + 1].get();
                while (!next->children.empty()) next = next->children.front().get();
                return next;
            }
            item = p;
        }
        return nullptr;
    }

    std::unique_ptr<Item> root_;
    std::unordered_map<T, Item*> index_;
};

}  // namespace qvpanel
