#pragma once
// Soft checks of the window layers: a failed check logs one line and the
// caller goes on (draws nothing, keeps its old state, skips the entry). A
// missing skin picture, a layout file that does not parse or a message
// refused from another program never takes the screen down, and never goes
// unsaid either.
//
//     PLAT_CHECK(picture, return);               // logs "file:line: picture"
//     plat::softFailure("skin", "no images.xml in " + folder);
//     try { ... } catch (...) { plat::softDropped("layout reader"); }
//
// Lines of one kind (the `where` text) are rate-limited: at most one a
// second, the number suppressed is told with the next one (or at the
// process's exit when none comes), so a check that fails on every paint
// cannot flood the log. A failure the user must be able to trace, such as a
// file not saved, goes through `logFailure`, whose every line is written.
//
// Where lines go: `<folder>/<yyyymmdd>.di.err` once a program has named its
// log folder (the install's `Log/`), as the data layers write; stderr until
// then.
//
// Thread safety: every function may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace plat {

// Empty: back to stderr.
void setSoftCheckLogFolder(const std::filesystem::path& folder);

// Logs "where: what" (rate-limited per `where`) and returns.
void softFailure(std::string_view where, std::string_view what);

// Logs "where: what" every time: for failures that each lose something of
// the user's (one line per file not saved).
void logFailure(std::string_view where, std::string_view what);

// For a catch-all where dropping is right: logs the exception in flight
// (its text when it is a std::exception) under `where`. Never throws.
void softDropped(std::string_view where) noexcept;

// Failed checks since the process started, also those whose line was
// suppressed.
std::uint64_t softFailureCount();

}  // namespace plat

#define PLAT_CHECK_STR2(x) #x
#define PLAT_CHECK_STR(x) PLAT_CHECK_STR2(x)
// Logs the failed condition with its place and runs `action` (return,
// continue, break, or nothing).
#define PLAT_CHECK(cond, action)                                                         \
    if (cond) {                                                                          \
    } else {                                                                             \
        ::plat::softFailure(__FILE__ ":" PLAT_CHECK_STR(__LINE__), "check failed: " #cond); \
        action;                                                                          \
    }                                                                                    \
    do {                                                                                 \
    } while (0)
