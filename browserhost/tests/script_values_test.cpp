/*
 * Checks the conversion between JSON arrays and ValueList in both directions: arrays to lists from
 * a table of cases, a nested list to an array and back, and a list with gaps to an array.
 */
#include "core/script_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using browserhost::ValueList;

// Text that is not a JSON array yields an empty array, so a mistyped case would be compared as an
// empty list.
QJsonArray parse(const char* json) { return QJsonDocument::fromJson(json).array(); }

TEST(ScriptValues, ArraysBecomeLists) {
    struct Case {
        const char* json;
        ValueList list;
    } const cases[] = {
        {R"([1, "a", [true]])", {{1}, {std::wstring(L"a")}, {ValueList{{true}}}}},
        {R"([{"x": 1}, 2])", {{}, {2}}},        // an object leaves its position unset
        {R"([null, false])", {{}, {false}}},
        {R"([-2147483648, 2147483648, 1.5])", {{INT32_MIN}, {2147483648.0}, {1.5}}},
        {R"(["中文", ""])", {{std::wstring(L"中文")}, {std::wstring()}}},
        {R"([[]])", {{ValueList{}}}},
        {R"([])", {}},
    };
    for (const Case& c : cases) {
        ValueList list;
        CopyScriptArrayToList(parse(c.json), list);
        EXPECT_EQ(list, c.list) << c.json;
    }
}

TEST(ScriptValues, ListsBecomeArraysAndBack) {
    // Each position is set, because a trailing unset one would not survive the round trip.
    const ValueList list{{7}, {std::wstring(L"文")}, {ValueList{{true}, {2.25}}}, {false}};
    QJsonArray array;
    CopyListToScriptArray(list, array);
    EXPECT_EQ(QJsonDocument(array).toJson(QJsonDocument::Compact), R"([7,"文",[true,2.25],false])");
    ValueList back;
    CopyScriptArrayToList(array, back);
    EXPECT_EQ(back, list);
}

TEST(ScriptValues, UnsetPositionsAreSkipped) {
    QJsonArray array;
    // The 3 keeps index 1, so the gap before it shows as null, while the trailing gap adds no
    // element: three positions give two.
    CopyListToScriptArray(ValueList{{}, {3}, {}}, array);
    EXPECT_EQ(QJsonDocument(array).toJson(QJsonDocument::Compact), "[null,3]");
}

}  // namespace
