#include "testkit/demo/demo_world.h"

#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "datahelpers/qvtime.h"
#include "platform/system/system.h"
#include "testkit/cloudindex/cloud_index_service.h"
#include "testkit/demo/demo_auto_share.h"
#include "testkit/demo/demo_broker.h"
#include "testkit/demo/demo_cloud.h"
#include "testkit/demo/demo_install.h"
#include "testkit/demo/demo_settings.h"
#include "testkit/demo/demo_stock_share.h"
#include "testkit/driversim/driver_sim.h"
#include "testkit/driversim/service_list.h"
#include "testkit/hisarchive/his_archive.h"
#include "testkit/httpd/browser_routes.h"
#include "testkit/httpd/chart_routes.h"
#include "testkit/httpd/finance_routes.h"
#include "testkit/httpd/fundflow_routes.h"
#include "testkit/httpd/http_server.h"
#include "testkit/httpd/index_group_routes.h"
#include "testkit/httpd/login_routes.h"
#include "testkit/httpd/panel_info_routes.h"
#include "testkit/httpd/share_routes.h"
#include "testkit/httpd/status_news_routes.h"
#include "testkit/httpd/web_door_routes.h"
#include "testkit/httpd/zby_share_routes.h"
#include "testkit/indexsvc/formula_routes.h"
#include "testkit/indexsvc/index_service.h"
#include "testkit/indexsvc/upload_route.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/prosody/im_web_routes.h"
#include "testkit/prosody/live_web_routes.h"
#include "testkit/prosody/prosody_server.h"
#include "testkit/prosody/raw_xmpp_stream.h"
#include "testkit/prosody/room_occupants.h"
#include "testkit/prosody/room_web_routes.h"
#include "testkit/seed/routes.h"
#include "testkit/seed/seed.h"
#include "testkit/seed/update_archive.h"
#include "testkit/spotx/spot_exchange.h"
#include "testkit/support/xml_text.h"
#include "testkit/world/day_roll.h"
#include "testkit/world/world.h"

