#pragma once
// The main terminal's scripts: the classes the program shows to them, and the
// runner that calls a script's global function by name. Every script error is
// reported with the call stack through show_error (the process log and
// standard output); the program always gets a number or a text back.
//
// Threads: UI thread only (the one Lua state of CLuaEngine).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QvContent;
class QvNodePanel;

// Whether the process's Lua state exists (it is made on first use, or again
// after CloseLuaState, with every standard library open).
bool OpenLuaState();
// Closes the process's Lua state at exit; a later OpenLuaState makes a new
// one (its bindings registered again).
void CloseLuaState();
// The classes LINK_MESSAGE_INFO, QvContent and QvNodePanel and the global
// _ALERT.
void RegisterLuaBindings();
// The global QvNodePanel becomes the page (borrowed; nil for null).
void SetLuaPagePanel(QvNodePanel* page);
// The multi-stock content's custom-stock calls, installed by the host from
// the charts' library (which the scripting layer does not link); missing
// calls do nothing and give 0.
struct MultStockCalls {
    std::function<void(QvContent*, unsigned)> addToSelfblock;
    std::function<unsigned(QvContent*)> delFromSelfblock;
};
void SetMultStockCalls(MultStockCalls calls);
// Writes "[E] <errno> show_error(120): LUA == <text>" to the log and the text
// to standard output.
void show_error(const char* text);

class LuaScripts {
public:
    static LuaScripts& Instance();

    // The folder of the script files: "scripts" in the system data folder.
    const std::filesystem::path& Folder() const { return folder_; }
    void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

    // Runs the file, then calls the global with the integers; its result
    // truncated to an integer, 0 after an error, -1 with no state.
    int Call(const std::string& file, const std::string& global, const std::vector<int>& args = {});
    // As Call; the result when it is a string or a number, else nothing.
    std::optional<std::string> CallText(const std::string& file, const std::string& global,
                                        const std::vector<int>& args = {});

private:
    LuaScripts();
    std::filesystem::path folder_;
};
