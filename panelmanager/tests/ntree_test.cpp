/*
 * Checks an ordered tree of ints. The fixture builds one tree of nine values, and the tests
 * compare leaf, child and pre-order walks and the lookups between relatives with results read off
 * that shape. Lookups that find no relative are expected to give 0, so 0 is not used as a value
 * here.
 */
#include "ntree.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using Tree = qvpanel::NaryTree<int>;

template <class It>
std::vector<int> walk(It begin, It end) {
    std::vector<int> out;
    for (It it = begin; it != end; ++it) out.push_back(*it);
    return out;
}

// 1 has children 2, 3, 4; 2 has 5, 6; 6 has 8, 9; 4 has 7.
class NaryTreeTest : public ::testing::Test {
protected:
    NaryTreeTest() {
        tree.setRoot(1);
        for (auto [p, c] : {std::pair{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {4, 7}, {6, 8}, {6, 9}})
            EXPECT_TRUE(tree.appendChild(p, c));
    }
    Tree tree;
};

TEST_F(NaryTreeTest, LeavesComeDepthFirstWithChildrenInOrder) {
    // Node 2 yields 5, then 6 is replaced by its own leaves 8 and 9; 3 has no children and stands
    // for itself.
    EXPECT_EQ(walk(tree.leafBegin(1), tree.leafEnd()), (std::vector<int>{5, 8, 9, 3, 7}));
    EXPECT_EQ(walk(tree.leafBegin(0), tree.leafEnd()), (std::vector<int>{5, 8, 9, 3, 7}));  // not in tree: all
    EXPECT_EQ(walk(tree.leafBegin(2), tree.leafEnd()), (std::vector<int>{5, 8, 9}));
    EXPECT_EQ(walk(tree.leafBegin(6), tree.leafEnd()), (std::vector<int>{8, 9}));
    EXPECT_EQ(walk(tree.leafBegin(3), tree.leafEnd()), (std::vector<int>{3}));
    EXPECT_EQ(tree.leaves(4), (std::vector<int>{7}));
    EXPECT_EQ(tree.preOrder(), (std::vector<int>{1, 2, 5, 6, 8, 9, 3, 4, 7}));
}

TEST_F(NaryTreeTest, NavigationBetweenRelatives) {
    EXPECT_EQ(walk(tree.childBegin(2), tree.childEnd(2)), (std::vector<int>{5, 6}));
    EXPECT_EQ(walk(tree.childBegin(3), tree.childEnd(3)), std::vector<int>{});
    EXPECT_EQ(tree.parent(8), 6);
    EXPECT_FALSE(tree.hasParent(1));
    EXPECT_EQ(tree.previousSibling(3), 2);
    EXPECT_EQ(tree.previousSibling(2), 0);
    EXPECT_EQ(tree.nextSibling(3), 4);
    EXPECT_EQ(tree.nextSibling(4), 0);
    EXPECT_EQ(tree.indexOf(4), 2u);
    // The count includes the node itself: 2, 3 and 4 make three, and the root alone makes one.
    EXPECT_EQ(tree.siblingCount(4), 3u);
    EXPECT_EQ(tree.siblingCount(1), 1u);
    EXPECT_EQ(tree.child(1, 1), 3);
    // Positions start at 0, so 3 is one past the last child of 1.
    EXPECT_EQ(tree.child(1, 3), 0);
    EXPECT_FALSE(tree.appendChild(42, 10));  // no such parent
    EXPECT_FALSE(tree.appendChild(3, 5));    // already in the tree
    tree.clear();
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(walk(tree.leafBegin(0), tree.leafEnd()), std::vector<int>{});
}

}  // namespace
