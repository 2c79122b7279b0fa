/*
 * Connects one time-share content with a Lua script in both directions. The entry methods first go
 * through prepare(), which registers the class, publishes the bridge as a global and runs the
 * script file; then they push their arguments and let call() run the script's global function of
 * the same name. While that function runs, its method calls come back through the free functions
 * here, which unwrap the bridge from the userdata and mostly forward to the content. The Lua state
 * is shared, so the global stands for the bridge that prepared last.
 */
#include "minute_time_lua.h"

#include <cstdio>
#include <vector>

#include <lua.hpp>

#include "chart_data_api.h"
#include "lua_engine.h"
#include "qvutility.h"
#include "text/text.h"
#include "time_chart_content.h"

namespace {

// Registry key of the metatable. reg_class, reg_obj and self must use the same string, since
// luaL_checkudata compares against the metatable stored under it.
constexpr const char* kClass = "CMinuteTimeLuaInterface";
constexpr const char* kGlobal = "MinuteTimeLuaInterface";

// The userdata holds a pointer the script does not own.
CMinuteTimeLuaInterface* self(lua_State* L) {
    // luaL_checkudata raises a Lua error and does not return when argument 1 is another type, for
    // example when the script writes obj.method() instead of obj:method().
    auto** box = static_cast<CMinuteTimeLuaInterface**>(luaL_checkudata(L, 1, kClass));
    return box ? *box : nullptr;
}

// Expects the table on top of the stack. The pushed value moves it to -2 and lua_setfield pops the
// value again, so the table is back on top afterwards.
void setField(lua_State* L, const char* key, lua_Number value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void setField(lua_State* L, const char* key, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

// Leaves one new table on the stack. A null block leaves block_id out, so the script reads nil for
// it.
void pushGoods(lua_State* L, const stCommodity& goods, const std::uint32_t* block) {
    lua_newtable(L);
    setField(L, "stock_id", goods.id);
    setField(L, "stock_type", goods.type);
    setField(L, "stock_code", wstring2string(plat::text::readField(goods.code)));
    setField(L, "stock_name", wstring2string(plat::text::readField(goods.name)));
    setField(L, "market_id", goods.market);
    setField(L, "exchange_id", goods.exchange);
    if (block) setField(L, "block_id", *block);
}

// Returns a table in any case, an empty one when there is no commodity, so the script can index
// the result without testing for nil.
int get_stock_info(lua_State* L) {
    auto* bridge = self(L);
    auto* content = bridge ? bridge->content() : nullptr;
    const auto goods = content ? content->get_currentCommodity() : nullptr;
    if (!goods) {
        lua_newtable(L);
        return 1;
    }
    const std::uint32_t block = content->get_goods_info().block_id;
    pushGoods(L, *goods, &block);
    return 1;
}

int get_stock_info_by_id(lua_State* L) {
    // With a colon call the object is argument 1, so the id is argument 2. A missing id becomes 0,
    // which is not looked up.
    const auto id = static_cast<std::uint32_t>(luaL_optnumber(L, 2, 0));
    const auto& fetch = chartDataApi().fetchCommodity;
    const auto goods = fetch && id != 0 ? fetch(id) : nullptr;
    if (!goods) {
        lua_newtable(L);
        return 1;
    }
    pushGoods(L, *goods, nullptr);
    return 1;
}

int get_added_stocks(lua_State* L) {
    auto* bridge = self(L);
    std::vector<int> ids;
    if (bridge && bridge->content() && bridge->content()->get_ptrTimeChartBlock())
        bridge->content()->get_ptrTimeChartBlock()->get_ModalStockIds(ids);
    // An empty list is reported as the single id 0, so key "1" is present in any case.
    if (ids.empty()) ids.push_back(0);
    lua_newtable(L);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        char key[16];
        // The keys are decimal strings, not integers: ids 5 and 9 become {["1"]=5, ["2"]=9}, which
        // ipairs and the # operator do not see.
        std::snprintf(key, sizeof key, "%d", static_cast<int>(i + 1));
        setField(L, key, ids[i]);
    }
    return 1;
}

int get_A_stock_by_H(lua_State* L) {
    lua_newtable(L);
    return 1;
}

int set_add_type(lua_State* L) {
    // The value lives in the bridge, so running the script again before the next entry does not
    // reset it.
    if (auto* bridge = self(L)) bridge->set_add_type(static_cast<int>(luaL_optnumber(L, 2, 0)));
    return 0;
}

int get_add_type(lua_State* L) {
    auto* bridge = self(L);
    lua_pushnumber(L, bridge ? bridge->get_add_type() : 0);
    return 1;
}

int show_add_error(lua_State* L) {
    auto* bridge = self(L);
    const char* text = luaL_optstring(L, 2, "");
    if (bridge && bridge->content()) bridge->content()->show_add_error(string2wstring(text));
    return 0;
}

int create_new_stock(lua_State* L) {
    auto* bridge = self(L);
    const auto id = static_cast<std::uint32_t>(luaL_optnumber(L, 2, 0));
    const char* name = luaL_optstring(L, 3, "");
    if (bridge && bridge->content()) bridge->content()->create_new_stock(id, name);
    return 0;
}

int serialize_addedStock(lua_State* L) {
    auto* bridge = self(L);
    if (bridge && bridge->content()) bridge->content()->serialize_addedStock();
    return 0;
}

// Runs on each prepare(). When the name is already registered, luaL_newmetatable pushes the
// existing metatable, so the methods are set anew and earlier userdata keep their type.
void reg_class(lua_State* L) {
    luaL_newmetatable(L, kClass);
    lua_pushstring(L, kClass);
    lua_setfield(L, -2, "__name");
    lua_newtable(L);  // the methods, reached through __index
    const luaL_Reg methods[] = {{"get_stock_info", get_stock_info},
                                {"get_stock_info_by_id", get_stock_info_by_id},
                                {"get_added_stocks", get_added_stocks},
                                {"get_A_stock_by_H", get_A_stock_by_H},
                                {"set_add_type", set_add_type},
                                {"get_add_type", get_add_type},
                                {"show_add_error", show_add_error},
                                {"create_new_stock", create_new_stock},
                                {"serialize_addedStock", serialize_addedStock}};
    for (const auto& m : methods) {
        lua_pushcfunction(L, m.func);
        lua_setfield(L, -2, m.name);
    }
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

// The metatable has no __gc, so collecting the userdata frees the pointer's box and leaves the
// bridge alone.
void reg_obj(lua_State* L, CMinuteTimeLuaInterface* bridge) {
    if (bridge == nullptr) {
        lua_pushnil(L);
    } else {
        auto** box = static_cast<CMinuteTimeLuaInterface**>(lua_newuserdata(L, sizeof(CMinuteTimeLuaInterface*)));
        *box = bridge;
        luaL_getmetatable(L, kClass);
        lua_setmetatable(L, -2);
    }
    lua_setglobal(L, kGlobal);
}

// Calls the global function with the arguments already pushed below it.
void call(lua_State* L, const char* name, int arguments) {
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        std::fprintf(stderr, "lua call: attempt to call global `%s' (not a function)\n", name);
        // Drops the value that is not a function along with the arguments, so a script without
        // this entry leaves the stack balanced.
        lua_pop(L, 1 + arguments);
        return;
    }
    // lua_pcall wants the function below its arguments. With two arguments the stack is a, b, f;
    // inserting at -3 makes it f, a, b.
    lua_insert(L, -1 - arguments);
    if (lua_pcall(L, arguments, 0, 0) != 0) {
        std::fprintf(stderr, "lua call %s: %s\n", name, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

}  // namespace

std::string minute_Script() { return CQvPathMgr::Instance().GetPath(1) + "/scripts/minute_time.lua"; }

// A content of another type casts to null, and the script methods then answer with empty values or
// do nothing.
CMinuteTimeLuaInterface::CMinuteTimeLuaInterface(QvContent* content)
    : content_(dynamic_cast<CTimeChartContent*>(content)) {}

CMinuteTimeLuaInterface::~CMinuteTimeLuaInterface() {
    if (content_ != nullptr) destroy();
}

bool CMinuteTimeLuaInterface::prepare() {
    lua_State* L = CLuaEngine::instance().get_state();
    if (L == nullptr) return false;
    // The order matters: reg_obj looks up the metatable that reg_class makes, and both come before
    // the script so that its top-level code can already use the global.
    reg_class(L);
    reg_obj(L, this);
    std::string error;
    if (!CLuaEngine::instance().do_file(minute_Script(), &error)) {
        std::fprintf(stderr, "lua script: %s\n", error.c_str());
        return false;
    }
    return true;
}

void CMinuteTimeLuaInterface::create() {
    if (prepare()) call(CLuaEngine::instance().get_state(), "create", 0);
}

void CMinuteTimeLuaInterface::set_stock_id(std::uint32_t id) {
    if (!prepare()) return;
    lua_State* L = CLuaEngine::instance().get_state();
    lua_pushnumber(L, id);
    call(L, "set_stock_id", 1);
}

void CMinuteTimeLuaInterface::add_stock(std::uint32_t id, const std::string& text) {
    if (!prepare()) return;
    lua_State* L = CLuaEngine::instance().get_state();
    lua_pushnumber(L, id);
    lua_pushlstring(L, text.data(), text.size());
    // The count must match the pushes above, because call() places the function below exactly that
    // many values.
    call(L, "add_stock", 2);
}

void CMinuteTimeLuaInterface::serialize() {
    if (prepare()) call(CLuaEngine::instance().get_state(), "serialize", 0);
}

// The global is cleared even when prepare() fails, since it may have been set before the script
// failed to run.
void CMinuteTimeLuaInterface::destroy() {
    if (prepare()) call(CLuaEngine::instance().get_state(), "destroy", 0);
    // The global must not outlive the bridge it points at.
    if (lua_State* L = CLuaEngine::instance().get_state()) reg_obj(L, nullptr);
}
