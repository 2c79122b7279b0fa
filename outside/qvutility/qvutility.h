#pragma once
// Our own version of the utility library, the part without windows that the
// data service links too: install paths, text conversions between the system
// code page (GBK), UTF-8 and wide text, the ".di.log"/".di.err" writer, a
// re-entrant critical section with a scoped owner, pinyin initials, the text
// table, the login information and small helpers. The window services are
// in qvutility_ui.h (target QvutilityUi).

#include <string>

#include "hz2py.h"
#include "login_info.h"
#include "small_helpers.h"
#include "string_collection.h"

// The one path manager of the process.
class CQvPathMgr {
public:
    static CQvPathMgr& Instance();

    // The numbered path strings the callers use, without a closing
    // separator. Path 0 is the program's root folder; path 1 the system data
    // folder "sys" under it; path 4 the cache folder under which
    // "/HisDownload/" is made (the root as well).
    std::string GetPath(int index) const;
    const std::string& GetRootPath() const;
    // The system data folder (settings, pictures, scripts): path 1.
    std::string GetSysDataPath() const { return GetPath(1); }
    // The folder of the pages that hosts outside the terminal show
    // ("QvPage" under the root).
    std::string GetPagePath() const { return root_ + "/QvPage"; }

    // For tests and hosts that move the installation.
    void SetRootPath(const std::string& root);

    // Set while the K-line chart's owner-drawn pop-up menu exists (UI thread).
    static bool g_bMenuExPopup;

private:
    CQvPathMgr();
    std::string root_;
};

// The folder of the log files; created on the first write.
void g_set_log_path(const std::string& folder);
// Appends `text` (one complete line formed by the caller) to the log file of
// that suffix (".di.log", ".di.err"). Silent on failure. Safe from any thread.
void g_write_log(bool flag, const std::string& suffix, const std::string& text);

std::wstring string2wstring(const std::string& ansi);
std::string wstring2string(const std::wstring& wide);
std::wstring utf8string2wstring(const std::string& utf8);
std::string wstring2utf8string(const std::wstring& wide);
// The display conversion of a text: narrow (system code page) to wide, or a
// wide text as it is.
std::wstring StringConvert(const std::string& ansi);
std::wstring StringConvert(const std::wstring& wide);

// A re-entrant critical section.
class CTheCriticalSection {
public:
    CTheCriticalSection();
    virtual ~CTheCriticalSection();
    CTheCriticalSection(const CTheCriticalSection&) = delete;
    CTheCriticalSection& operator=(const CTheCriticalSection&) = delete;

    void Enter();
    void Leave();

    // Enters on construction, leaves on destruction.
    class Owner {
    public:
        explicit Owner(CTheCriticalSection& section) : section_(section) { section_.Enter(); }
        ~Owner() { section_.Leave(); }
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

    private:
        CTheCriticalSection& section_;
    };

private:
    struct Impl;
    Impl* impl_;
};
