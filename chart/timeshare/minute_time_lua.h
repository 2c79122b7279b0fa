#pragma once
// The bridge between one time-share content and the installation's script
// scripts/minute_time.lua: it calls the script's entries (create,
// set_stock_id, add_stock, serialize, destroy) and publishes to the script,
// as the global "MinuteTimeLuaInterface", methods that read commodity
// records and the overlay list and that add an overlay or show an error.
// The script runs anew before every entry call, in the program's one Lua
// state (CLuaEngine).
//
// Threads: UI thread only.

#include <cstdint>
#include <string>

class QvContent;
class CTimeChartContent;

class CMinuteTimeLuaInterface {
public:
    CMinuteTimeLuaInterface() = default;
    explicit CMinuteTimeLuaInterface(QvContent* content);
    CMinuteTimeLuaInterface(const CMinuteTimeLuaInterface&) = default;
    CMinuteTimeLuaInterface& operator=(const CMinuteTimeLuaInterface&) = default;
    virtual ~CMinuteTimeLuaInterface();

    void create();
    void set_stock_id(std::uint32_t id);
    void add_stock(std::uint32_t id, const std::string& text);
    void serialize();
    void destroy();

    void set_add_type(int type) { add_type_ = type; }
    int get_add_type() const { return add_type_; }
    CTimeChartContent* content() const { return content_; }

private:
    // Registers the class, points the global at this bridge and runs the
    // script; false when the script did not run.
    bool prepare();

    CTimeChartContent* content_ = nullptr;
    int add_type_ = 0;
};

// The script's path: the installation's system folder + scripts/minute_time.lua.
std::string minute_Script();
