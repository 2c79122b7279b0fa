#pragma once
// The launcher's web services for tests and the demo: the passport login
// (a `wapuser` XML reply and a session cookie), the user-type query, the
// upgrade list, the data version and downloadable files that answer
// If-Modified-Since with 304.
//
// Threads: configure before the server starts; handlers run on the
// server's thread and only read the configuration.

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

struct LoginAccount {
    std::string password;  // bytes as the launcher sends them (GBK)
    std::string nameUtf8;  // the user name of the reply
    std::string loginCookie = "LS1";
    std::string snapCookie = "SN1";
    std::string userType;  // body of the user-type reply
    int error = 1;         // passport result code for a correct password
};

struct ServedFile {
    std::string bytes;
    std::time_t lastModified = 0;
};

class LoginRoutes {
public:
    // Paths served, relative to the server's base URL.
    static constexpr const char* kPassport = "/passport";
    static constexpr const char* kUserType = "/kmrinner/kmrif/Get_KMRUserTypeName";
    static constexpr const char* kVersion = "/update/version.xml";
    static constexpr const char* kDataVersion = "/update/dataversion";
    static constexpr const char* kFiles = "/files/";

    // `name` as the launcher sends it (GBK bytes); the reply names it in UTF-8.
    void addAccount(const std::string& name, LoginAccount account);
    void setVersionXml(std::string xml) { versionXml_ = std::move(xml); }
    void setDataVersion(int version) { dataVersion_ = std::to_string(version); }
    // The body of the data-version answer as it stands (empty, malformed).
    void setDataVersionText(std::string text) { dataVersion_ = std::move(text); }
    void addFile(const std::string& name, ServedFile file) { files_[name] = std::move(file); }
    // The guest account service: a request signed with `constant` gets this
    // account (GBK bytes), any other gets error 1.
    void setGuest(std::string constant, std::string user, std::string password) {
        guestConstant_ = std::move(constant);
        guestUser_ = std::move(user);
        guestPassword_ = std::move(password);
    }
    // The outside passport: an access token and its kind ("qq", "sina")
    // log in as the given account.
    void addOutsideToken(const std::string& token, const std::string& from, LoginAccount account) {
        outside_[from + "\n" + token] = std::move(account);
    }
    static constexpr const char* kThirdPassport = "/thirdpassport";
    static constexpr const char* kGuest = "/rest/kmr/registerinterface.aspx";
    // The account service's logout: "?username=" and the name as sent.
    static constexpr const char* kLogout = "/logout.php";
    // The user names of the logout requests received so far, in order; the
    // copy the server serves from shares them.
    std::vector<std::string> logouts() const;

    void addRoutes(HttpServer& server) const;

    // The reply of the passport for one query (also used by other services
    // that answer in the same format).
    static std::string wapuserReply(int error, const std::string& userUtf8,
                                    const std::string& loginCookie, const std::string& snapCookie);

private:
    HttpResponse passport(const HttpRequest& request) const;
    HttpResponse file(const HttpRequest& request) const;

    std::map<std::string, LoginAccount> accounts_;
    std::string versionXml_;
    std::string dataVersion_ = "0";
    struct Received {
        mutable std::mutex lock;
        std::vector<std::string> names;
    };
    std::shared_ptr<Received> logouts_ = std::make_shared<Received>();
    std::map<std::string, ServedFile> files_;
    std::map<std::string, LoginAccount> outside_;
    std::string guestConstant_, guestUser_, guestPassword_;
};

// Packs the named files and folders of `folder` into the 7-Zip archive
// `archive` with the 7za program; true when 7za succeeded.
bool makeSevenZipPackage(const std::string& folder, const std::vector<std::string>& names,
                         const std::string& archive);

// "Sun, 06 Nov 1994 08:49:37 GMT" and back; -1 when the text is not a date.
std::string httpDate(std::time_t time);
std::time_t parseHttpDate(const std::string& text);

}  // namespace testkit
