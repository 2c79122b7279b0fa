// A plug-in for the plug-in manager's tests: it records what it was told
// in a text the test reads through test_plugin_log.
#include <string>

#include "plugin/plugin_abi.h"

namespace {
std::string g_log;

void openConversation(void* conversation) {
    g_log += "open:" + std::to_string(reinterpret_cast<unsigned long>(conversation)) + ";";
}
void onSignedOn() { g_log += "on;"; }
void onSignedOff() { g_log += "off;"; }

const TalvorImPlugin g_table = {TALVOR_IM_PLUGIN_ABI, "行情助手", openConversation, onSignedOn, onSignedOff};
}  // namespace

extern "C" __attribute__((visibility("default"))) const TalvorImPlugin* talvor_im_plugin() { return &g_table; }
extern "C" __attribute__((visibility("default"))) const char* test_plugin_log() { return g_log.c_str(); }
