#include "terminal/lua/lua_scripts.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include <lua.hpp>

#include "datahelpers/qvlog.h"
#include "lua_engine.h"
#include "qvutility.h"

namespace {

constexpr std::size_t kMaxLine = 4095;

lua_State* state() { return CLuaEngine::instance().get_state(); }

// One report line to the global _ALERT, or to standard output when it is
// not a function.
void alert(lua_State* L, std::string line) {
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    lua_getglobal(L, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_pushlstring(L, line.data(), line.size());
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

std::string format(const char* pattern, const char* prefix, const char* name, int line, const char* source,
                   int defined) {
    char buffer[kMaxLine + 1];
    if (name != nullptr)
        std::snprintf(buffer, sizeof buffer, pattern, prefix, name, line, source, defined);
    else
        std::snprintf(buffer, sizeof buffer, pattern, prefix, line, source, defined);
    return buffer;
}

// Message handler of protected calls: the error, then the active functions,
// innermost first.
int onError(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    alert(L, message ? message : "(error object is not a string)");
    alert(L, "\t<call stack>");
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar) == 1; ++level) {
        lua_getinfo(L, "nSl", &ar);
        const char* prefix = level == 1 ? "->\t" : "\t";
        if (ar.name != nullptr)
            alert(L, format("%s%s() : line %d [%s : line %d]", prefix, ar.name, ar.currentline, ar.source,
                            ar.linedefined));
        else
            alert(L, format("%sunknown : line %d [%s : line %d]", prefix, nullptr, ar.currentline, ar.source,
                            ar.linedefined));
    }
    return 1;
}

// The registry's table of compiled scripts: by file name, {chunk, text}.
constexpr const char kChunks[] = "talvor.script_chunks";

std::optional<std::string> fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pushes the file's compiled chunk, or the error as luaL_loadfile does. A
// script is called many times a second while the user moves about, so the
// chunk compiled from the file's current text is kept with that text and
// compiled again only when the file's text changes; it still runs anew at
// every call, as the file read again would.
int loadScript(lua_State* L, const std::filesystem::path& path) {
    const std::string name = path.string();
    const std::optional<std::string> text = fileText(path);
    if (!text) return luaL_loadfile(L, name.c_str());
    lua_getfield(L, LUA_REGISTRYINDEX, kChunks);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kChunks);
    }
    lua_getfield(L, -1, name.c_str());  // chunks, entry
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 2);  // chunks, entry, text
        std::size_t length = 0;
        const char* kept = lua_tolstring(L, -1, &length);
        const bool same = kept != nullptr && std::string_view(kept, length) == *text;
        lua_pop(L, 1);
        if (same) {
            lua_rawgeti(L, -1, 1);  // chunks, entry, chunk
            lua_replace(L, -3);
            lua_pop(L, 1);
            return 0;
        }
    }
    lua_pop(L, 1);  // chunks
    const int status = luaL_loadfile(L, name.c_str());
    if (status == 0) {
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, 1);
        lua_pushlstring(L, text->data(), text->size());
        lua_rawseti(L, -2, 2);
        lua_setfield(L, -3, name.c_str());
    }
    lua_remove(L, -2);
    return status;
}

// Runs the file and leaves the global's function, or nothing after a report,
// on the stack above `base`; false when there is nothing to call.
bool prepare(lua_State* L, const std::filesystem::path& path, const std::string& global) {
    lua_pushcfunction(L, onError);
    if (loadScript(L, path) != 0) {
        alert(L, lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load script");
        lua_pop(L, 1);
    } else if (lua_pcall(L, 0, 0, -2) != 0) {
        lua_pop(L, 1);  // reported by the handler
    }
    lua_getglobal(L, global.c_str());
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        char line[kMaxLine + 1];
        std::snprintf(line, sizeof line, "lua_tinker::call() attempt to call global `%s' (not a function)",
                      global.c_str());
        alert(L, line);
        return false;
    }
    return true;
}

}  // namespace

bool OpenLuaState() { return CLuaEngine::instance().open(); }

void CloseLuaState() { CLuaEngine::instance().close(); }

void show_error(const char* text) {
    WriteLog("[E] %d %s(%d): LUA == %s", errno, "show_error", 120, text);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

LuaScripts& LuaScripts::Instance() {
    static LuaScripts runner;
    return runner;
}

LuaScripts::LuaScripts() : folder_(std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "scripts") {}

int LuaScripts::Call(const std::string& file, const std::string& global, const std::vector<int>& args) {
    lua_State* L = state();
    if (L == nullptr) return -1;
    const int base = lua_gettop(L);
    int result = 0;
    if (prepare(L, folder_ / file, global)) {
        for (int a : args) lua_pushnumber(L, a);
        if (lua_pcall(L, static_cast<int>(args.size()), 1, base + 1) == 0) {
            // Block ids are unsigned 32-bit numbers: results up to 2^32 - 1
            // keep their 32 bits; anything beyond reads as 0.
            const double d = lua_tonumber(L, -1);
            result = d != d || d >= 4294967296.0 || d <= -2147483649.0
                         ? 0
                         : static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(d)));
        }
    }
    lua_settop(L, base);
    return result;
}

std::optional<std::string> LuaScripts::CallText(const std::string& file, const std::string& global,
                                                const std::vector<int>& args) {
    lua_State* L = state();
    if (L == nullptr) return std::nullopt;
    const int base = lua_gettop(L);
    std::optional<std::string> result;
    if (prepare(L, folder_ / file, global)) {
        for (int a : args) lua_pushnumber(L, a);
        if (lua_pcall(L, static_cast<int>(args.size()), 1, base + 1) == 0 && lua_isstring(L, -1)) {
            std::size_t length = 0;
            const char* s = lua_tolstring(L, -1, &length);
            result = std::string(s, length);
        }
    }
    lua_settop(L, base);
    return result;
}

