#pragma once
// The IM client's web services for tests and the demo, an httpd route
// module: the picture upload, stored files for download, the
// micro-blog post and users' data documents. Every request is recorded (cookie header included, so
// tests can see that it was sent; nothing is logged).
//
// Threads: handlers run on the server's thread; the public members may be
// called from any thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testkit {

class HttpServer;

struct ImWebRequest {
    std::string path;
    std::string cookie;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> fields;     // form fields by name
    std::map<std::string, std::string> fileNames;  // file fields: name -> file name
};

class ImWebRoutes {
public:
    static constexpr const char* kUpload = "/im/upload";
    static constexpr const char* kFiles = "/im/files";  // + "/ab/abcd.png"
    static constexpr const char* kWeibo = "/im/weibo";
    // ?username=<name>&type=1: the user's data document: the one given
    // with addUserData, else for an account (addAccount) its id, name and
    // the fields its last profile save gave; 404 for others.
    static constexpr const char* kUserData = "/qirvoclient/getuserforim.aspx";
    // ?key=<account>: "<user><userid>N</userid></user>", N -1 for an
    // account not added with addAccount.
    static constexpr const char* kUserList = "/rest/getuserlist.aspx";
    // The profile save (query fields); recorded, answered "1"; the fields
    // become the data of the account whose LoginStateCookie it carries.
    static constexpr const char* kModifyInfo = "/rest/modifyinfoim.aspx";
    // The portrait upload (multipart field "file"); 400 without it.
    static constexpr const char* kLogoUpload = "/upload/logoCutStreamClient.aspx";
    // POST, multipart fields username, password and im: "1" with the
    // cookies LoginStateCookie and SnapCookie for a passport user, "-1"
    // otherwise. The record leaves the password out.
    static constexpr const char* kLogin = "/login5.php";
    // ?msg=: the chat-room request log; recorded, answered "1".
    static constexpr const char* kChatRoomLog = "/ChatRoomLog.aspx";
    // The follow lists of the user whose LoginStateCookie the request
    // carries ("<data><users><user>...</user></users></data>"); 403 and "-1"
    // without a known cookie.
    static constexpr const char* kFollowers = "/rest/XMLGetFollowMy.aspx";
    static constexpr const char* kFollowings = "/rest/XMLGetMyFollow.aspx";
    // ?Username=&euname=: "<r><result>3</result></r>" when the cookie's user
    // followed euname (removed), else result 0 with an "error" text.
    static constexpr const char* kDeleteFollow = "/rest/XMLUserDeleteFollowByUserName.aspx";
    // The circle chat window's advertisement (option "AdvetiseURL"): a
    // 280 x 55 page in the client's dark colours with a red button
    // (#d9412b); recorded.
    static constexpr const char* kAdvertise = "/im/advertise.html";

    // A file served at kFiles + "/" + path.
    void addFile(const std::string& path, std::string bytes);
    // While held, requests for stored files wait before they are answered:
    // a test sees what the client shows before a download ends. Released
    // when the routes go.
    void holdFiles(bool held);
    ~ImWebRoutes();
    // The document kUserData answers for `user`.
    void addUserData(const std::string& user, std::string xml);
    // An account the user search finds.
    void addAccount(const std::string& user);
    // The profile an account has before any save of its own (field names as
    // the profile save sends them: truename, sex, birthday, country, zone,
    // city, mobile, email, intro).
    void setProfile(const std::string& user, std::map<std::string, std::string> fields);
    // A passport account for kLogin; its cookies are "state-<user>" and
    // "snap-<user>".
    void addPassportUser(const std::string& user, const std::string& password);
    struct FollowEntry {
        std::string userId, userName, tuserName, userLogo;
    };
    void addFollower(const std::string& user, FollowEntry entry);
    void addFollowing(const std::string& user, FollowEntry entry);
    std::vector<FollowEntry> followings(const std::string& user) const;
    void install(HttpServer& server);
    std::vector<ImWebRequest> requests() const;

private:
    void record(ImWebRequest request);

    mutable std::mutex lock_;
    std::condition_variable filesReleased_;
    bool filesHeld_ = false;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> users_;
    std::map<std::string, int> accounts_;
    std::map<std::string, std::map<std::string, std::string>> profiles_;  // saved fields per account
    std::map<std::string, std::string> passwords_;
    std::map<std::string, std::vector<FollowEntry>> followers_, followings_;
    std::vector<ImWebRequest> requests_;
};

}  // namespace testkit
