#pragma once
// index_statistics: counts which formulas the user applies and reports each
// use to the indicator web service, in batches every 600 seconds on a timer
// thread and once more at close. A report stays listed until the service
// accepts it, so the same (kind, name) is queued only once meanwhile.
//
// Thread safety: statistics from any thread; requests go out without the
// list mutex held. The timer thread is joined by close and at unload.

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

struct st_user_info {
    std::string user_name;  // GBK
    std::string text2;
    std::string text3;
};

struct st_formula_info {
    int32_t id = 0;
    std::string name;  // GBK
};

enum em_index_statistics_type : int32_t {
    em_index_statistics_show = 1,
    em_index_statistics_use = 2,
    em_index_statistics_group = 3,
};

class index_statistics {
public:
    index_statistics() = default;
    index_statistics(const index_statistics&) = delete;
    index_statistics& operator=(const index_statistics&) = delete;
    virtual ~index_statistics();
    static index_statistics& instance();

    void set_user_info(const st_user_info& info);
    void open();
    void close();
    void statistics(em_index_statistics_type kind, const st_formula_info& formula);

    // The escaped form of a name (RFC 3986 unreserved plus !'()*) and the
    // request path of one report: exposed for the web service's tests.
    static std::string escape(const std::string& text);
    static std::string request_path(const std::string& user, int32_t id, const std::string& name, int action);
    size_t pending() const;

private:
    struct Report {
        st_user_info user;
        em_index_statistics_type kind;
        int32_t id;
        std::string name;
    };
    void do_timer();
    void stop_timer();

    mutable std::mutex m_lock;
    std::list<Report> m_reports;
    st_user_info m_user;

    std::mutex m_timerLock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_timer;
    std::mutex m_sendLock;  // one pass at a time
};
