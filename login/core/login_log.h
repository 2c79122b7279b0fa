#pragma once
// The launcher's own log file (`Talvor.log` beside the program) and the four
// text conversions between wide text, the system code page (GBK) and UTF-8.
//
// Thread safety: NSLog::Write may be called from any thread; Init runs once
// at start-up before any worker exists. The conversions have no state.
// Callers never pass a password, cookie, token or request query to Write.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

std::wstring Utf8ToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view text);
inline std::wstring AnsiToWide(const std::wstring& text) { return text; }
std::string WideToUtf8(std::wstring_view text);

// Enters a mutex for its lifetime.
class SI_Lock {
public:
    explicit SI_Lock(std::mutex* section) : section_(section) { section_->lock(); }
    virtual ~SI_Lock() { section_->unlock(); }
    SI_Lock(const SI_Lock&) = delete;
    SI_Lock& operator=(const SI_Lock&) = delete;

private:
    std::mutex* section_;
};

class NSLog {
public:
    // A file that reaches this size is emptied before the next line.
    static constexpr std::uintmax_t kMaxBytes = 1048576;
    static constexpr std::size_t kMessageChars = 4096;

    virtual ~NSLog() = default;

    // The name after its last separator becomes the log name; the file is
    // "<program folder>/<name>.log". Always 1.
    int Init(std::wstring_view name);
    // printf-style wide format; one line "Y-MM-DD hh:mm:ss, message".
    void Write(const wchar_t* format, ...);

    const std::filesystem::path& path() const { return path_; }

private:
    std::wstring name_;
    std::filesystem::path path_;
    std::mutex section_;
};

// The launcher's process-wide log.
NSLog& launcherLog();
