#pragma once
// Start and end of the chat library's core in this process.
//
// Threads: UI thread only; the core runs on glib's default context, which
// the UI thread's loop (or a test pumping it) runs.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The identifier under which accounts are enabled for this client.
inline constexpr const char* kPurpleUiId = "talvor";

// The chat library's plug-ins the client uses: XMPP and what its TLS needs.
// No other plug-in of the system's folder is ever loaded. TLS is GnuTLS's:
// the NSS plug-in starts and ends NSPR with each restart of the core, and
// NSPR takes a thread key each time it starts and never returns it, so a
// client whose core restarts (a new user's sign-on) ran out of keys and
// aborted inside it.
inline constexpr const char* kClientPlugins[] = {"libxmpp.so", "ssl.so", "ssl-gnutls.so"};

// Starts the core with the client's UI operations, its files (accounts,
// buddy list, preferences, logs, icons) in `userFolder`, created mode 0700
// when missing, and of the system's plug-ins only kClientPlugins (copied
// into "plugins" below `userFolder`). May be called again after
// ShutdownLibpurple. False when the core could not start (it is then not
// started).
bool InitLibpurple(const std::filesystem::path& userFolder);
// Signs every account off and ends the core; nothing when not started.
void ShutdownLibpurple();
bool IsLibpurpleStarted();

// Runs `call` after the current message (an idle turn of the loop), but
// only if the core that runs now still runs then: a call that holds the
// core's accounts or conversations, or looks them up, must not reach an
// ended core's freed state, nor a later core's objects. Nothing when no
// core runs.
void PostWhileCoreRuns(std::function<void()> call);
// The running core's start (a number no other start had), 0 when none runs.
std::uint64_t CurrentCoreRun();

// Start-up preferences: the xmllog logger for conversations and the
// system log.
void UiPrefsInit();

// Where the chat library's debug lines go (the debug window); none by
// default. Lines that carry a password or a cookie never reach it.
void SetDebugLineSink(std::function<void(const std::string& lineUtf8)> sink);

// Opens the debug window; the IM windows install it. None by default.
void SetDebugWindowOpener(std::function<void()> opener);
// At the core's start: when the option "DebugWindow" is "1" and the
// preference "/talvor/debug/enabled" is set, opens the debug window.
void DebugUiInit();
// Opens the debug window and sets "/talvor/debug/enabled".
void ShowDebugWindow();
