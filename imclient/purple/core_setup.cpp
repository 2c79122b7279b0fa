#include "purple/core_setup.h"

#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>

#include <purple.h>

#include "core/app_options.h"
#include "net/ui_dispatcher.h"
#include "purple/account_registration.h"
#include "purple/circle_services.h"
#include "purple/conversation_services.h"
#include "purple/event_loop.h"
#include "purple/host_lookup.h"
#include "purple/live_messages.h"
#include "purple/room_moderation.h"
#include "purple/roster_relation.h"
#include "purple/talvor_account.h"
#include "purple/ui_ops.h"
#include "purple/xhtml_bound.h"
#include "purple/xml_logger.h"

namespace {

bool g_started = false;
// The running core's start, 0 when none runs; each start takes the next.
std::uint64_t g_coreRun = 0;
std::uint64_t g_coreStarts = 0;
// The private folder the chat library probes for plug-ins while the core
// starts; empty outside InitLibpurple.
std::filesystem::path g_pluginFolder;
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
    AttachRosterRelations();
    AttachLiveMessages();
    AttachCircleList();
    AttachRichTextBound();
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

// Points every plug-in folder of the chat library at `folder`, which holds
// copies of only the plug-ins of kClientPlugins found in those folders
// (private, as everything in the user folder; a copy of an earlier start
// is unlinked, never overwritten, since it may still be mapped).
void restrictPluginFolders(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    for (GList* entry = purple_plugins_get_search_paths(); entry != nullptr; entry = entry->next) {
        const std::filesystem::path system = static_cast<const char*>(entry->data);
        if (system == folder) continue;
        for (const char* name : kClientPlugins) {
            if (!std::filesystem::exists(system / name, ec) || std::filesystem::exists(folder / name, ec)) continue;
            if (std::filesystem::copy_file(system / name, folder / name, ec))
                std::filesystem::permissions(folder / name, std::filesystem::perms::owner_read, ec);
        }
        // The list is the library's own; only its texts are replaced.
        g_free(entry->data);
        entry->data = g_strdup(folder.c_str());
    }
}

}  // namespace

// Stands in for the chat library's probe of plug-in folders, which its core
// runs while it starts: left alone, it loads every plug-in of the system
// folder, script loaders included (their interpreters do not survive the
// core's restarts within one process). The folders are narrowed to the
// plug-ins this client uses, then the library's own probe runs.
extern "C" void purple_plugins_probe(const char* ext) {
    using Probe = void (*)(const char*);
    static const auto libraryProbe = reinterpret_cast<Probe>(::dlsym(RTLD_NEXT, "purple_plugins_probe"));
    if (libraryProbe == nullptr) return;
    if (!g_pluginFolder.empty()) restrictPluginFolders(g_pluginFolder);
    libraryProbe(ext);
}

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
    // The XMPP plug-in writes to its socket with write(): a server that
    // went away must give it EPIPE to report, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    InstallHostLookup();
    g_pluginFolder = userFolder / "plugins";
    const bool started = purple_core_init(kPurpleUiId);
    g_pluginFolder.clear();
    if (!started) return false;
    purple_set_blist(purple_blist_new());
    purple_blist_load();
    purple_clist_load();
    g_started = true;
    g_coreRun = ++g_coreStarts;
    return true;
}

void ShutdownLibpurple() {
    if (!g_started) return;
    CTalvorAccount::Instance().DetachFromCore();
    DetachAccountRegistration();
    DetachRoomModeration();
    DetachRosterRelations();
    DetachLiveMessages();
    DetachCircleList();
    DetachRichTextBound();
    purple_core_quit();
    // The core leaves sources behind: its idle check arms a second timer
    // from inside its own first run and removes only one at its end (the
    // other fires five minutes on), and a core ended before its loop ran
    // leaves that first run itself. They would run on the freed core,
    // whatever the process runs then.
    if (const std::size_t left = RemoveLiveLoopSources(); left != 0 && g_debugSink)
        g_debugSink("core: removed " + std::to_string(left) + " timer or watch sources left by the ended core\n");
    ForgetBlistNodes();
    g_started = false;
    g_coreRun = 0;
}

bool IsLibpurpleStarted() { return g_started; }

std::uint64_t CurrentCoreRun() { return g_coreRun; }

void PostWhileCoreRuns(std::function<void()> call) {
    const std::uint64_t run = g_coreRun;
    if (run == 0 || !call) return;
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([run, call = std::move(call)] {
        if (g_coreRun == run) call();
    });
}

void SetDebugLineSink(std::function<void(const std::string&)> sink) { g_debugSink = std::move(sink); }

void SetDebugWindowOpener(std::function<void()> opener) { g_debugWindowOpener = std::move(opener); }

void DebugUiInit() {
    if (GetAppOption(L"DebugWindow") == L"1" && purple_prefs_get_bool("/talvor/debug/enabled")) ShowDebugWindow();
}

void ShowDebugWindow() {
    if (g_debugWindowOpener) g_debugWindowOpener();
    purple_prefs_set_bool("/talvor/debug/enabled", TRUE);
}
