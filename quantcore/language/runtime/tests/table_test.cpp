#include <set>

#include <gtest/gtest.h>

#include "quantcore/language/function_table.h"
#include "quantcore/language/runtime/builtins.h"

using namespace quantcore;

// Every name of the built-in table is a function of the compiler's table,
// named once; every callable function of the compiler has a handler.
TEST(BuiltinTableTest, NamesMatchTheCompilersTable) {
    int count = 0;
    const runtime::BuiltinEntry* table = runtime::builtinTable(count);
    std::set<int> ids;
    for (int i = 0; i < count; ++i) {
        int id = runtime::builtinId(table[i].name);
        EXPECT_GE(id, 0) << std::wstring(table[i].name).size();
        EXPECT_TRUE(ids.insert(id).second) << "named twice: row " << i;
    }
    for (int row = 0; row < functionCount(); ++row) {
        int id = functionRow(row).nID;
        // Help rows and line-style words are never called; DATACOUNT runs in the loop.
        if (id == kHelpOnlyId || id == 41223 || !functionSignature(row).defined) continue;
        EXPECT_NE(runtime::findBuiltin(id), nullptr) << "no handler for id " << id;
    }
}
