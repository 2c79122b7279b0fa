#pragma once
// The process's one Lua 5.1 state, shared by every Lua user (the main tab's
// scripts, the system's own binding). Created on first use, closed at exit
// (close); open makes a fresh one after a close.
//
// Threads: UI thread only (a Lua state is not thread-safe).

#include <string>

struct lua_State;

class CLuaEngine {
public:
    static CLuaEngine& instance();

    // Null after close until the next open.
    lua_State* get_state() const { return state_; }
    // A new state with every standard library when there is none; false
    // when none could be made.
    bool open();
    // Closes the state, if there is one, and forgets it.
    void close();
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