namespace testkit::demo {

namespace fs = std::filesystem;

namespace {

// The goods a web service means by a code, which is all it is asked by. A
// security's code is its own across the exchanges, while an index may
// share its code with a share (SH 000001, the index, and SZ 000001): the
// services speak of the security then, of the index only when no security
// has its code.
const world::Commodity* goodsOfCode(const world::World& world, const std::string& code) {
    const world::Commodity* found = nullptr;
    for (const auto& c : world.commodities()) {
        if (c.code != code) continue;
        if (c.kind != world::Kind::Index && c.kind != world::Kind::BlockIndex) return &c;
        if (!found) found = &c;
    }
    return found;
}

// The world's trading days up to the market server's day.
std::vector<int> daysUpTo(const world::World& world, int lastDay) {
    std::vector<int> days;
    for (int day : world.tradingDays())
        if (day <= lastDay) days.push_back(day);
    return days;
}

// Each demo user has every other one as a contact with a two-way
// subscription, in the group "好友".
bool writeRosters(ProsodyServer& server) {
    for (const auto& user : kDemoUsers) {
        std::vector<ProsodyServer::Contact> contacts;
        for (const auto& other : kDemoUsers)
            if (&other != &user)
                contacts.push_back({std::string(other.name) + "@" + server.domain(), other.displayName, "好友", "both"});
        if (!server.setRoster(user.name, contacts)) return false;
    }
    return true;
}

// The account the live rooms' audience count asks the IM server with: no
// one's contact, never present, its password made afresh for each run.
constexpr const char* kAudienceCounter = "talvor-audience";

std::string freshPassword() {
    std::random_device random;
    std::string out;
    for (int i = 0; i < 24; ++i) out += "0123456789abcdef"[random() % 16];
    return out;
}

// One circle request on a signed-on stream; true when the server answered
// it with a result (its answer, or the lack of one, in `why` otherwise).
bool circleRequestSucceeds(RawXmppStream& stream, const std::string& id, const char* type, const std::string& child,
                           std::string& why) {
    stream.send("<iq type='" + std::string(type) + "' id='" + id + "' to='" + kXmppDomain + "'>" + child + "</iq>");
    const std::string got = stream.readUntil({"id='" + id + "'", "id=\"" + id + "\""});
    auto at = got.find("id='" + id + "'");
    if (at == std::string::npos) at = got.find("id=\"" + id + "\"");
    const auto open = at == std::string::npos ? std::string::npos : got.rfind("<iq", at);
    const auto close = open == std::string::npos ? std::string::npos : got.find('>', at);
    const std::string head = close == std::string::npos ? std::string() : got.substr(open, close - open);
    if (head.find("type='result'") != std::string::npos || head.find("type=\"result\"") != std::string::npos)
        return true;
    why = "circle request " + id + " failed: " + (got.empty() ? std::string("no answer") : got);
    return false;
}

// The demo circle: the expert creates it (its members-only room comes with
// it), both demo users ask to join and he agrees, as the client would do.
// The server's storage lives as long as its process, so each start seeds it.
bool seedDemoCircle(const ProsodyServer& server, std::string& why) {
    RawXmppStream owner(server.port());
    if (!owner.connected() || !owner.signInAndBind(kXmppDomain, kDemoExpert.name, kDemoExpert.password, "seed")) {
        why = "the demo circle's owner could not sign in";
        return false;
    }
    const std::string name = xmlEscaped(kDemoCircleName);
    const std::string ownerId = std::string(kDemoExpert.name) + "@" + kXmppDomain;
    if (!circleRequestSucceeds(owner, "circle-create", "set",
                               "<create xmlns='urn:xmpp:talvor:circle' name='" + name + "' description='" +
                                   xmlEscaped(kDemoCircleDescription) + "'/>",
                               why))
        return false;
    int serial = 0;
    for (const auto& user : kDemoUsers) {
        const std::string n = std::to_string(++serial);
        RawXmppStream member(server.port());
        if (!member.connected() || !member.signInAndBind(kXmppDomain, user.name, user.token, "seed")) {
            why = std::string(user.name) + " could not sign in to join the demo circle";
            return false;
        }
        if (!circleRequestSucceeds(member, "circle-join" + n, "set",
                                   "<join xmlns='urn:xmpp:talvor:circle' owner='" + ownerId + "' name='" + name + "'/>",
                                   why) ||
            !circleRequestSucceeds(owner, "circle-agree" + n, "set",
                                   "<agree xmlns='urn:xmpp:talvor:circle' name='" + name + "' requester='" +
                                       std::string(user.name) + "@" + kXmppDomain + "'/>",
                                   why))
            return false;
    }
    return true;
}

}  // namespace

struct DemoWorld::Peers {
    Peers(const world::World& world, const DemoOptions& options, PanelInfoConfig panelConfig)
        : market(world, marketConfig(options)),
          archive(world),
          panel(std::move(panelConfig)),
          indexGroups(indexGroupsOf(world)),
          cloud(seed::kCloudIndexSite, seed::kCloudDataSite),
          formulas(seed::kSigningConstant) {}

    // Every goods has its indicator groups, as the index service of a real
    // installation gives them (the K-line's menu lists them).
    static std::map<std::uint32_t, IndexGroupsOfGoods> indexGroupsOf(const world::World& world) {
        std::map<std::uint32_t, IndexGroupsOfGoods> groups;
        for (const world::Commodity& c : world.commodities())
            groups[c.id] = IndexGroupRoutes::fromIndicators(c.id, IndexGroupRoutes::servedIndicators());
        return groups;
    }

    static marketsim::SimConfig marketConfig(const DemoOptions& options) {
        marketsim::SimConfig config;
        config.user = kMarketUser;
        config.password = kMarketPassword;
        config.speed = options.speed;
        config.start_time = options.start * 1000;
        config.quotes_at_start = true;
        return config;
    }

