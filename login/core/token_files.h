#pragma once
// The files a login leaves in the install folder: `token.tmp` (the last
// passport reply), `token.dat` (the last accepted, complete reply, which
// the main terminal and the data update read) and `from.txt` (the user
// type, the terminal's edition key). All are replaced atomically with mode
// 0600. Runs on the launcher's UI thread.

#include <filesystem>
#include <string>

#include <boost/property_tree/ptree.hpp>

// Parses one token file; a missing or malformed file reads as empty.
class CTokenReader {
public:
    explicit CTokenReader(const std::filesystem::path& path);
    std::string GetUserName() const;          // UTF-8
    std::string GetSnapCookie() const;
    std::string GetLoginStateCookie() const;
    int GetErrorCode() const;                 // -99 when missing or not a number

private:
    boost::property_tree::ptree tree_;
};

namespace login {

inline constexpr int kAccepted = 1;
inline constexpr int kMissingCode = -99;

// The text shown for a passport result code; kUnreadableReplyText for an
// answer without one, its decimal text when unknown.
std::wstring rejectionText(int code);

inline constexpr const wchar_t kUnreadableReplyText[] = L"登录服务器的回答无法识别, 请稍后再试";
inline constexpr const wchar_t kIncompleteReplyText[] = L"登录服务器的回答不完整, 未能登录, 请稍后再试";

class TokenFiles {
public:
    explicit TokenFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::filesystem::path tmpPath() const { return folder_ / "token.tmp"; }
    std::filesystem::path datPath() const { return folder_ / "token.dat"; }
    std::filesystem::path fromPath() const { return folder_ / "from.txt"; }

    // Keeps the reply in token.tmp (bare line feeds become CR LF). Always true.
    bool WriteToken(const std::string& reply);
    // Reads token.tmp. Accepted (code 1) and complete (the user and both
    // cookies named, no control character in them): token.dat becomes a
    // copy of it, and false is returned. Else true, with the text to show
    // in `rejection` (kIncompleteReplyText for an accepted, incomplete one);
    // token.dat is left as it was.
    bool CheckToken(std::wstring* rejection);
    // Keeps a user-type reply body as from.txt.
    bool WriteUserType(const std::string& body);

private:
    std::filesystem::path folder_;
};

}  // namespace login
