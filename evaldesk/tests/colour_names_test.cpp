/*
 * Spot-checks the names and colours of the two marker colour tables at chosen indexes, including
 * first and last entries, since the colour lists are filled from them in this order.
 */
#include "evaldesk/colour_names.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourNames, TablesHoldNamesAndColours) {
    struct Case {
        const stColorName* table;
        int index;
        const wchar_t* name;
        // Red is the low byte: 棕色 is 0x002AA5, so red A5, green 2A, blue 00.
        uint32_t color;  // 0x00BBGGRR
    } cases[] = {
        {evaldesk::colorTable40(), 0, L"黑色", 0x000000},
        {evaldesk::colorTable40(), 1, L"棕色", 0x002AA5},
        {evaldesk::colorTable40(), 15, L"灰40", 0x666666},
        {evaldesk::colorTable40(), 22, L"紫罗兰", 0x800080},
        {evaldesk::colorTable40(), 23, L"灰50", 0x7F7F7F},
        {evaldesk::colorTable40(), 32, L"玫瑰红", 0xE1E4FF},
        {evaldesk::colorTable40(), 39, L"白色", 0xFFFFFF},
        {evaldesk::colorTable20(), 0, L"白色", 0xFFFFFF},
        {evaldesk::colorTable20(), 8, L"中灰", 0x9F9FA0},
        {evaldesk::colorTable20(), 10, L"天蓝", 0xEFC8A0},
        {evaldesk::colorTable20(), 19, L"黑色", 0x000000},
        {evaldesk::colorTable20(), 20, L"", 0},  // the spare entries
        {evaldesk::colorTable20(), 39, L"", 0},
    };
    for (const Case& c : cases) {
        // The 20-colour table is read up to index 39 as well, so it must keep its empty entries 20
        // to 39.
        EXPECT_EQ(evaldesk::colorName(c.table[c.index]), c.name) << c.index;
        EXPECT_EQ(c.table[c.index].color, c.color) << c.index;
    }
}

}  // namespace
