// Lining up texts padded with spaces in a face where a Chinese character is
// two columns wide: which padding runs widen or narrow, and by how much.
#include <gtest/gtest.h>

#include "evaldesk/runs/text_columns.h"

namespace {

using evaldesk::PaddingColumns;

TEST(TextColumns, WideCharactersTakeTwoColumns) {
    const std::pair<wchar_t, int> cases[] = {{L'a', 1}, {L'%', 1}, {L' ', 1}, {L'胜', 2}, {L'（', 2}, {L'，', 2}};
    for (const auto& [c, columns] : cases) EXPECT_EQ(evaldesk::face_columns(c), columns) << static_cast<int>(c);
}

TEST(TextColumns, FieldsEndingAtOneCharacterColumnEndAtOneFaceColumn) {
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<PaddingColumns> runs;
    } cases[] = {
        {"Latin text already lines up", L"  ab:   1\r\n abc:  22\r\n", {}},
        // "胜率:" takes 5 columns after 4 spaces, "年回报率:" 9 after 2: the
        // longer name sets the column at 11, two spaces before it.
        {"the widest name sets the column", L"    胜率: 5\r\n  年回报率: 6", {{0, 4, 6}}},
        {"a field without padding stays where it is and pushes the column",
         L"胜率:1\n  a:  2",
         {{5, 2, 4}}},
        {"running text keeps its single spaces", L"系统名称: 均线 金叉", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(evaldesk::align_text_columns(c.text), c.runs) << c.what;
}

}  // namespace