    HttpServer http;
    marketsim::MarketSim market;
    hisarchive::HisArchive archive;
    LoginRoutes login;
    // The custom-stock groups kept for each user, which the terminal
    // uploads as they change.
    seed::CustomStockService customStocks;
    // Route modules whose handlers point back at them live as long as the host.
    PanelInfoRoutes panel;
    IndexGroupRoutes indexGroups;
    StatusNewsRoutes news;
    BrowserRoutes browser;
    ShareRoutes share;
    ZbyShareRoutes zbyShare;
    ImWebRoutes imWeb;
    // The live rooms' services and the expert's pages of the chat-room window.
    LiveWebRoutes live;
    RoomWebRoutes roomPages;
    indexsvc::IndexService index;
    cloudindex::CloudIndexService cloud;
    indexsvc::FormulaRoutes formulas;
    indexsvc::UploadRoute upload;
    driversim::DriverSim driver;
    HttpServer spotHttp;
    spotx::SpotExchange spot;
    // The demo broker's installer, over https with a certificate of the run.
    HttpServer https;
    TlsIdentity httpsIdentity = makeSelfSignedIdentity();
    std::unique_ptr<ProsodyServer> prosody;
};

DemoWorld::DemoWorld(fs::path folder, DemoOptions options)
    : folder_(fs::absolute(folder)),
      options_(std::move(options)),
      world_(std::make_unique<world::World>(options_.smallWorld ? world::WorldConfig::small()
                                                                : world::WorldConfig::full())) {
    if (options_.programs.empty())
        options_.programs = plat::sys::moduleFolder(reinterpret_cast<const void*>(&ownedByThisUser));
}

DemoWorld::~DemoWorld() { stop(); }

const world::World& DemoWorld::world() const { return rolled_.empty() ? *world_ : *rolled_.back(); }

std::optional<world::Commodity> DemoWorld::rollDay() {
    if (!peers_) return std::nullopt;
    world::DayRoll roll = world::rollDay(world());
    const std::string archive = seed::makeZip(seed::listingScripts(*roll.world, roll.listing));
    if (archive.empty()) return std::nullopt;
    // The login routes as they stand after the roll; later routes win.
    peers_->login.setDataVersion(++dataVersion_);
    peers_->login.addFile("incdata.zip", {archive, std::time(nullptr)});
    peers_->login.addFile("data.zip", {archive, std::time(nullptr)});
    peers_->login.addRoutes(peers_->http);
    // Before the open from the first answer of the new day on.
    for (const world::Exchange& exchange : roll.world->exchanges()) peers_->market.setMarketStatus(exchange.number, 0);
    peers_->market.setWorld(*roll.world);
    peers_->market.setTime(world::makeTime(roll.date, 9 * 60 + 15));
    played_.store(roll.world.get());
    // The clients hear the new day when they sign in again, not at their
    // status subscription's next turn, which may be half a minute away.
    peers_->market.closeConnections();
    rolled_.push_back(std::move(roll.world));
    return roll.listing;
}

bool DemoWorld::openDay() {
    if (!peers_ || rolled_.empty()) return false;
    const world::World& rolled = *rolled_.back();
    peers_->market.setTime(world::makeTime(rolled.tradingDays().back(), 9 * 60 + 31));
    for (const world::Exchange& exchange : rolled.exchanges()) peers_->market.setMarketStatus(exchange.number, -1);
    return true;
}

bool DemoWorld::seed(bool fresh) {
    error_.clear();
    if (!ownedByThisUser(folder_)) {
        error_ = folder_.string() + " belongs to another user";
        return false;
    }
    std::error_code ec;
    const bool seeded = fs::exists(folder_ / kSeededMarker);
    if (!seeded && !fs::is_empty(folder_, ec) && !ec) {
        // Emptied or filled by mistake (a home folder named instead of the
        // demo's), it would lose what it holds.
        error_ = folder_.string() + " holds files but no demo installation; name an empty or new folder";
        return false;
    }
    if (fresh) {
        for (const auto& entry : fs::directory_iterator(folder_, ec)) fs::remove_all(entry.path(), ec);
    }
    fs::create_directories(folder_, ec);
    // Only the owner may look inside: the folder holds the demo's passwords.
    fs::permissions(folder_, fs::perms::owner_all, ec);
    // Run from the installation itself, its programs are already there.
    if (!fs::equivalent(options_.programs, folder_, ec) && !installPrograms(options_.programs, folder_, error_))
        return false;
    if (!writeDesktopEntry(folder_)) {
        error_ = "cannot write the desktop entry";
        return false;
    }
    if (seeded && !fresh) return true;
    if (!seedInstallation(world(), folder_, error_)) return false;
    if (options_.autoShare && !switchAutoShareOn(folder_)) {
        error_ = "cannot switch automatic sharing on in the installation's settings";
        return false;
    }
    return writeTextFile(folder_ / kSeededMarker, "seeded\n", false);
}

bool DemoWorld::start() {
    if (peers_) return true;
    error_.clear();
    if (!fs::exists(folder_ / kSeededMarker) && !seed(false)) return false;
    const world::World& w = world();
    // The web pages and services show the world the market server plays,
    // after a day roll too.
    played_.store(&w);
    PanelInfoConfig panel;
    panel.goods_name = [this](const std::string& code) {
        const world::Commodity* c = goodsOfCode(*played_.load(), code);
        return c ? c->name : std::string();
    };
    auto peers = std::make_unique<Peers>(w, options_, panel);

    // The web services, all on one host.
    HttpServer& http = peers->http;
    for (const auto& user : kDemoUsers) {
        LoginAccount account;
        account.password = user.password;
        account.nameUtf8 = user.name;
        account.loginCookie = user.token;
        account.snapCookie = std::string(user.token) + "S";
        account.userType = "VIP";
        peers->login.addAccount(user.name, account);
        peers->imWeb.addAccount(user.name);
        // 我的资料 opens on a filled profile, as an account of the real
        // community has one.
        peers->imWeb.setProfile(user.name, {{"truename", user.displayName},
                                            {"sex", "0"},
                                            {"birthday", "1985-06-18"},
                                            {"country", "中国"},
                                            {"zone", "上海"},
                                            {"city", "浦东新区"},
                                            {"mobile", "13800138000"},
                                            {"email", std::string(user.name) + "@demo.talvor.example"},
                                            {"intro", "演示账户：看盘、选股、交流。"}});
        peers->imWeb.addPassportUser(user.name, user.password);
        // The custom-stock service knows a user by the sign-in cookie the
        // login service gives and the terminal sends.
        peers->customStocks.signIn(user.token, user.name);
    }
    LoginAccount guest;
    guest.password = kGuestPassword;
    guest.nameUtf8 = kGuestUser;
    peers->login.addAccount(kGuestUser, guest);
    peers->login.setGuest(kGuestSigningConstant, kGuestUser, kGuestPassword);
    // The installed versions: the launcher finds nothing to update. The
    // descriptor is whole, as the update service sends it, with no pack to
    // fetch and empty lists.
    peers->login.setVersionXml(
        "<TalvorUpgrade><AppPack></AppPack><CurrentAppVersion>1</CurrentAppVersion><ConfigPack></ConfigPack>"
        "<CurrentConfigVersion>1</CurrentConfigVersion><PackageList></PackageList><ConfigList></ConfigList>"
        "</TalvorUpgrade>");
    peers->login.setDataVersion(1);
    peers->login.addRoutes(http);

    // The services answer at the market server's clock: the days up to the
    // one it plays, that day's money only as far as it has traded.
    const marketsim::MarketSim* market = &peers->market;
    auto days = [this, market](const std::string& code) {
        const world::World& played = *played_.load();
        const world::Commodity* c = goodsOfCode(played, code);
        return c ? daysUpTo(played, played.tradingDayOf(*c, market->now())) : std::vector<int>{};
    };
    FundFlowServiceConfig fundFlow;
    fundFlow.days = days;
    fundFlow.day_amount = [this, market](const std::string& code, int date) {
        const world::World& played = *played_.load();
        const world::Commodity* c = goodsOfCode(played, code);
        if (!c) return 0.0;
        const world::Quote now = played.quoteAt(c->id, market->now());
        if (date == now.tradingDay) return now.amount;
        const auto bar = date < now.tradingDay ? played.dailyBar(c->id, date) : std::nullopt;
        return bar ? bar->amount : 0.0;
    };
    fundFlow.minutes = [this, market](const std::string& code, int date) {
        std::vector<FundFlowMinute> minutes;
        const world::World& played = *played_.load();
        const world::Commodity* c = goodsOfCode(played, code);
        if (!c) return minutes;
        const std::uint64_t now = market->now();
        for (const world::Minute& m : played.minutes(c->id, date)) {
            // A minute is known once it has ended.
            if (m.time > now) break;
            // The world labels a minute by its end, the service by its start.
            const int end = static_cast<int>(m.time / 10000000ULL % 100) * 60 + static_cast<int>(m.time / 100000ULL % 100);
            const int start = (end + 1439) % 1440;
            minutes.push_back({start / 60 * 100 + start % 60, m.amount});
        }
        return minutes;
    };
    FundFlowRoutes(fundFlow).addRoutes(http);
    FinanceServiceConfig finance;
    finance.trading_days = days;
    finance.total_shares = [this](const std::string& code) {
        const world::Commodity* c = goodsOfCode(*played_.load(), code);
        return c ? c->totalShares : std::int64_t{0};
    };
    FinanceServiceRoutes(finance).addRoutes(http);
    peers->panel.addRoutes(http);
    ChartServiceConfig chart;
    chart.goods_name = [this](std::uint32_t id) {
        const auto* c = played_.load()->commodity(id);
        return c ? c->name : std::string();
    };
    chart.price_scale = [this](std::uint32_t id) {
        const auto* c = played_.load()->commodity(id);
        return c ? static_cast<int>(c->scale) : 100;
    };
    // The pro-sticks days: the days before the market server's day as they
    // closed, its own day as traded so far.
    chart.bars = [this, market](std::uint32_t id, std::uint64_t from) {
        std::vector<ChartDayBar> bars;
        const world::World& played = *played_.load();
        const auto* c = played.commodity(id);
        if (!c) return bars;
        const std::uint64_t now = market->now();
        const int today = played.tradingDayOf(*c, now);
        const int fromDay = static_cast<int>(from / 1000000000ULL);
        std::vector<world::Bar> days = played.dailyBars(id, fromDay, played.previousTradingDay(today));
        if (const auto so_far = played.dayBarAt(id, now); so_far && today >= fromDay) days.push_back(*so_far);
        const double scale = c->scale;
        for (const auto& bar : days)
            bars.push_back({bar.time / 1000000000ULL * 1000000000ULL, bar.open / scale, bar.high / scale,
                            bar.low / scale, bar.close / scale, static_cast<double>(bar.volume)});
        return bars;
    };
    // The information days of a goods: a few of the last half year's
    // trading days, the same ones each run.
    chart.mine_days = [&w](int, const std::string& code) {
        std::vector<std::pair<int, std::string>> days;
        const std::vector<int>& all = w.tradingDays();
        const std::size_t from = all.size() > 120 ? all.size() - 120 : 0;
        for (std::size_t i = from; i < all.size(); ++i)
            if (std::hash<std::string>{}(code + "|" + std::to_string(all[i])) % 9 == 0) days.emplace_back(all[i], "");
        return days;
    };
    ChartServiceRoutes(chart).addRoutes(http);
    if (!peers->customStocks.keepIn(folder_ / kCustomStocksFile)) {
        error_ = "cannot read the custom-stock service's groups in " + (folder_ / kCustomStocksFile).string();
        return false;
    }
    peers->customStocks.install(http);
    peers->indexGroups.addRoutes(http);
    peers->news.addRoutes(http);
    // The page's index table: the exchanges' indices as the market server
    // plays them at the moment the page is asked for.
    peers->browser.setIndexRows([this, market = &peers->market] {
        const world::World& w = *played_.load();
        std::vector<BrowserIndexRow> rows;
        const std::uint64_t now = market->now();
        for (const auto& [exchange, code] : {std::pair<std::uint16_t, const char*>{1, "000001"}, {2, "399001"}, {2, "399006"}}) {
            const world::Commodity* c = w.commodityByCode(exchange, code);
            if (!c) continue;
            const world::Quote q = w.quoteAt(c->id, now);
            const double scale = static_cast<double>(c->scale);
            const double change = q.lastClose ? 100.0 * (q.last - q.lastClose) / q.lastClose : 0.0;
            rows.push_back({c->name, q.last / scale, change, c->decimals, code, exchange, c->id});
        }
        return rows;
    });
    // The page's chat button opens a chat with the demo's expert.
    peers->browser.setChatPartner(kDemoExpert.name);
    peers->browser.addRoutes(http);
    WebDoorRoutes::addRoutes(http);
    peers->share.addRoutes(http);
    peers->zbyShare.addRoutes(http);
    peers->imWeb.install(http);
    peers->live.install(http);
    // The stock-sharing page lists the signed-in user's 自选股 as the
    // terminal keeps them, at the market's prices of the moment.
    peers->roomPages.setStocks([this, market = &peers->market](const HttpRequest& request) {
        return demoStockShare(folder_, *played_.load(), market->now(), request);
    });
    peers->roomPages.addRoutes(http);
    peers->index.install(http);
    peers->cloud.install(http);
    peers->formulas.install(http);
    peers->upload.install(http);
    peers->archive.addRoutes(http);
    {
        std::string why;
        if (!addDemoAutoShareRoutes(http, w, why)) {
            error_ = why;
            return false;
        }
    }

    auto fail = [this, &peers](const std::string& what) {
        error_ = what;
        peers.reset();
        return false;
    };
    if (!peers->driver.start()) return fail("the driver's server did not start");
    const std::string serviceList =
        driversim::serviceListXml({{1, "sim1", "127.0.0.1", peers->driver.port(), 1}}, peers->driver.market());
    driversim::addServiceListRoutes(http, [serviceList] { return serviceList; });
    if (!http.start()) return fail("the HTTP host did not start");
    {
        std::vector<std::string> users;
        for (const auto& user : kDemoUsers) users.emplace_back(user.name);
        std::string why;
        if (!publishDemoCloudIndicators(http.baseUrl(), users, peers->index, peers->cloud, why)) return fail(why);
        // The pools as they stood at the last close before the market's day.
        publishDemoCloudPools(w, w.previousTradingDay(static_cast<int>(peers->market.now() / 1000000000ULL)), users,
                              peers->index);
    }
    if (!peers->market.start()) return fail("the market-data server did not start");
    // The exchange keeps the market's time: its orders and fills are made
    // at the market clock's instant, as a trader there sees it.
    peers->spot.setClock([market = &peers->market] {
        const std::uint64_t now = market->now();
        return qvtime_to_time_t(now) * 1000 + static_cast<std::int64_t>(now % 1000);
    });
    peers->spot.install(peers->spotHttp);
    if (!peers->spotHttp.start()) return fail("the spot exchange did not start");
    addDemoBrokerRoutes(peers->https);
    if (peers->httpsIdentity.certificatePem.empty() || !peers->https.startTls(peers->httpsIdentity))
        return fail("the https host of the broker's installer did not start");

    if (options_.withXmpp) {
        // A run that was killed leaves its IM server's folder, with the
        // accounts' passwords, behind: it goes before a new one is made.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec))
            if (entry.path().filename().string().rfind("talvor-prosody-", 0) == 0) fs::remove_all(entry.path(), ec);
        // Its accounts (the demo users' passwords) stay inside the installation.
        peers->prosody = std::make_unique<ProsodyServer>(kXmppDomain, folder_);
        // Started by the terminal, the IM client signs on with the login
        // cookie the launcher got at sign-in (the user's token), so that is
        // the IM server's password.
        // An expert's live room is made by the server when it starts.
        for (const auto& user : kDemoUsers) peers->prosody->addUser(user.name, user.token, user.expert);
        peers->prosody->addUser(kDemoExpert.name, kDemoExpert.password, kDemoExpert.expert);
        const std::string counterPassword = freshPassword();
        peers->prosody->addUser(kAudienceCounter, counterPassword);
        if (!writeRosters(*peers->prosody) || !peers->prosody->start())
            return fail("the IM server (prosody) did not start: " + peers->prosody->log());
        std::string why;
        if (!seedDemoCircle(*peers->prosody, why)) return fail("the demo circle was not made: " + why);
        // A live room's audience is whoever the IM server has in it.
        peers->live.setAudienceCounter([server = peers->prosody.get(), counterPassword](const std::string& room) {
            return roomOccupantCount(*server, kAudienceCounter, counterPassword, room);
        });
    }

    DemoPorts ports;
    ports.market = peers->market.port();
    ports.http = http.port();
    ports.driver = peers->driver.port();
    ports.spot = peers->spotHttp.port();
    ports.xmpp = peers->prosody ? static_cast<std::uint16_t>(peers->prosody->port()) : 0;
    ports.https = peers->https.port();
    peers_ = std::move(peers);
    if (!writePeerSettings(folder_, ports, ports.xmpp != 0, error_) ||
        !writeDemoBrokerSettings(folder_, peers_->https.baseUrl(), peers_->httpsIdentity.certificatePem, error_)) {
        stop();
        return false;
    }
    return true;
}

void DemoWorld::stop() {
    if (!peers_) return;
    peers_->live.setAudienceCounter(nullptr);  // it asks the IM server, which goes first
    if (peers_->prosody) peers_->prosody->stop();
    peers_->spotHttp.stop();
    peers_->https.stop();
    peers_->market.stop();
    peers_->http.stop();
    peers_->driver.stop();
    peers_.reset();
}

bool DemoWorld::running() const { return peers_ != nullptr; }

bool DemoWorld::skipMiddayBreak() {
    if (!peers_ || options_.speed <= 0) return false;
    // Decimal YYYYMMDDhhmmssmmm.
    const std::uint64_t now = peers_->market.now();
    const int minute = static_cast<int>(now / 10'000'000 % 100) * 60 + static_cast<int>(now / 100'000 % 100);
    constexpr int kBreakBegin = 11 * 60 + 30;
    constexpr int kBreakEnd = 13 * 60;
    if (minute < kBreakBegin || minute >= kBreakEnd) return false;
    peers_->market.setTime(world::makeTime(static_cast<int>(now / 1'000'000'000), kBreakEnd));
    return true;
}

DemoPorts DemoWorld::ports() const {
    DemoPorts ports;
    if (!peers_) return ports;
    ports.market = peers_->market.port();
    ports.http = peers_->http.port();
    ports.driver = peers_->driver.port();
    ports.spot = peers_->spotHttp.port();
    ports.xmpp = peers_->prosody ? static_cast<std::uint16_t>(peers_->prosody->port()) : 0;
    ports.https = peers_->https.port();
    return ports;
}

std::string DemoWorld::httpBase() const { return peers_ ? peers_->http.baseUrl() : std::string(); }
std::string DemoWorld::lastError() const { return error_; }
marketsim::MarketSim* DemoWorld::marketSim() const { return peers_ ? &peers_->market : nullptr; }
spotx::SpotExchange* DemoWorld::spotExchange() const { return peers_ ? &peers_->spot : nullptr; }
HttpServer* DemoWorld::httpServer() const { return peers_ ? &peers_->http : nullptr; }
const ZbyShareRoutes* DemoWorld::zbyShare() const { return peers_ ? &peers_->zbyShare : nullptr; }
bool DemoWorld::xmppRunning() const { return peers_ && peers_->prosody && peers_->prosody->running(); }

std::string DemoWorld::describe() const {
    const DemoPorts p = ports();
    std::ostringstream out;
    out << "  installation folder  " << folder_.string() << "\n";
    out << "  market-data server   127.0.0.1:" << p.market << " (user \"" << kMarketUser << "\")\n";
    out << "  web services         " << httpBase()
        << " (sign-in, fund flow, finance, news, chart, IM web, live rooms, archive)\n";
    out << "  driver's server      127.0.0.1:" << p.driver << " (service list " << httpBase()
        << driversim::kServiceListPath << ")\n";
    out << "  spot exchange        127.0.0.1:" << p.spot << " (account " << kSpotUser << ", password " << kSpotPassword
        << ")\n";
    out << "  broker installer     https://127.0.0.1:" << p.https << kDemoBrokerInstallerPath << " (\""
        << kDemoBrokerName << "\" of the broker chooser, \"设置委托\")\n";
    if (p.xmpp != 0)
        out << "  IM server            127.0.0.1:" << p.xmpp << " (domain " << kXmppDomain << ")\n";
    else
        out << "  IM server            not started\n";
    for (const auto& user : kDemoUsers)
        out << "  demo user            " << user.name << " / " << user.password << " (" << user.displayName
            << (user.expert && p.xmpp != 0 ? ", an expert with his own live room" : "") << ")\n";
    if (p.xmpp != 0)
        out << "  demo circle          \"" << kDemoCircleName << "\" of " << kDemoExpert.name << " / "
            << kDemoExpert.password << " (" << kDemoExpert.displayName << "), both demo users members\n";
    out << "  guest                the launcher's guest button\n";
    return out.str();
}

}  // namespace testkit::demo
