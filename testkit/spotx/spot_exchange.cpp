/*
 * Plays a spot exchange in memory behind two HTTP routes: a notice page and a servlet answering
 * XML requests. A well-formed POST is recorded, compared with the queued injections and, unless
 * one of them answers it, passed to Book::answer, which checks the session and dispatches by
 * operation name. Book holds the mutable state under one mutex; its own methods take no lock and
 * rely on the caller holding it. The route handlers keep a raw Book pointer, so the exchange must
 * outlive the server's use of its routes.
 */
#include "spot_exchange.h"

#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "http_server.h"
#include "platform/text/text.h"
#include "reply_text.h"
#include "testkit/world/world_spot.h"

namespace testkit::spotx {

namespace pt = boost::property_tree;

namespace {

// "YYYY-MM-DD hh:mm:ss" of an exchange-clock instant (milliseconds since the
// epoch) in China Standard Time, as the platform writes its times.
std::string exchangeTimeText(std::int64_t milliseconds) {
    // Adding eight hours and then converting as UTC makes the result independent of the process's
    // time zone: instant 0 becomes 1970-01-01 08:00:00.
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000) + 8 * 3600;
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

struct User {
    std::string password;
    // 1 while the user still has to choose a new password; change_password sets it to 2.
    int mustChange;  // CHG_PWD
};

struct Commodity {
    std::string code;  // server form
    std::wstring name;
    double base, spread;
    // Points at the element of world::spotContracts() itself, not at a copy, so that list has to
    // stay in place as long as this entry is used.
    const world::SpotContract* contract;
};

// Server codes are the world's codes with 99 in front, and the contract's tick serves as the
// distance of bid and offer from the last price.
std::vector<Commodity> worldCommodities() {
    std::vector<Commodity> list;
    for (const auto& c : world::spotContracts())
        list.push_back({"99" + c.code, plat::text::fromUtf8(c.name), c.basePrice, c.tick, &c});
    return list;
}

// Built with the default configuration on first use and then shared by every exchange in the
// process.
const world::World& spotWorld() {
    static const world::World world;
    return world;
}

struct Order {
    std::int64_t number;
    std::string user, commodity;
    // Side 1 is a buy and any other value a sell; settle 1 adds to the holdings and any other
    // value takes away from them.
    int side, settle;
    double price;
    // bal is the unfilled quantity: equal to qty while the order rests and 0 once it is filled. A
    // cancel leaves it as it was.
    int qty, bal, status;  // 1 resting, 3 filled, 5 cancelled
    std::string time;
};

// Repeats what the reports need from the order, so they don't have to look it up. The price is the
// market price at the fill, not the order's limit.
struct Trade {
    std::int64_t number, order;
    std::string user, commodity;
    int side, settle;
    double price;
    int qty;
    std::string time;  // when it was made, on the exchange clock
};

// One prepared answer for a coming request. The kind decides which fields count: retcode and
// message for Code, delay for Delay, body for Body. An empty operation matches any request. The
// setters fill the struct by position, so the field order matters.
struct Injection {
    enum Kind { Code, Empty, Malformed, Delay, Body } kind;
    std::string operation;
    std::int64_t retcode = 0;
    std::wstring message;
    std::chrono::milliseconds delay{0};
    std::string body;
};

}  // namespace

// The methods below run with lock already held. The mutex is not recursive, so locking it again
// inside one of them would deadlock.
struct SpotExchange::Book {
    mutable std::mutex lock;
    int noticeRequests = 0;
    std::map<std::string, User> users{{kUser, {kPassword, 2}}, {kUserMustChange, {kPassword, 1}}};
    std::vector<Commodity> commodities = worldCommodities();
    std::map<std::int64_t, std::string> sessions;  // session id -> user
    // Login returns the session id as its RETCODE, so ids must stay positive to be told apart from
    // the negative error codes.
    std::int64_t nextSession = 1000;
    std::int64_t nextOrder = 5000000000LL;  // past the 32-bit range on purpose
    std::int64_t nextTrade = 7000000000LL;
    std::vector<Order> orders;
    std::vector<Trade> trades;
    std::map<std::string, int> newTrades;  // user -> fills not yet announced
    // Fills of all users waiting for their owner's next sys_time_query. submit adds to this list
    // and to newTrades together, and time clears both for the user it answers.
    std::vector<Trade> unannounced;
    // Milliseconds since the epoch. It is called with lock held, so a replacement given to
    // setClock must not call back into the exchange.
    std::function<std::int64_t()> clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    int day = 321;
    std::vector<std::wstring> broadcasts{L"欢迎使用现货交易"};
    std::vector<Injection> injections;
    // Names of the requests in order of arrival, including those an injection answered.
    std::vector<std::string> seen;
    bool sessionGoneAfterLogin = false;

