#pragma once
// The completion record of the client's web requests and transfers.
#include <filesystem>
#include <string>

namespace utils {

struct THttpResponseResult {
    int errorCode = 0;           // 0 success; else the transfer failed
    long status = 0;             // HTTP status; 0 when none came
    std::wstring body{};           // reply body (UTF-8 decoded); empty for downloads
    std::string headers{};         // the response's header lines
    std::filesystem::path file{};  // the downloaded file
};

}  // namespace utils

// The response's header lines, asked for cookies.
class CHttpResponseHeaders {
public:
    explicit CHttpResponseHeaders(std::string lines) : lines_(std::move(lines)) {}
    // The value of the named cookie among the Set-Cookie headers (the last
    // one wins); empty when missing.
    std::string GetCookie(const std::string& name) const;

private:
    std::string lines_;
};
