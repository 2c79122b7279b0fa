#pragma once
// CCrumbkeep loads the cookie store library by path and calls its three
// functions; HandOverCookies gives it the cookies of a login.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "http_client.h"
#include "system/system.h"

class CCrumbkeep {
public:
    virtual ~CCrumbkeep();
    // True when the library loaded and all three functions were found.
    bool Load(const std::string& path);
    bool Open();
    bool Set(const char* domain, const char* path, unsigned char secure, unsigned char httpOnly,
             std::int64_t expiry, const char* name, const char* value);
    void Close();

private:
    using OpenFn = bool (*)();
    using SetFn = bool (*)(const char*, const char*, unsigned char, unsigned char, std::int64_t,
                           const char*, const char*);
    using CloseFn = void (*)();

    plat::sys::Library library_;
    OpenFn open_ = nullptr;
    SetFn set_ = nullptr;
    CloseFn close_ = nullptr;
};

// The store library's file in the install folder.
inline constexpr const char kCrumbkeepFile[] = "libCrumbkeep.so";

// Writes the cookies into the store; a session cookie (expiry 0) lasts one
// day from `now`. False when the store could not be loaded or opened; the
// login goes on either way.
bool HandOverCookies(const std::filesystem::path& installFolder, const stCookieItem* cookies,
                     int count, std::time_t now);

// HandOverCookies on a thread of its own: the login does not look at its
// result, and the store (a library and a database with its journal, synced
// to disk) is written while the login's other steps run. The launcher waits
// for it (AwaitCookieHandOver) before it starts the main program, whose
// browser reads the store, and before it ends. A second hand-over waits for
// the first.
void HandOverCookiesBeside(const std::filesystem::path& installFolder, std::vector<stCookieItem> cookies,
                           std::time_t now);
void AwaitCookieHandOver();
