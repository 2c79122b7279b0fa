#pragma once
// The process's one Lua 5.1 state, shared by every Lua user (the main tab's
// scripts, the system's own binding). Created on first use, closed at exit.
//
// Threads: UI thread only (a Lua state is not thread-safe).

#include <string>

struct lua_State;

class CLuaEngine {
public:
    static CLuaEngine& instance();

    lua_State* get_state() const { return state_; }
    // Runs a chunk; false with the error text in `error` when it fails.
    bool do_string(const std::string& chunk, std::string* error = nullptr);
    bool do_file(const std::string& path, std::string* error = nullptr);

private:
    CLuaEngine();
    ~CLuaEngine();
    CLuaEngine(const CLuaEngine&) = delete;
    CLuaEngine& operator=(const CLuaEngine&) = delete;
    bool finish(int status, std::string* error);

    lua_State* state_;
};