    // The world's price of the second on the exchange clock.
    double last(const Commodity& c) const { return world::spotLastPrice(spotWorld(), *c.contract, clock()); }
    // The pointer goes into the commodities vector, which stays valid because nothing changes that
    // vector after construction.
    const Commodity* commodity(const std::string& code) const {
        for (const auto& c : commodities)
            if (c.code == code) return &c;
        return nullptr;
    }

    std::string answer(const std::string& name, const pt::ptree& req);
    std::string login(const pt::ptree& req);
    std::string submit(const std::string& user, const pt::ptree& req);
    std::string cancel(const std::string& user, const pt::ptree& req);
    std::string orderList(const std::string& name, const std::string& user);
    std::string tradeList(const std::string& user);
    std::string holdings(const std::string& user);
    std::string market(const std::string& name);
    std::string time(const std::string& user, const pt::ptree& req);
};

// The first login gets session 1000, the next 1001. Earlier sessions of the same user stay valid,
// and an unknown user gets the same answer as a wrong password.
std::string SpotExchange::Book::login(const pt::ptree& req) {
    const std::string id = req.get("USER_ID", std::string());
    const auto user = users.find(id);
    if (user == users.end() || user->second.password != req.get("PASSWORD", std::string()))
        return document("userlogin", -3, L"用户名或密码错误");
    const std::int64_t session = nextSession++;
    sessions[session] = id;
    return document("userlogin", session, L"登录成功",
                    field("MODULE_ID", "99") + field("LAST_TIME", "2026-12-12 09:00:00") +
                        field("LAST_IP", "127.0.0.1") + field("NAME", id) +
                        field("CHG_PWD", std::to_string(user->second.mustChange)));
}

// Fills an order at once and in full when its price crosses the market, and otherwise leaves it
// resting. Resting orders are not looked at again when the price moves; only cancel changes them.
std::string SpotExchange::Book::submit(const std::string& user, const pt::ptree& req) {
    const std::string code = req.get("COMMODITY_ID", std::string());
    const Commodity* c = commodity(code);
    if (!c) return document("ordersubmit", 12, L"商品不存在");
    // Missing or unreadable fields fall back to a buy with settle 1, price 0 and quantity 0, and
    // that quantity is refused below. The order number is used up even then, so numbers can have
    // gaps.
    Order order{nextOrder++, user, code, req.get("BUY_SELL", 1), req.get("SETTLE_BASIS", 1),
                req.get("PRICE", 0.0), req.get("QTY", 0), 0, 1, exchangeTimeText(clock())};
    if (order.qty <= 0) return document("ordersubmit", 13, L"数量无效");
    order.bal = order.qty;
    const double price = last(*c);
    // With the market at 100, a buy at 101 or a sell at 99 crosses and trades at 100, while a buy
    // at 99 rests.
    const bool crosses = order.side == 1 ? order.price >= price : order.price <= price;
    if (crosses) {
        order.bal = 0;
        order.status = 3;
        Trade trade{nextTrade++, order.number, user, code, order.side, order.settle, price, order.qty, order.time};
        // One fill is recorded three times: trades is the lasting history behind tradeList and
        // holdings, while unannounced and newTrades feed the user's next sys_time_query.
        trades.push_back(trade);
        unannounced.push_back(trade);
        ++newTrades[user];
    }
    // The list takes a copy, so this has to follow the fill, which sets bal and status.
    orders.push_back(order);
    return document("ordersubmit", 0, L"委托成功");
}

// Another user's order is answered as not found (20); the user's own order that no longer rests
// gets 21.
std::string SpotExchange::Book::cancel(const std::string& user, const pt::ptree& req) {
    const std::int64_t number = req.get("ORDER_NO", std::int64_t{0});
    for (auto& order : orders) {
        if (order.number != number || order.user != user) continue;
        if (order.status != 1) return document("ordercancel", 21, L"委托已成交或已撤单");
        order.status = 5;
        return document("ordercancel", 0, L"撤单成功");
    }
    return document("ordercancel", 20, L"委托不存在");
}

// Serves both the daily and the weekly query without any date filter; name only makes the reply
// carry the operation that was asked for.
std::string SpotExchange::Book::orderList(const std::string& name, const std::string& user) {
    std::string rows;
    // Counts the user's own rows for TTLREC, as orders holds those of all users.
    int count = 0;
    for (const auto& o : orders) {
        if (o.user != user) continue;
        ++count;
        rows += "<REC>" + field("OR_N", std::to_string(o.number)) + field("TIME", o.time) +
                field("STA", std::to_string(o.status)) + field("TYPE", std::to_string(o.side)) +
                field("SE_F", std::to_string(o.settle)) + field("TR_I", user) + field("FI_I", "1") +
                field("CU_I", user + "00") + field("CO_I", o.commodity) + field("PRI", num(o.price)) +
                field("QTY", std::to_string(o.qty)) + field("BAL", std::to_string(o.bal)) + field("L_P", "0") +
                field("WD_T", "") + field("C_F", "0") + field("B_T_T", "0") + field("TIMEFLAG", "0") + "</REC>";
    }
    return document(name, 0, L"", field("TTLREC", std::to_string(count)) + field("UT", "0"),
                    "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// Lists the user's fills oldest first. O_PR repeats the trade price, and profit and commission are
// constant zeros.
std::string SpotExchange::Book::tradeList(const std::string& user) {
    std::string rows;
    for (const auto& t : trades) {
        if (t.user != user) continue;
        rows += "<REC>" + field("TR_N", std::to_string(t.number)) + field("OR_N", std::to_string(t.order)) +
                field("TI", t.time) + field("TY", std::to_string(t.side)) +
                field("SE_F", std::to_string(t.settle)) + field("FI_I", "1") + field("CU_I", user + "00") +
                field("CO_I", t.commodity) + field("PR", num(t.price)) + field("QTY", std::to_string(t.qty)) +
                field("O_PR", num(t.price)) + field("LIQPL", "0") + field("COMM", "0") + field("S_TR_N", "0") +
                field("A_TR_N", "0") + field("TR_T", "1") + field("TIMEFLAG", "0") + "</REC>";
    }
    return document("querytrade", 0, L"", "", "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// Positions are not stored but summed from the trade history at each query. A commodity whose
// trades cancel out keeps its row with zeros, and the map puts the rows in order of code.
std::string SpotExchange::Book::holdings(const std::string& user) {
    std::map<std::string, std::pair<int, int>> held;  // commodity -> bought, sold
    for (const auto& t : trades) {
        if (t.user != user) continue;
        auto& h = held[t.commodity];
        const int sign = t.settle == 1 ? 1 : -1;
        (t.side == 1 ? h.first : h.second) += sign * t.qty;
    }
    std::string rows;
    for (const auto& [code, h] : held) {
        rows += "<REC>" + field("CO_I", code) + field("CU_I", user + "00") + field("BU_H", std::to_string(h.first)) +
                field("SE_H", std::to_string(h.second)) + field("B_V_H", std::to_string(h.first)) +
                field("S_V_H", std::to_string(h.second)) + field("BU_A", "0") + field("SE_A", "0") +
                field("GO_Q", "0") + field("FL_P", "0") + field("MAR", "0") + field("NP_PF", "0") + "</REC>";
    }
    return document("holding_query", 0, L"", field("TTLREC", std::to_string(held.size())),
                    "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// The name selects the row layout: quotes for commodity_data_query, otherwise the contract terms.
std::string SpotExchange::Book::market(const std::string& name) {
    std::string rows;
    for (const auto& c : commodities) {
        // Read once per commodity, because each call to last asks the clock again and the fields
        // of one row could otherwise disagree.
        const double price = last(c);
        if (name == "commodity_data_query") {
            // A price of 100 with a spread of 0.5 gives BID 99.5 and OFFER 100.5. VO_T is the
            // clock's seconds modulo 1,000,000, so it changes from second to second: 1700000123456
            // ms gives 123.
            rows += "<REC>" + field("CO_I", c.code) + field("CO_N", gbk(c.name)) + field("L_SET", "20271231") +
                    field("PR_C", num(c.base)) + field("BID", num(price - c.spread)) + field("BI_D", "10") +
                    field("OFFER", num(price + c.spread)) + field("OF_D", "10") + field("HIGH", num(price)) +
                    field("LOW", num(price)) + field("LAST", num(price)) + field("AVG", num(price)) +
                    field("CHA", num(price - c.base)) + field("VO_T", std::to_string(clock() / 1000 % 1000000)) + field("TT_O", "1000") + "</REC>";
        } else {
            // SP_U and SP_D lie ten percent either side of the base price: 5500 and 4500 for a
            // base of 5000.
            rows += "<REC>" + field("MA_I", "1") + field("CO_I", c.code) + field("CO_N", gbk(c.name)) +
                    field("L_SET", "20271231") + field("STA", "1") + field("CT_S", "1") +
                    field("SPREAD", num(c.spread)) + field("SP_U", num(c.base * 1.1)) +
                    field("SP_D", num(c.base * 0.9)) + field("MA_A", "1");
            for (const char* key : {"BMA", "SMA"}) rows += field(key, "10");
            for (const char* key : {"BAS", "SAS", "PR_C", "FE_A", "TE_T", "BCHFE", "SCHFE", "BCTFE", "SCTFE", "BCFFE",
                                    "SCFFE", "SFE_A", "TM_SET", "STM_SET"})
                rows += field(key, "1");
            rows += field("BRDID", "1") + field("B_T_M", "0") + "</REC>";
        }
    }
    return document(name, 0, L"", "", "<RESULTLIST>" + rows + "</RESULTLIST>");
}

// Reporting consumes: a fill is listed in one reply only. Sessions of the same user share the
// queue, so the first to ask receives the fills.
std::string SpotExchange::Book::time(const std::string& user, const pt::ptree&) {
    const int fresh = newTrades[user];
    std::string notices;
    // Fills of other users are carried over in their order, for their own queries.
    std::vector<Trade> keep;
    for (const auto& t : unannounced) {
        if (t.user != user) {
            keep.push_back(t);
            continue;
        }
        notices += "<REC>" + field("OR_N", std::to_string(t.order)) + field("CO_I", t.commodity) +
                   field("TDQTY", std::to_string(t.qty)) + "</REC>";
    }
    unannounced = keep;
    newTrades[user] = 0;
    std::string messages;
    for (const auto& text : broadcasts) messages += "<REC>" + field("BC", gbk(text)) + "</REC>";
    // NEW_T counts this user's fresh fills, whereas TD_TTL is the number of trades of all users.
    // CU_T is constant; TV_U carries the clock. The broadcasts are repeated in every reply.
    return document("sys_time_query", 0, L"",
                    field("CU_T", "10:00:00") + field("CU_D", gbk(L"系统公告")) + field("TV_U", std::to_string(clock())) +
                        field("NEW_T", std::to_string(fresh)) + field("TD_TTL", std::to_string(trades.size())) +
                        "<TDRP>" + notices + "</TDRP><BCRS>" + messages + "</BCRS>" +
                        field("DAY", std::to_string(day)));
}

// Login is handled ahead of the session check because it creates the session. Everything else,
// unknown operations included, needs a live one and otherwise gets -201.
std::string SpotExchange::Book::answer(const std::string& name, const pt::ptree& req) {
    if (name == "userlogin") return login(req);
    // A missing or unreadable id becomes -1, which cannot match since ids start at 1000. The
    // session must also belong to the USER_ID sent.
    const auto session = sessions.find(req.get("SESSION_ID", std::int64_t{-1}));
    if (session == sessions.end() || session->second != req.get("USER_ID", std::string()))
        return document(name, -201, L"会话已失效，请重新登录");
    // Refers into the sessions entry, so it must not be used after the erase below.
    const std::string& user = session->second;
    if (name == "userlogoff") {
        sessions.erase(session);
        return document(name, 0, L"");
    }
    if (name == "check_user") return document(name, 0, L"", field("MODULE_ID", req.get("MODULE_ID", std::string("0"))));
    if (name == "change_password") {
        // The subscript adds no entry here, as sessions are only created for known users.
        auto& u = users[user];
        if (req.get("OLD_PASSWORD", std::string()) != u.password) return document(name, -5, L"原密码错误");
        u.password = req.get("NEW_PASSWORD", std::string());
        u.mustChange = 2;
        return document(name, 0, L"修改成功");
    }
    // The funds are constants: UF and EQT are 1000000 and the rest 0, whatever the user trades.
    if (name == "firm_info") {
        std::string row = "<REC>" + field("FI", user);
        for (const char* key : {"IF", "CM", "CF", "RM", "RF", "OR_F", "OT_F", "UF", "FEE", "PL", "IOF", "HPF", "OC",
                                "PGF", "EQT"})
            row += field(key, std::string(key) == "UF" || std::string(key) == "EQT" ? "1000000" : "0");
        return document(name, 0, L"", "", "<RESULTLIST>" + row + "</REC></RESULTLIST>");
    }
    if (name == "ordersubmit") return submit(user, req);
    if (name == "ordercancel") return cancel(user, req);
    if (name == "querytrade") return tradeList(user);
    if (name == "my_order_query" || name == "my_weekorder_query") return orderList(name, user);
    if (name == "holding_query") return holdings(user);
    if (name == "commodity_data_query" || name == "querycommodity") return market(name);
    if (name == "sys_time_query") return time(user, req);
    return document(name, -100, L"未知操作");
}

SpotExchange::SpotExchange() : book_(std::make_unique<Book>()) {}
// Defaulted here, where Book is a complete type, as destroying the unique_ptr requires.
SpotExchange::~SpotExchange() = default;

void SpotExchange::install(HttpServer& server) {
    server.route("GET", kNoticePath, [book = book_.get()](const HttpRequest&) {
        std::vector<std::wstring> texts;
        {
            std::lock_guard guard(book->lock);
            ++book->noticeRequests;
            // Copied under the lock so that the page can be put together after releasing it.
            texts = book->broadcasts;
        }
        std::string items;
        for (const auto& text : texts) items += "<li>" + plat::text::toUtf8(text) + "</li>";
        HttpResponse response;
        response.headers["Content-Type"] = "text/html; charset=UTF-8";
        response.body =
            "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>市场公告</title>"
            "<style>body{background:#181c23;color:#c8d2e6;font:14px sans-serif;margin:16px}"
            "h1{color:#e6c46e;font-size:18px}li{margin:6px 0}</style></head><body>"
            "<h1>市场公告</h1><ul><li>现货交易市场今日正常开市。</li>" +
            items + "</ul></body></html>";
        return response;
    });
    server.route("POST", kServletPath, [book = book_.get()](const HttpRequest& request) {
        HttpResponse response;
        response.headers["Content-Type"] = "text/xml; charset=GB2312";
        pt::ptree tree;
        try {
            std::istringstream in(request.body);
            pt::read_xml(in, tree, pt::xml_parser::trim_whitespace);
        } catch (const std::exception&) {
            // Unparsable XML, like a document without MEBS_MOBILE.REQ below, gets status 400
            // before the lock is taken: it is not recorded in seen and uses up no injection.
            response.status = 400;
            return response;
        }
        // Points into tree, which lives until the handler returns.
        const pt::ptree* req = nullptr;
        if (auto found = tree.get_child_optional("MEBS_MOBILE.REQ")) req = &*found;
        if (!req) {
            response.status = 400;
            return response;
        }
        const std::string name = req->get("<xmlattr>.name", std::string());
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard guard(book->lock);
            book->seen.push_back(name);
            // The first queued injection that fits the operation is used, one per request; the
            // others wait for later requests.
            for (auto it = book->injections.begin(); it != book->injections.end(); ++it) {
                if (!it->operation.empty() && it->operation != name) continue;
                // Copied because the erase on the next line destroys the original.
                const Injection injection = *it;
                book->injections.erase(it);
                // All kinds but Delay return from here without running the operation, so an
                // ordersubmit answered with an injected code leaves no order in the book.
                switch (injection.kind) {
                case Injection::Code: response.body = document(name, injection.retcode, injection.message); return response;
                case Injection::Empty: return response;
                case Injection::Malformed: response.body = "<MEBS_MOBILE><REP name=\"" + name + "\"><RESULT>"; return response;
                case Injection::Delay: delay = injection.delay; break;
                case Injection::Body: response.body = injection.body; return response;
                }
                break;
            }
            // Login still succeeds and its session stays in the book, so later requests work again
            // once the switch is off.
            if (book->sessionGoneAfterLogin && name != "userlogin") {
                response.body = document(name, -201, L"会话已失效，请重新登录");
                return response;
            }
        }
        // Sleeps with the lock released so that setters and other requests can go on. The
        // operation then acts on the book as it stands after the wait.
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        std::lock_guard guard(book->lock);
        response.body = book->answer(name, *req);
        return response;
    });
}

void SpotExchange::setClock(std::function<std::int64_t()> clock) {
    std::lock_guard guard(book_->lock);
    book_->clock = std::move(clock);
}
void SpotExchange::setDay(int day) {
    std::lock_guard guard(book_->lock);
    book_->day = day;
}
void SpotExchange::setBroadcasts(std::vector<std::wstring> texts) {
    std::lock_guard guard(book_->lock);
    book_->broadcasts = std::move(texts);
}
void SpotExchange::answerNextWith(const std::string& operation, std::int64_t retcode, const std::wstring& message) {
    std::lock_guard guard(book_->lock);
    // Appended at the back, so several injections for one operation are used in the order they
    // were queued.
    book_->injections.push_back({Injection::Code, operation, retcode, message, {}, {}});
}
void SpotExchange::answerNextEmpty(const std::string& operation) {
    std::lock_guard guard(book_->lock);
    book_->injections.push_back({Injection::Empty, operation, 0, {}, {}, {}});
}
void SpotExchange::answerNextMalformed(const std::string& operation) {
    std::lock_guard guard(book_->lock);
    book_->injections.push_back({Injection::Malformed, operation, 0, {}, {}, {}});
}
// Unlike the other injections, the operation is still carried out, only later.
void SpotExchange::delayNext(const std::string& operation, std::chrono::milliseconds delay) {
    std::lock_guard guard(book_->lock);
    book_->injections.push_back({Injection::Delay, operation, 0, {}, delay, {}});
}
void SpotExchange::answerNextWithBody(const std::string& operation, std::string body) {
    std::lock_guard guard(book_->lock);
    book_->injections.push_back({Injection::Body, operation, 0, {}, {}, std::move(body)});
}
void SpotExchange::setSessionGoneAfterLogin(bool on) {
    std::lock_guard guard(book_->lock);
    book_->sessionGoneAfterLogin = on;
}
int SpotExchange::noticeRequests() const {
    std::lock_guard guard(book_->lock);
    return book_->noticeRequests;
}

// Returns a copy, since a reference would be read outside the lock.
std::vector<std::string> SpotExchange::operations() const {
    std::lock_guard guard(book_->lock);
    return book_->seen;
}
std::int64_t SpotExchange::lastSessionId() const {
    std::lock_guard guard(book_->lock);
    // Gives 999 while nobody has logged in yet.
    return book_->nextSession - 1;
}
std::size_t SpotExchange::restingOrders() const {
    std::lock_guard guard(book_->lock);
    std::size_t count = 0;
    // The comparison adds 1 for each order with status 1 and 0 for filled or cancelled ones, over
    // all users.
    for (const auto& o : book_->orders) count += o.status == 1;
    return count;
}

}  // namespace testkit::spotx
