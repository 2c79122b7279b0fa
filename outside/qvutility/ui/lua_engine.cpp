/*
 * Runs Lua chunks in one shared state: do_string and do_file call a chunk only after it has
 * loaded, and both pass the status to finish, which logs a failure and hands its text to the
 * caller.
 */
#include "lua_engine.h"

#include <lua.hpp>

#include "qvutility.h"

CLuaEngine& CLuaEngine::instance() {
    static CLuaEngine engine;
    return engine;
}

CLuaEngine::CLuaEngine() : state_(nullptr) { open(); }

CLuaEngine::~CLuaEngine() { close(); }

bool CLuaEngine::open() {
    if (state_ == nullptr) {
        state_ = luaL_newstate();
        if (state_) luaL_openlibs(state_);
    }
    return state_ != nullptr;
}

void CLuaEngine::close() {
    if (state_ == nullptr) return;
    lua_State* closing = state_;
    // Finalisers run by lua_close see no state to call back into.
    state_ = nullptr;
    lua_close(closing);
}

bool CLuaEngine::finish(int status, std::string* error) {
    if (status == 0) return true;
    // A failed load or call leaves its error value on top of the stack; the text is null when that
    // value is neither string nor number. It is copied before the pop, as Lua may free it
    // afterwards.
    const char* text = lua_tostring(state_, -1);
    const std::string message = text ? text : "unknown Lua error";
    lua_pop(state_, 1);
    g_write_log(true, ".di.err", "CLuaEngine, " + message + "\r\n");
    if (error) *error = message;
    return false;
}

bool CLuaEngine::do_string(const std::string& chunk, std::string* error) {
    if (!state_) return false;
    int status = luaL_loadbuffer(state_, chunk.data(), chunk.size(), "chunk");
    if (status == 0) status = lua_pcall(state_, 0, LUA_MULTRET, 0);
    return finish(status, error);
}

bool CLuaEngine::do_file(const std::string& path, std::string* error) {
    if (!state_) return false;
    int status = luaL_loadfile(state_, path.c_str());
    if (status == 0) status = lua_pcall(state_, 0, LUA_MULTRET, 0);
    return finish(status, error);
}
