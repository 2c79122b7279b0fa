#pragma once
// HTTP helpers of the chart picture sharing and of the charts' own small
// services, over the one transfer of the data service's HTTP helpers
// (proxy from the proxy reader, TLS verified, the DNS-server retry).
// Nothing here logs a cookie or a request body.
//
// Threads: any thread may call the helpers; the share dialog calls them on
// the UI thread.

#include <string>
#include <vector>

// A multipart POST: one field per name with the value at the same index; the
// field "filedata" is sent as a file part whose value is the local path. The
// body is appended to `response`. True exactly when the transfer completed
// with status 200. False without a request when the proxy settings cannot
// be read or the lists differ in length.
bool gShare_PostUploadIndexFile(const std::string& url, const std::vector<std::string>& names,
                                const std::vector<std::string>& values, std::string& response, int timeoutMs);

// A GET of `url`, with `cookie` (may be null) and, when `host` is not empty,
// the header "Host:<host>"; the body is appended to `response`. True exactly
// on completion with status 200; failures are logged with the URL and codes.
bool gGet_URLFile(const char* url, char* cookie, std::string& response, int timeoutMs, const std::string& host);

// The signed-in user's name from the launcher's token file, in GBK; empty
// when there is none.
std::string gGet_userName();

namespace evaldesk {

// The sharing service's base address ("http://host[:port]"), a setting of
// "sys/talvor.ini" ([share] host) with this default.
inline constexpr const char* kDefaultShareHost = "http://share.qirvo.com";
std::string shareHost();
inline constexpr const char* kShareUploadPath = "/rest/uploadFile.aspx";
inline constexpr int kShareUploadTimeoutMs = 10000;

// Percent-encoding of a URI component: letters, digits and -_.!~*'() stay,
// every other byte becomes %XX (upper-case hexadecimal).
std::string encodeUriComponent(const std::string& bytes);

// Whether a sharing answer is a picture address (holds ':', '/' or '\').
bool isShareAddress(const std::string& answer);

// Uploads the picture with the user's name to the sharing service; true and
// the answered address in `address` on success, `address` untouched
// otherwise.
bool uploadSharedPicture(const std::string& picturePath, std::string& address);

}  // namespace evaldesk
