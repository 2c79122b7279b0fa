#pragma once
// The spot exchange double: an httpd route module that answers the
// exchange's XML protocol on POST /tradeweb/mobileServlet from a seeded
// account book. Requests are read as GB2312 by REQ@name; replies are GBK.
//
// Threads: handlers run on the HttpServer's thread; every public member may
// be called from any thread (one lock guards the book).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testkit {
class HttpServer;
}

namespace testkit::spotx {

inline constexpr const char* kServletPath = "/tradeweb/mobileServlet";
// The exchange's announcement page (GET, UTF-8 HTML).
inline constexpr const char* kNoticePath = "/notice.jsp";

// Seeded users: "801" (password "8888", no change needed) and "802"
// (password "8888", must change it: CHG_PWD 1).
inline constexpr const char* kUser = "801";
inline constexpr const char* kUserMustChange = "802";
inline constexpr const char* kPassword = "8888";

class SpotExchange {
public:
    SpotExchange();
    ~SpotExchange();
    SpotExchange(const SpotExchange&) = delete;
    SpotExchange& operator=(const SpotExchange&) = delete;

    void install(HttpServer& server);

    // The exchange clock, milliseconds since the epoch (default: the system
    // clock). Market prices move with it.
    void setClock(std::function<std::int64_t()> clock);
    void setDay(int day);  // the DAY of time replies (default 321)
    void setBroadcasts(std::vector<std::wstring> texts);

    // Injections for the next request of `operation` ("" = any operation).
    void answerNextWith(const std::string& operation, std::int64_t retcode, const std::wstring& message);
    void answerNextEmpty(const std::string& operation);
    void answerNextMalformed(const std::string& operation);
    void delayNext(const std::string& operation, std::chrono::milliseconds delay);
    // The next reply to `operation` is `body` as it stands (GBK bytes).
    void answerNextWithBody(const std::string& operation, std::string body);
    // A broken exchange: logins are accepted, and every other request is
    // answered "session gone" (-201) while this is on.
    void setSessionGoneAfterLogin(bool on);

    // Operation names in the order requests arrived; credentials never kept.
    std::vector<std::string> operations() const;
    std::int64_t lastSessionId() const;
    std::size_t restingOrders() const;
    // How many times the announcement page was fetched.
    int noticeRequests() const;

private:
    struct Book;
    std::unique_ptr<Book> book_;
};

}  // namespace testkit::spotx
