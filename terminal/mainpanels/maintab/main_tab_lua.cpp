// The Lua object "MainTabCtrlEvnetHandler": the tab script builds the strip
// through its methods (called with ':').

#include <lua.hpp>

#include "lua_engine.h"
#include "main_tab_ctrl_evnet_handler.h"
#include "qvutility.h"
#include "terminal/lua/lua_class.h"

namespace {

// Serves as class name and as name of the global, and the tab scripts call it by this text, so it
// can't be changed here alone.
constexpr const char kMaintabLuaClass[] = "MainTabCtrlEvnetHandler";

using lua_bind::toInt;
using lua_bind::toShort;
using lua_bind::toText;

// The pointer comes back untyped, so the cast relies on PublishToLua pushing exactly a
// MainTabCtrlEvnetHandler pointer.
MainTabCtrlEvnetHandler& maintabSelf(lua_State* L) { return *static_cast<MainTabCtrlEvnetHandler*>(lua_bind::self(L)); }

// Called with ':', the object itself is argument 1, so the script's own arguments start at 2. The
// C++ return value is the number of results left on the Lua stack, here the one boolean.
int maintabAddCategory(lua_State* L) {
    lua_pushboolean(L, maintabSelf(L).Strip().AddCategory(toShort(L, 2), string2wstring(toText(L, 3)), toInt(L, 4)));
    return 1;
}
// The script's first two numbers are handed to the strip in reverse: AddItem(5, 2, "x") in Lua
// becomes AddItem(2, 5, L"x"). AddSubItem keeps the script's order.
int maintabAddItem(lua_State* L) {
    // The two numbers after the text are accepted and not used.
    lua_pushboolean(L, maintabSelf(L).Strip().AddItem(toShort(L, 3), toShort(L, 2), string2wstring(toText(L, 4))));
    return 1;
}
int maintabAddSubItem(lua_State* L) {
    lua_pushboolean(L, maintabSelf(L).Strip().AddSubItem(toShort(L, 2), toShort(L, 3), toShort(L, 4),
                                                          string2wstring(toText(L, 5))));
    return 1;
}
int maintabAddItemSeparater(lua_State* L) {
    lua_pushboolean(L, maintabSelf(L).Strip().AddItemSeparater(toShort(L, 2)));
    return 1;
}
// Goes through the controller rather than straight to the strip, because the own-data flag has to
// be stored before the tab changes.
int maintabSetCurrent(lua_State* L) {
    maintabSelf(L).SetCurrentFromScript(toShort(L, 2), toShort(L, 3), toShort(L, 4), toInt(L, 5) != 0,
                                        toInt(L, 6) != 0);
    return 0;
}
int maintabShowUncategorcialItem(lua_State* L) {
    lua_pushnumber(L, maintabSelf(L).Strip().ShowUncategorcialItem(toShort(L, 2), toShort(L, 3),
                                                                    string2wstring(toText(L, 4)),
                                                                    string2wstring(toText(L, 5))));
    return 1;
}
// The table belongs to the controller, not the strip. Goods and block are read as int, since their
// ids don't fit the short used for tab positions.
int maintabSetTabData(lua_State* L) {
    maintabSelf(L).SetTabData(toShort(L, 2), toShort(L, 3), toShort(L, 4), toInt(L, 5), toInt(L, 6));
    return 0;
}
int maintabCreateSelfBlockEditors(lua_State* L) {
    maintabSelf(L).Strip().CreateSelfBlockEditors(toShort(L, 2));
    return 0;
}
int maintabSetItemVisible(lua_State* L) {
    maintabSelf(L).Strip().SetItemVisible(toShort(L, 2), toShort(L, 3), toInt(L, 4) != 0);
    return 0;
}
// True when every bit of the mask is set in the value: value 6 matches mask 2 but not mask 1, and
// mask 0 matches any value. The controller isn't used.
int maintabIsMatchingProduct(lua_State* L) {
    const auto value = static_cast<std::uint32_t>(toInt(L, 2));
    const auto mask = static_cast<std::uint32_t>(toInt(L, 3));
    lua_pushboolean(L, mask == (value & mask));
    return 1;
}

// The quoted names are what scripts call, so they must keep their spelling even where it is odd,
// as in "isMatching_Product".
void maintabDefineClass(lua_State* L) {
    lua_bind::defineClass(L, kMaintabLuaClass, nullptr, nullptr);
    lua_bind::addMethod(L, kMaintabLuaClass, "AddCategory", maintabAddCategory);
    lua_bind::addMethod(L, kMaintabLuaClass, "AddItem", maintabAddItem);
    lua_bind::addMethod(L, kMaintabLuaClass, "AddSubItem", maintabAddSubItem);
    lua_bind::addMethod(L, kMaintabLuaClass, "AddItemSeparater", maintabAddItemSeparater);
    lua_bind::addMethod(L, kMaintabLuaClass, "SetCurrent", maintabSetCurrent);
    lua_bind::addMethod(L, kMaintabLuaClass, "ShowUncategorcialItem", maintabShowUncategorcialItem);
    lua_bind::addMethod(L, kMaintabLuaClass, "SetTabData", maintabSetTabData);
    lua_bind::addMethod(L, kMaintabLuaClass, "CreateSelfBlockEditors", maintabCreateSelfBlockEditors);
    lua_bind::addMethod(L, kMaintabLuaClass, "SetItemVisible", maintabSetItemVisible);
    lua_bind::addMethod(L, kMaintabLuaClass, "isMatching_Product", maintabIsMatchingProduct);
}

}  // namespace

void MainTabCtrlEvnetHandler::PublishToLua() {
    lua_State* L = CLuaEngine::instance().get_state();
    if (L == nullptr) return;
    // The global already names this controller: nothing to do. A fresh
    // state (or another controller) gets the class and the object again.
    lua_getglobal(L, kMaintabLuaClass);
    // The userdata test comes first so that toObject isn't applied to nil or another type. The
    // value is popped only after both tests, which keeps the stack balanced on either path.
    const bool current = lua_isuserdata(L, -1) && lua_bind::toObject(L, -1) == this;
    lua_pop(L, 1);
    if (current) return;
    // The class has to exist before the object is pushed with its name; lua_setglobal then takes
    // the object off the stack.
    maintabDefineClass(L);
    lua_bind::pushObject(L, this, kMaintabLuaClass, false);
    lua_setglobal(L, kMaintabLuaClass);
}
