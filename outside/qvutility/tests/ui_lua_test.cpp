/*
 * Tests the shared Lua engine: one state for every caller, failures reported through an error
 * string, and a fresh state after close and open. The tests use the same singleton, so globals and
 * the open or closed condition carry over between them within one process. The last test therefore
 * leaves the engine open again.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include "lua_engine.h"

namespace {

TEST(LuaEngineTest, OneStateSharedByEveryUser) {
    CLuaEngine& engine = CLuaEngine::instance();
    EXPECT_EQ(&engine, &CLuaEngine::instance());
    ASSERT_NE(engine.get_state(), nullptr);
    ASSERT_TRUE(engine.do_string("shared_value = 6 * 7"));
    lua_State* L = CLuaEngine::instance().get_state();
    // lua_getglobal pushes one value. The matching lua_pop matters because the state outlives the
    // test.
    lua_getglobal(L, "shared_value");
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 1);
    // The standard libraries are open.
    ASSERT_TRUE(engine.do_string("joined = string.format('%s-%d', 'MA', 5)"));
    lua_getglobal(L, "joined");
    EXPECT_STREQ(lua_tostring(L, -1), "MA-5");
    lua_pop(L, 1);
}

TEST(LuaEngineTest, ErrorsComeBackAndLeaveTheStackAsItWas) {
    CLuaEngine& engine = CLuaEngine::instance();
    // The level is measured rather than taken as zero, since others may have left values on the
    // shared stack.
    const int top = lua_gettop(engine.get_state());
    std::string error;
    EXPECT_FALSE(engine.do_string("this is not lua", &error));
    EXPECT_NE(error.find("chunk"), std::string::npos) << error;
    EXPECT_FALSE(engine.do_string("error('stop here')", &error));
    EXPECT_NE(error.find("stop here"), std::string::npos) << error;
    EXPECT_FALSE(engine.do_file("/nonexistent/script.lua", &error));
    EXPECT_EQ(lua_gettop(engine.get_state()), top);
}

TEST(LuaEngineTest, CloseForgetsTheStateAndOpenMakesAFreshOne) {
    CLuaEngine& engine = CLuaEngine::instance();
    // Makes the test independent of whether an earlier one left a state behind.
    ASSERT_TRUE(engine.open());
    ASSERT_TRUE(engine.do_string("closing_marker = 1"));
    lua_State* before = engine.get_state();
    EXPECT_TRUE(engine.open()) << "open with a state keeps it";
    EXPECT_EQ(engine.get_state(), before);

    engine.close();
    EXPECT_EQ(engine.get_state(), nullptr);
    std::string error;
    EXPECT_FALSE(engine.do_string("x = 1", &error));
    EXPECT_FALSE(engine.do_file("/nonexistent/script.lua", &error));
    // Closing twice in a row must be harmless.
    engine.close();

    ASSERT_TRUE(engine.open());
    // The pointer has to be fetched again, as the one in before belongs to the closed state. The
    // two aren't compared, because an allocator may hand out the same address twice.
    lua_State* L = engine.get_state();
    ASSERT_NE(L, nullptr);
    lua_getglobal(L, "closing_marker");
    EXPECT_TRUE(lua_isnil(L, -1)) << "nothing of the closed state";
    lua_pop(L, 1);
    ASSERT_TRUE(engine.do_string("reopened = string.rep('ab', 2)"));
    lua_getglobal(L, "reopened");
    EXPECT_STREQ(lua_tostring(L, -1), "abab");
    lua_pop(L, 1);
}

}  // namespace
