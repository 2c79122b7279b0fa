/*
 * Binds C++ classes to Lua through tables and userdata. defineClass builds one table that is both
 * the class and the metatable of its objects, and pushObject wraps a pointer in a Box carrying
 * that metatable. Member access enters metaIndex or metaNewIndex, which search the class and its
 * parents; a Variable found there leads to its C++ accessor, while other values are used as they
 * are. Collection enters metaGc, which deletes owned objects only. A class has to be defined
 * before it gets a parent, members or objects, since all of these find it in the registry.
 */
#include "terminal/lua/lua_class.h"

#include <cmath>
#include <string>

#include <lua.hpp>

namespace lua_bind {

namespace {

// Carries its own destroy function, so metaGc needs no class lookup.
struct Box {
    void* object;
    bool owned;
    Destroy destroy;
};

struct Variable {
    Accessor get;
    Accessor set;
};

const char kVariableMeta[] = "talvor.lua.variable";

std::string registryKey(const char* name) { return std::string("talvor.lua.class.") + name; }

void pushClass(lua_State* L, const char* name) { lua_getfield(L, LUA_REGISTRYINDEX, registryKey(name).c_str()); }

Variable* toVariable(lua_State* L, int index) {
    if (!lua_isuserdata(L, index) || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, kVariableMeta);
    const bool is = lua_rawequal(L, -1, -2) != 0;
    // Restores the stack first, so that a relative index such as -1 names the same value again
    // below.
    lua_pop(L, 2);
    return is ? static_cast<Variable*>(lua_touserdata(L, index)) : nullptr;
}

// Finds `key` (at index 2) in the table at the top and its __parent chain;
// leaves the value (or nil) on top in place of the table.
void lookUp(lua_State* L) {
    // The bound stops a __parent cycle from looping forever. Example: get_ContentType on a
    // CQuotation misses in the first table and is found in QvContent's.
    for (int guard = 0; guard < 64; ++guard) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) {
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
        lua_getfield(L, -1, "__parent");
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) return;  // nil on top
    }
}

int metaIndex(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return 0;
    lookUp(L);
    if (Variable* v = toVariable(L, -1)) {
        // v stays valid after the pop because the class table still holds the userdata.
        lua_pop(L, 1);
        return v->get(L, toObject(L, 1));
    }
    // A missing member raises an error, so a script cannot probe for one by comparing with nil.
    if (lua_isnil(L, -1))
        return luaL_error(L, "can't find '%s' class variable. (forgot registering class variable ?)",
                          lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
    return 1;
}

int metaNewIndex(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return 0;
    const int classTable = lua_gettop(L);
    // lookUp consumes the table it searches, so it gets a copy.
    lua_pushvalue(L, classTable);
    lookUp(L);
    if (Variable* v = toVariable(L, -1)) {
        lua_pop(L, 1);
        v->set(L, toObject(L, 1));
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    // The value is shared: after page.x = 5, every object of that class reads x as 5.
    lua_rawset(L, classTable);
    return 0;
}

int metaGc(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (box != nullptr && box->owned && box->object != nullptr && box->destroy != nullptr) box->destroy(box->object);
    // A second run, such as a script calling __gc itself, then finds null and deletes nothing.
    if (box != nullptr) box->object = nullptr;
    return 0;
}

}  // namespace

void defineClass(lua_State* L, const char* name, Destroy destroy, int (*construct)(lua_State*)) {
    if (luaL_newmetatable(L, kVariableMeta)) {
        // first use: nothing more to set on the variable marker
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    lua_pushcfunction(L, metaIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, metaNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(destroy));
    lua_setfield(L, -2, "__destroy");
    lua_pushcfunction(L, metaGc);
    lua_setfield(L, -2, "__gc");
    // Lua looks for __call in the metatable of the called value, so the class table needs one of
    // its own to be callable.
    lua_newtable(L);  // the class table's own metatable
    if (construct != nullptr) {
        lua_pushcfunction(L, construct);
        lua_setfield(L, -2, "__call");
    }
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, registryKey(name).c_str());
    lua_setglobal(L, name);
}

void setParent(lua_State* L, const char* name, const char* parent) {
    pushClass(L, name);
    pushClass(L, parent);
    lua_setfield(L, -2, "__parent");
    lua_pop(L, 1);
}

void addMethod(lua_State* L, const char* className, const char* method, int (*function)(lua_State*)) {
    pushClass(L, className);
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, method);
    lua_pop(L, 1);
}

void addVariable(lua_State* L, const char* className, const char* variable, Accessor get, Accessor set) {
    pushClass(L, className);
    auto* v = static_cast<Variable*>(lua_newuserdata(L, sizeof(Variable)));
    v->get = get;
    v->set = set;
    luaL_getmetatable(L, kVariableMeta);
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, variable);
    lua_pop(L, 1);
}

void pushObject(lua_State* L, void* object, const char* className, bool owned) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    pushClass(L, className);
    if (!lua_istable(L, -1)) {
        // A class the bindings never registered cannot reach scripts: nil,
        // not an unprotected error that would end the program.
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pop(L, 1);
    auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    box->object = object;
    box->owned = owned;
    pushClass(L, className);
    lua_getfield(L, -1, "__destroy");
    box->destroy = reinterpret_cast<Destroy>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // Attached last, so metaGc can never see a Box whose fields are not yet set.
    lua_setmetatable(L, -2);
}

void* toObject(lua_State* L, int index) {
    // Light userdata, such as the nodes, and Variable markers hold no Box and must not be read as
    // one.
    if (lua_type(L, index) != LUA_TUSERDATA || toVariable(L, index) != nullptr) return nullptr;
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_getfield(L, -1, "__name");
    const bool isObject = lua_isstring(L, -1) != 0;
    lua_pop(L, 2);
    return isObject ? static_cast<Box*>(lua_touserdata(L, index))->object : nullptr;
}

void* self(lua_State* L) {
    // luaL_error does not return. A userdata that is not an object passes and gives null, so
    // callers test the result.
    if (lua_type(L, 1) != LUA_TUSERDATA) luaL_error(L, "no class at first argument. (forgot ':' expression ?)");
    return toObject(L, 1);
}

namespace {
std::int64_t truncated(lua_State* L, int index) {
    const double d = lua_tonumber(L, index);  // 0 when not a number
    // 9.2e18 lies just below 2^63; converting a larger double to int64 would be undefined.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(d);
}
}  // namespace

std::int32_t toInt(lua_State* L, int index) { return static_cast<std::int32_t>(truncated(L, index)); }
std::uint32_t toUnsigned(lua_State* L, int index) { return static_cast<std::uint32_t>(truncated(L, index)); }
// Keeps the low 16 bits: 65537 becomes 1.
std::uint16_t toShort(lua_State* L, int index) { return static_cast<std::uint16_t>(truncated(L, index)); }

bool toFlag(lua_State* L, int index) {
    if (lua_isboolean(L, index)) return lua_toboolean(L, index) != 0;
    // Unlike in Lua itself, 0 counts as false here.
    return lua_tonumber(L, index) != 0;
}

std::string toText(lua_State* L, int index) {
    std::size_t length = 0;
    // lua_isstring also accepts numbers, which lua_tolstring turns into text; the length keeps
    // embedded zero bytes.
    const char* s = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return s ? std::string(s, length) : std::string();
}

}  // namespace lua_bind
