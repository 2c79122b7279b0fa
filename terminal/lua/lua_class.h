#pragma once
// The system's Lua class binding: a class is a global table (also kept in the
// registry, so it survives a global of the same name being replaced) with
// __name, __index, __newindex and __gc, and a metatable whose __call makes an
// object. Objects are userdata holding one pointer: owned by the script
// (deleted when collected) or borrowed from the program (never deleted).
// Member lookup walks __parent; member variables read and write through
// accessors; any other assignment lands in the class table.
//
// Threads: UI thread (the one Lua state).

#include <cstdint>
#include <string>

struct lua_State;

namespace lua_bind {

using Destroy = void (*)(void*);
using Accessor = int (*)(lua_State*, void* object);  // get: pushes 1; set: value at index 3

// Makes the class table `name` (a global and a registry entry). `destroy`
// deletes an owned object; `construct` (may be null) is the __call handler.
void defineClass(lua_State* L, const char* name, Destroy destroy, int (*construct)(lua_State*));
void setParent(lua_State* L, const char* name, const char* parent);
void addMethod(lua_State* L, const char* className, const char* method, int (*function)(lua_State*));
void addVariable(lua_State* L, const char* className, const char* variable, Accessor get, Accessor set);

// Pushes an object of the class (nil for null).
void pushObject(lua_State* L, void* object, const char* className, bool owned);
// The pointer wrapped by the userdata at `index`; null for anything else.
void* toObject(lua_State* L, int index);
// A method's object: raises "no class at first argument. (forgot ':' expression ?)"
// when argument 1 is not an object.
void* self(lua_State* L);

// Argument conversions: not a number counts as 0, not a string as "".
std::int32_t toInt(lua_State* L, int index);
std::uint32_t toUnsigned(lua_State* L, int index);
std::uint16_t toShort(lua_State* L, int index);
bool toFlag(lua_State* L, int index);
std::string toText(lua_State* L, int index);

}  // namespace lua_bind
