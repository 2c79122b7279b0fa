/*
 * Posts chart pictures to the sharing service and fetches URLs, each time by filling a Transfer
 * and handing it to feedgate::common::perform. A request counts as successful when the setup
 * worked, the transfer code is 0 and the status is 200. uploadSharedPicture joins the pieces: the
 * host from the ini file, the encoded user name, the POST, and a test of the answer before the
 * caller sees it.
 */
#include "evaldesk/share_http.h"

#include <filesystem>

#include "feedgate/common/http_session.h"
#include "platform/system/ini_file.h"
#include "platform/text/text.h"
#include "qvutility.h"

namespace {

constexpr const char* kUploadAgent = "QIRVO";
constexpr const char* kFetchAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322; .NET CLR 2.0.50727; Wii)";

}  // namespace

bool gShare_PostUploadIndexFile(const std::string& url, const std::vector<std::string>& names,
                                const std::vector<std::string>& values, std::string& response, int timeoutMs) {
    // Names and values are paired by index, so lists of unequal length are refused before a
    // request is built.
    if (names.size() != values.size()) return false;
    feedgate::common::Transfer t;
    t.url = url;
    t.timeout_ms = timeoutMs;
    t.post = true;
    t.names = names;
    t.values = values;
    t.body = &response;
    t.who = "ShareUpload";
    t.user_agent = kUploadAgent;
    // Marks the field whose value is a local path to send as a file. It must match the name
    // uploadSharedPicture puts in its list.
    t.file_field = "filedata";
    t.need_proxy_config = true;
    // A retry that got through does not change how later fetches resolve.
    t.remember_dns = false;
    const auto r = feedgate::common::perform(t);
    return r.setup && r.code == 0 && r.status == 200;
}

bool gGet_URLFile(const char* url, char* cookie, std::string& response, int timeoutMs, const std::string& host) {
    // A std::string must not be built from a null pointer; the cookie is tested below for the same
    // reason.
    if (!url) return false;
    feedgate::common::Transfer t;
    t.url = url;
    if (cookie) t.cookie = cookie;
    t.timeout_ms = timeoutMs;
    t.body = &response;
    t.who = "GetURLData";
    t.user_agent = kFetchAgent;
    t.host_header = host;
    feedgate::common::TransferResult r;
    // A std::exception from the transfer ends here, so the caller gets a plain bool. The result is
    // reset to its defaults before it is judged and logged.
    try {
        r = feedgate::common::perform(t);
    } catch (const std::exception&) {
        r = {};
    }
    const bool ok = r.setup && r.code == 0 && r.status == 200;
    if (!ok) {
        // The URL and the codes only: the cookie stays out of the log.
        g_write_log(true, ".di.err",
                    std::string("GetURLData Failed! URL:") + url + " retCode:" + std::to_string(r.status) +
                        "curlCode:" + std::to_string(r.code) + "\r\n");
    }
    return ok;
}

std::string gGet_userName() {
    const std::vector<std::string> fields = LoginInfoMgr().getcurrentinfo();
    // The first field is taken as the name, in UTF-8. The size test comes first, so an empty list
    // is never indexed.
    if (fields.empty() || fields[0].empty()) return {};
    return wstring2string(utf8string2wstring(fields[0]));
}

namespace evaldesk {

std::string shareHost() {
    // The file is read on each call, with no cached value; the built-in host serves as the
    // fallback.
    const std::filesystem::path file = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    const std::wstring fallback = plat::text::fromUtf8(kDefaultShareHost);
    return plat::text::toUtf8(plat::sys::getPrivateProfileString(L"share", L"host", fallback, file));
}

std::string encodeUriComponent(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kKept = "-_.!~*'()";
    std::string out;
    // The unsigned type keeps bytes above 0x7F positive, so both halves are valid indexes into
    // kHex. Byte 0xD6 gives 13 and 6, hence "%D6". Encoding goes byte by byte, so a two-byte
    // character becomes two such triples.
    for (unsigned char c : bytes) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool isShareAddress(const std::string& answer) { return answer.find_first_of(":/\\") != std::string::npos; }

bool uploadSharedPicture(const std::string& picturePath, std::string& address) {
    std::string answer;
    // The picture path goes in unencoded because it has to open a local file; only the user name
    // is percent-encoded.
    const bool ok = gShare_PostUploadIndexFile(shareHost() + kShareUploadPath, {"filedata", "username"},
                                               {picturePath, encodeUriComponent(gGet_userName())}, answer,
                                               kShareUploadTimeoutMs);
    // The answer is held in a local until both tests pass, which is what keeps the caller's
    // address unchanged on failure.
    if (!ok || !isShareAddress(answer)) return false;
    address = answer;
    return true;
}

}  // namespace evaldesk
