#include "token_files.h"

#include <array>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "atomic_write.h"
#include "feedgate/common/http_session.h"
#include "login_log.h"
#include "text/property_tree_xml.h"

namespace pt = boost::property_tree;

CTokenReader::CTokenReader(const std::filesystem::path& path) {
    std::string bytes;
    if (!login::readWholeFile(path, bytes)) return;
    try {
        plat::xml::readPropertyTree(bytes, tree_, path.string());
    } catch (const std::exception&) {
        tree_.clear();
    }
}

std::string CTokenReader::GetUserName() const {
    return tree_.get<std::string>("wapuser.username", "");
}
std::string CTokenReader::GetSnapCookie() const {
    return tree_.get<std::string>("wapuser.snapcookie", "");
}
std::string CTokenReader::GetLoginStateCookie() const {
    return tree_.get<std::string>("wapuser.autologincookie", "");
}
int CTokenReader::GetErrorCode() const {
    return tree_.get_optional<int>("wapuser.error").value_or(login::kMissingCode);
}

namespace login {
namespace {

struct ResultText {
    int code;
    const wchar_t* text;
};

constexpr std::array<ResultText, 20> kResultTexts{{
    {-3, L"用户被禁止登录"},
    {-2, L"验证未通过"},
    {-1, L"用户名或密码错误"},
    {0, L"用户名或密码为空"},
    {1, L"验证成功"},
    {2, L"获取Qirvo用户名和密码错误"},
    {3, L"用户已绑定，未找到Qirvo用户ID"},
    {4, L"用户未绑定或AppKey、AccessToken错误"},
    {5, L"根据AppKey、AccessToken读取用户失败"},
    {6, L"缺少参数Access_token"},
    {7, L"缺少参数from"},
    {8, L"无效的from参数"},
    {9, L"缺少参数Access_Token或from"},
    {10, L"未知错误"},
    {11, L"校验新浪accesstoken 是否过期或存在时失败"},
    {12, L"用户已经注销新浪微博"},
    {13, L"校验腾讯accesstoken 是否过期或存在时失败"},
    {14, L"用户取消授权"},
    {15, L"校验腾讯微博accesstoken 是否过期或存在时失败"},
    {16, L"用户已经注销腾讯微博"},
}};

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// The user and both cookies named, each fit for a header line: a value
// with a line break would become header lines of the peer's choosing in
// every program that sends it, and a cookie with a ";" extra cookies.
bool isComplete(const CTokenReader& reader) {
    const std::string user = reader.GetUserName();
    if (user.empty() || feedgate::common::hasControlCharacter(user)) return false;
    for (const std::string& cookie : {reader.GetLoginStateCookie(), reader.GetSnapCookie()})
        if (cookie.empty() || !feedgate::common::isCookieValue(cookie)) return false;
    return true;
}

}  // namespace

std::wstring rejectionText(int code) {
    if (code == kMissingCode) return kUnreadableReplyText;
    for (const auto& entry : kResultTexts)
        if (entry.code == code) return entry.text;
    return std::to_wstring(code);
}

bool TokenFiles::WriteToken(const std::string& reply) {
    if (!writeFileAtomically(tmpPath(), withCrLf(reply), kPrivateFileMode))
        launcherLog().Write(L"token.tmp not written");
    const CTokenReader reader(tmpPath());
    // The reply carries cookies: only whether it is complete reaches the log.
    if (isComplete(reader))
        launcherLog().Write(L"setcookies: %ls", Utf8ToWide(reader.GetUserName()).c_str());
    else
        launcherLog().Write(L"cookies error: code %d", reader.GetErrorCode());
    return true;
}

bool TokenFiles::CheckToken(std::wstring* rejection) {
    const CTokenReader reader(tmpPath());
    const int code = reader.GetErrorCode();
    if (code != kAccepted) {
        if (rejection) *rejection = rejectionText(code);
        return true;
    }
    // An accepted reply without the user or a usable cookie would start the
    // programs with the previous user's token.dat: refused.
    if (!isComplete(reader)) {
        if (rejection) *rejection = kIncompleteReplyText;
        return true;
    }
    std::string bytes;
    if (readWholeFile(tmpPath(), bytes) && !writeFileAtomically(datPath(), bytes, kPrivateFileMode))
        launcherLog().Write(L"token.dat not written");
    return false;
}

bool TokenFiles::WriteUserType(const std::string& body) {
    // Asked at every sign-in; the edition seldom changes.
    return writeFileAtomicallyIfChanged(fromPath(), body, kPrivateFileMode);
}

}  // namespace login
