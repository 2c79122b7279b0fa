/*
 * Exercises float arrays that know their first valid index, an array that owns pointers to
 * objects, and the draw and result records. Ownership is the common theme: copies must have
 * storage of their own, deleting an item destroys the object, and removing one hands it back to
 * the caller. Cells are prefilled with marker values so that a write in the wrong place shows.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "quantcore/language/data_array.h"
#include "quantcore/language/draw_item.h"
#include "quantcore/language/result_item.h"

TEST(DataArray, SizeAndFirstValidIndex) {
    // The second argument is the first valid index. 10 lies outside a size of 10, so the
    // constructor stores -1, whereas SetSize() below keeps a negative index as given.
    CDataArray a(10, 10);
    EXPECT_EQ(a.m_nSize, 10);
    EXPECT_EQ(a.m_nBegin, -1);
    a.SetSize(10, -5);
    EXPECT_EQ(a.m_nBegin, -5);

    CDataArray b(5, 0);
    for (int i = 0; i < 5; ++i) b.m_pData[i] = static_cast<float>(i + 1);
    // Growing keeps the old values and zeroes the new cells. Shrinking afterwards lowers only
    // m_nSize; the capacity stays at 8.
    b.SetSize(8, 0);
    EXPECT_EQ(b.m_nMaxSize, 8);
    EXPECT_EQ(b.m_pData[4], 5.f);
    EXPECT_EQ(b.m_pData[7], 0.f);
    b.SetSize(3, 0);
    EXPECT_EQ(b.m_nMaxSize, 8);
    EXPECT_EQ(b.m_nSize, 3);
}

TEST(DataArray, CopiesFromTheFirstValidIndex) {
    CDataArray source(6, 4);
    for (int i = 0; i < 6; ++i) source.m_pData[i] = 10.f + i;
    source.m_nTag = 3;
    CDataArray target(6, 0);
    for (int i = 0; i < 6; ++i) target.m_pData[i] = -1.f;
    // Copying starts at the source's first valid index, 4: cell 3 keeps its -1 and cell 4 becomes
    // 10 + 4 = 14.
    target.CopyFrom(&source);
    EXPECT_EQ(target.m_nTag, 3);
    EXPECT_EQ(target.m_nBegin, 4);
    EXPECT_EQ(target.m_pData[3], -1.f);
    EXPECT_EQ(target.m_pData[4], 14.f);
    target.CopyFrom(nullptr);  // nothing

    CDataArray empty;
    // Filling an array of size 0 with a constant still sets the tag and the first valid index,
    // without allocating cells.
    empty.CopyFrom(2.5f, 7);
    EXPECT_EQ(empty.m_nTag, 7);
    EXPECT_EQ(empty.m_nBegin, 0);
    EXPECT_EQ(empty.m_nSize, 0);

    CDataArray copy(source);  // deep copy
    EXPECT_NE(copy.m_pData, source.m_pData);
    EXPECT_EQ(copy.m_pData[5], 15.f);
    // Unlike CopyFrom(), assignment also carries the cells before the first valid index, so the -1
    // in cell 3 arrives.
    copy = target;
    EXPECT_EQ(copy.m_pData[3], -1.f);
}

TEST(DataArray, MinMax) {
    CDataArray a(5, 1);
    float values[] = {100, 3, -2, 7, 1};
    std::copy(values, values + 5, a.m_pData);
    // The value 42 shows that a refused call leaves both outputs untouched.
    float lo = 42, hi = 42;
    EXPECT_EQ(a.GetMinMaxValue(lo, hi, 0, 4), 0);  // starts before the first valid index
    EXPECT_EQ(lo, 42);
    EXPECT_EQ(a.GetMinMaxValue(lo, hi, 3, 2), 0);
    // Both ends are inclusive, so index 5 is outside a size of 5. The range 1 to 4 is accepted and
    // leaves out the 100 in cell 0.
    EXPECT_EQ(a.GetMinMaxValue(lo, hi, 1, 5), 0);
    EXPECT_EQ(a.GetMinMaxValue(lo, hi, 1, 4), 1);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 7);
    CDataArray none(5, 5);
    EXPECT_EQ(none.GetMinMaxValue(lo, hi, 0, 4), 0);
}

namespace {
// Counts live instances, so a test can tell a forgotten object from a destroyed one.
struct Counted : CBaseObject {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;
}  // namespace

TEST(BaseArray, RemoveForgetsDeleteDestroys) {
    {
        CBaseArray array;
        auto* a = new Counted;
        auto* b = new Counted;
        auto* c = new Counted;
        EXPECT_EQ(array.AddItem(a), 0);
        EXPECT_EQ(array.AddItem(c), 1);
        EXPECT_EQ(array.InsertItem(1, b), 1);
        EXPECT_EQ(array.SearchItem(c), 2);
        // Removing by pointer only takes a out of the array: all three objects stay alive and the
        // test must delete a itself. Index 0 then holds b, which DeleteItem(0) destroys.
        EXPECT_EQ(array.RemoveItem(a), 1);
        EXPECT_EQ(Counted::alive, 3);
        EXPECT_EQ(array.DeleteItem(0), 1);
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(array.DeleteItem(5), 0);
        EXPECT_EQ(array.RemoveItem(-1), 0);
        EXPECT_EQ(array.GetItem(7), nullptr);
        // Given a pointer, GetItem() acts as a membership test and returns null for an object that
        // was removed.
        EXPECT_EQ(array.GetItem(c), c);
        EXPECT_EQ(array.GetItem(a), nullptr);
        delete a;
    }
    EXPECT_EQ(Counted::alive, 0);  // the destructor deleted c
    CBaseArray empty;
    empty.DeleteAllItems();
    EXPECT_EQ(empty.GetItemCount(), 0);
    EXPECT_TRUE(CBaseArray::classCBaseArray.IsDerivedFrom(&CBaseObject::classCBaseObject));
    std::unique_ptr<CBaseObject> made(CRuntimeClass::FromName("CBaseArray")->CreateObject());
    EXPECT_EQ(made->GetRuntimeClass(), &CBaseArray::classCBaseArray);
}

TEST(DrawItem, DefaultsAndCopies) {
    CFncDrawItem item;
    EXPECT_EQ(item.m_nType, 0);
    EXPECT_EQ(item.m_nBegin, -1);
    EXPECT_EQ(item.m_fParam2, 1.0f);
    EXPECT_EQ(item.m_pData[3], &item.m_arData[3]);
    item.m_nType = CFncDrawItem::KindOfFunction(335);
    item.m_arData[0].SetSize(4, 1);
    item.m_arData[0].m_pData[2] = 9;
    item.m_strText = L"买入";
    CFncDrawArray array;
    array.AddItem(new CFncDrawItem(&item));
    CFncDrawArray copy;
    // The item already in the target must be replaced, not added to, hence the expected count of
    // 1.
    copy.AddItem(new CFncDrawItem());
    copy.CopyFrom(&array);
    ASSERT_EQ(copy.GetItemCount(), 1);
    CFncDrawItem* c = copy.GetDrawItem(0);
    EXPECT_EQ(c->m_nType, 5);
    EXPECT_EQ(c->m_arData[0].m_pData[2], 9.f);
    EXPECT_NE(c->m_arData[0].m_pData, item.m_arData[0].m_pData);
    EXPECT_EQ(c->m_strText, L"买入");
    // m_pData points into the item's own m_arData. A plain memberwise copy would leave these
    // pointers aimed at the source item.
    EXPECT_EQ(c->m_pData[0], &c->m_arData[0]);
    EXPECT_EQ(CFncDrawItem::KindOfFunction(53120), 11);
    EXPECT_EQ(CFncDrawItem::KindOfFunction(53137), 28);
    EXPECT_EQ(CFncDrawItem::KindOfFunction(5), 0);
}

TEST(ResultItem, Defaults) {
    CFormulaResultItem item;
    EXPECT_EQ(item.m_nStyle, 1);
    EXPECT_EQ(item.m_nColor, -1);
    EXPECT_EQ(item.m_nOffset, 0);
    EXPECT_EQ(item.m_pData, nullptr);
}
