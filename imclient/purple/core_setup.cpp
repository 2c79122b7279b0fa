#include "purple/core_setup.h"

#include <purple.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "core/app_options.h"
#include "purple/account_registration.h"
#include "purple/conversation_services.h"
#include "purple/event_loop.h"
#include "purple/host_lookup.h"
#include "purple/talvor_account.h"
#include "purple/live_messages.h"
#include "purple/room_moderation.h"
#include "purple/circle_services.h"
#include "purple/ui_ops.h"
#include "purple/xml_logger.h"

namespace {

bool g_started = false;
std::function<void()> g_debugWindowOpener;
std::function<void(const std::string&)> g_debugSink;

// The chat library masks the PLAIN credentials it prints, but other paths
// (a stream dump, a registration form) may still carry them; such lines
// are dropped whole.
bool carriesSecret(std::string_view line) {
    for (const char* word : {"<auth ", "password", "Password", "cookie", "Cookie", "<query xmlns='jabber:iq:register'"})
        if (line.find(word) != std::string_view::npos) return true;
    return false;
}

void debugPrint(PurpleDebugLevel, const char* category, const char* text) {
    if (!g_debugSink || text == nullptr) return;
    std::string line = category ? std::string(category) + ": " + text : text;
    if (carriesSecret(line)) return;
    g_debugSink(line);
}

gboolean debugEnabled(PurpleDebugLevel, const char*) { return g_debugSink ? TRUE : FALSE; }

PurpleDebugUiOps debugOps = {debugPrint, debugEnabled, nullptr, nullptr, nullptr, nullptr};

void uiInit() {
    InstallConnectionUiOps();
    InstallAccountUiOps();
    InstallBlistUiOps();
    InstallConversationUiOps();
    InstallNotifyUiOps();
    InstallRequestUiOps();
    InstallRoomlistUiOps();
    RegisterXmlLogger();
    CTalvorAccount::Instance().AttachToCore();
    AttachAccountRegistration();
    AttachRoomModeration();
    AttachLiveMessages();
    AttachCircleList();
    ConnectBuddySignals();
}

void debugUiInit() {
    purple_debug_set_ui_ops(&debugOps);
    DebugUiInit();
}

GHashTable* uiInfo() {
    static GHashTable* info = [] {
        GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(table, const_cast<char*>("name"), const_cast<char*>("QirvoIM"));
        g_hash_table_insert(table, const_cast<char*>("client_type"), const_cast<char*>("pc"));
        return table;
    }();
    return info;
}

PurpleCoreUiOps coreOps = {UiPrefsInit, debugUiInit, uiInit, nullptr, uiInfo, nullptr, nullptr, nullptr};

}  // namespace

void UiPrefsInit() {
    purple_prefs_add_none("/talvor");
    purple_prefs_add_none("/talvor/debug");
    purple_prefs_add_bool("/talvor/debug/enabled", FALSE);
    purple_prefs_add_none("/purple/logging");
    purple_prefs_set_string("/purple/logging/format", kXmlLoggerId);
    purple_prefs_set_bool("/purple/logging/log_system", TRUE);
    // The history window reads these logs: one-to-one and room chats are
    // logged as well.
    purple_prefs_set_bool("/purple/logging/log_ims", TRUE);
    purple_prefs_set_bool("/purple/logging/log_chats", TRUE);
}

bool InitLibpurple(const std::filesystem::path& userFolder) {
    if (g_started) return true;
    std::error_code ec;
    std::filesystem::create_directories(userFolder, ec);
    ::chmod(userFolder.c_str(), 0700);
    purple_util_set_user_dir(userFolder.c_str());
    purple_debug_set_enabled(FALSE);
    purple_core_set_ui_ops(&coreOps);
    purple_eventloop_set_ui_ops(GlibEventLoopUiOps());
    InstallHostLookup();
    if (!purple_core_init(kPurpleUiId)) return false;
    purple_set_blist(purple_blist_new());
    purple_blist_load();
    purple_clist_load();
    g_started = true;
    return true;
}

void ShutdownLibpurple() {
    if (!g_started) return;
    CTalvorAccount::Instance().DetachFromCore();
    DetachAccountRegistration();
    DetachRoomModeration();
    DetachLiveMessages();
    DetachCircleList();
    purple_core_quit();
    ForgetBlistNodes();
    g_started = false;
}

bool IsLibpurpleStarted() { return g_started; }

void SetDebugLineSink(std::function<void(const std::string&)> sink) { g_debugSink = std::move(sink); }

void SetDebugWindowOpener(std::function<void()> opener) { g_debugWindowOpener = std::move(opener); }

void DebugUiInit() {
    if (GetAppOption(L"DebugWindow") == L"1" && purple_prefs_get_bool("/talvor/debug/enabled")) ShowDebugWindow();
}

void ShowDebugWindow() {
    if (g_debugWindowOpener) g_debugWindowOpener();
    purple_prefs_set_bool("/talvor/debug/enabled", TRUE);
}
