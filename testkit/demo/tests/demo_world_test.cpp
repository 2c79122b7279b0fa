// The demo world as the demo script and the tour use it: a seeded folder,
// every peer answering on the port its settings name, nothing left running
// once it stops; and the program that runs it for the script.
#include "testkit/demo/demo_world.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "chart/drawtools/draw_line_serialize.h"
#include "datahelpers/qvtime.h"
#include "k_content.h"
#include "login/core/hand_over.h"
#include "login_list.h"
#include "panelmanager/qvnode.h"
#include "panelmanager/qvnodepanel.h"
#include "panelmanager/qvserialize.h"
#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "quantcore/data/cloud/cloud_index_mgr.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "terminal/mainpanels/brokers/broker_channels.h"
#include "terminal/mainpanels/brokers/brokerage_list.h"
#include "terminal/mainpanels/brokers/trade_setup_step.h"
#include "terminal/mainpanels/brokers/trade_wizard.h"
#include "testkit/demo/demo_auto_share.h"
#include "testkit/demo/demo_broker.h"
#include "testkit/demo/demo_cloud.h"
#include "testkit/demo/demo_install.h"
#include "testkit/demo/demo_settings.h"
#include "testkit/demo/tests/demo_http.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/prosody/raw_xmpp_stream.h"
#include "testkit/seed/seed.h"
#include "testkit/support/debugged_page.h"
#include "testkit/support/launcher_window.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::demo::DemoWorld;

// Without a stream: files of /proc fail their read (ESRCH) when their
// process ends meanwhile, which a stream throws.
std::string demoRead(const fs::path& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

bool demoAccepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Living (not zombie) children of this test process.
std::set<int> demoLivingChildren() {
    std::set<int> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = demoRead(entry.path() / "stat");
        const auto close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
            continue;
        if (parent == ::getpid() && state != 'Z') children.insert(std::stoi(name));
    }
    return children;
}

// A process that still runs (a zombie has ended).
bool demoProcessAlive(int pid) {
    const std::string stat = demoRead("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

unsigned demoMode(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

fs::path demoFolder() {
    static std::atomic<int> next{0};
    return testkit::testFolders().temp / ("demo-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
}

testkit::demo::DemoOptions smallOptions() {
    testkit::demo::DemoOptions options;
    options.smallWorld = true;
    options.programs = testkit::testBinFolder();
    return options;
}

class DemoWorldTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_ = demoFolder();
};

TEST_F(DemoWorldTest, EveryPeerAnswersOnThePortItsSettingsNameAndNoneOutlivesTheStop) {
    DemoWorld world(folder_, smallOptions());
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    // What a killed run's IM server left: its accounts go at the next start.
    const fs::path stale = folder_ / "talvor-prosody-Stale1";
    fs::create_directories(stale / "data");
    std::ofstream(stale / "data" / "demo.dat") << testkit::demo::kDemoUser.token;
    ASSERT_TRUE(world.start()) << world.lastError();
    EXPECT_FALSE(fs::exists(stale));
    const testkit::demo::DemoPorts ports = world.ports();
    const std::string base = world.httpBase();
    ASSERT_EQ(base, "http://127.0.0.1:" + std::to_string(ports.http));

    for (std::uint16_t port : {ports.market, ports.http, ports.driver, ports.spot, ports.xmpp, ports.https}) {
        ASSERT_NE(port, 0);
        EXPECT_TRUE(demoAccepts(port)) << port;
    }
    EXPECT_TRUE(world.xmppRunning());
    // The HTTP host serves the launcher, the driver's service list, the
    // history archive and the other route modules; the spot exchange its notice.
    const DemoReply version = demoGet(base + "/update/version.xml");
    EXPECT_EQ(version.status, 200);
    EXPECT_NE(version.body.find("<CurrentAppVersion>1</CurrentAppVersion>"), std::string::npos);
    const DemoReply services = demoGet(base + "/server_v4/serverlist_lumazerl.php");
    EXPECT_EQ(services.status, 200);
    EXPECT_NE(services.body.find(std::to_string(ports.driver)), std::string::npos) << services.body;
    EXPECT_EQ(demoGet(base + "/browser/page.html").status, 200);
    EXPECT_EQ(demoGet("http://127.0.0.1:" + std::to_string(ports.spot) + "/notice.jsp").status, 200);

    // Each program's settings name the port of its peer.
    const fs::path ini = folder_ / "sys" / "talvor.ini";
    for (const auto& [section, key] : std::vector<std::pair<std::string, std::string>>{
             {"Terminal", "news_host"}, {"Terminal", "account_host"}, {"FundFlow", "fundflow_url"},
             {"FinanceServices", "report_url"}, {"FinanceServices", "fundamentals_url"},
             {"ChartServices", "info_mine_url"}, {"TalvorLogin", "UserTypeService"}})
        EXPECT_EQ(testkit::demo::iniValue(ini, section, key), base) << section << " " << key;
    EXPECT_NE(demoRead(folder_ / "wirelink.ini").find("servers=127.0.0.1:" + std::to_string(ports.market) + "\n"),
              std::string::npos);
    EXPECT_NE(demoRead(folder_ / "talvor.xml").find("<Passport>" + base + "/passport?</Passport>"), std::string::npos);
    EXPECT_EQ(demoRead(folder_ / "talvor.xml").find("127.0.0.1:18080"), std::string::npos);
    EXPECT_EQ(testkit::demo::iniValue(folder_ / "trade" / "spot.ini", "network", "0"),
              "127.0.0.1:" + std::to_string(ports.spot));
    EXPECT_NE(demoRead(folder_ / "Zerldriver" / "settings.xml").find(base + "/server_v4/"), std::string::npos);
    const std::string im = demoRead(folder_ / "imconfig.xml");
    EXPECT_NE(im.find("id=\"Port\" option=\"" + std::to_string(ports.xmpp) + "\""), std::string::npos) << im;
    for (const std::string option : {"MicroBlogServer", "LiveRoomServer", "ExpertServer"})
        EXPECT_NE(im.find("id=\"" + option + "\" option=\"" + base + "\""), std::string::npos) << option << im;
    // The live rooms' services and the expert's pages the client frames.
    EXPECT_EQ(demoGet(base + "/inc/Interface.aspx?use=0&room=demo").status, 200);
    EXPECT_EQ(demoGet(base + "/TeleCast.aspx").status, 200);

    // Passwords and tokens stay with the folder's owner: every file that
    // holds one, the IM server's accounts among them, inside the folder.
    EXPECT_EQ(demoMode(folder_), 0700u);
    for (const char* secret : {"wirelink.ini", "imconfig.xml", "login/login.xml"})
        EXPECT_EQ(demoMode(folder_ / secret), 0600u) << secret;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        if (!entry.is_regular_file() || entry.file_size() > (1u << 20)) continue;
        const std::string text = demoRead(entry.path());
        bool secret = text.find(testkit::demo::kDemoUser.password) != std::string::npos;
        for (const auto& user : testkit::demo::kDemoUsers)
            secret = secret || text.find(user.token) != std::string::npos;
        if (!secret) continue;
        EXPECT_EQ(demoMode(entry.path()), 0600u) << entry.path();
    }
    // The IM server's accounts (keys derived from the passwords once a user
    // has signed in, the clear password before) stay in the folder too.
    bool imAccounts = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        const fs::path relative = fs::relative(entry.path(), folder_);
        imAccounts = imAccounts || (entry.is_regular_file() && relative.begin()->string().rfind("talvor-prosody-", 0) == 0 &&
                                    entry.path().parent_path().filename() == "accounts");
    }
    EXPECT_TRUE(imAccounts) << "the IM server keeps its accounts in the demo folder";

    world.stop();
    EXPECT_FALSE(world.running());
    EXPECT_FALSE(world.xmppRunning());
    EXPECT_TRUE(testkit::waitFor([] { return demoLivingChildren().empty(); }, 30s)) << "a peer's process was left";
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_NE(entry.path().filename().string().rfind("talvor-prosody-", 0), 0u) << "the IM server's folder was left";
}

// Every web address the installation names (the command bar's buttons, the
// single-stock panel's title links, the shipped pages' web panes) and every
// page the terminal builds from its hosts (news, help, feedback, microblog)
// is a page of the demo's HTTP host, with a title and text on it.
TEST_F(DemoWorldTest, EveryWebAddressOfTheInstallationIsAPageOfTheHost) {
    DemoWorld world(folder_, smallOptions());
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    const std::string base = world.httpBase();

    std::vector<fs::path> files = {folder_ / "sys" / "cmdinfo.xml", folder_ / "sys" / "title_url.xml"};
    for (const char* width : {"1024", "1280"})
        for (const auto& entry : fs::directory_iterator(folder_ / "QvPage" / width))
            if (entry.path().extension() == ".pag") files.push_back(entry.path());
    std::vector<std::string> addresses;
    for (const fs::path& file : files) {
        const std::string text = demoRead(file);
        ASSERT_FALSE(text.empty()) << file;
        for (std::size_t at = text.find("http"); at != std::string::npos; at = text.find("http", at + 1)) {
            if (text.compare(at, 7, "http://") != 0 && text.compare(at, 8, "https://") != 0) continue;
            std::string address = text.substr(at, text.find_first_of("<\"' ", at) - at);
            // A title link's pop-up names its size after '@' and the goods
            // code as a placeholder.
            address = address.substr(0, address.find('@'));
            if (const auto code = address.find('#'); code != std::string::npos)
                address = address.substr(0, code) + "600105";
            EXPECT_EQ(address.rfind(base + "/", 0), 0u) << file << ": " << address;
            addresses.push_back(address);
        }
    }
    EXPECT_GE(addresses.size(), 12u) << "the installation names fewer web pages than it ships";
    const fs::path ini = folder_ / "sys" / "talvor.ini";
    const std::string news = testkit::demo::iniValue(ini, "Terminal", "news_host");
    const std::string web = testkit::demo::iniValue(ini, "Terminal", "web_host");
    const std::string blog = testkit::demo::iniValue(ini, "Terminal", "blog_host");
    for (const std::string& address : {news + "/web/cjyw.html", web + "/help/", web + "/topic.aspx?value=x",
                                       blog + "/home.html", blog + "/1024"}) {
        EXPECT_EQ(address.rfind(base + "/", 0), 0u) << address;
        addresses.push_back(address);
    }
    for (const std::string& address : addresses) {
        const DemoReply page = demoGet(address);
        EXPECT_EQ(page.status, 200) << address;
        const auto title = page.body.find("<title>");
        EXPECT_TRUE(title != std::string::npos && page.body.compare(title + 7, 8, "</title>") != 0)
            << address << " has no title: " << page.body;
        EXPECT_GT(page.body.size(), 300u) << address << " is an empty page";
    }
}

// What each demo user finds on the IM server: the other one as a two-way
// contact, his expert flag (the first user's own live room), and the demo
// circle, owned by the expert, with both as members and its members-only
// room open to them.
TEST_F(DemoWorldTest, TheDemoUsersAreContactsAndMembersOfTheDemoCircle) {
    using namespace testkit::demo;
    DemoWorld world(folder_, smallOptions());
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    const std::string circle = kDemoCircleName;
    const std::string owner = std::string(kDemoExpert.name) + "@" + kXmppDomain;
    const std::string room = "circle|" + std::string(kDemoExpert.name) + "|" + kXmppDomain + "|" + circle +
                             "@conference." + kXmppDomain;
    for (const auto& user : kDemoUsers) {
        SCOPED_TRACE(user.name);
        const DemoUser& other = &user == &kDemoUsers[0] ? kDemoUsers[1] : kDemoUsers[0];
        testkit::RawXmppStream stream(world.ports().xmpp);
        ASSERT_TRUE(stream.signInAndBind(kXmppDomain, user.name, user.token, "check"));

        stream.send("<iq type='get' id='roster1'><query xmlns='jabber:iq:roster'/></iq>");
        const std::string roster = stream.readUntil({"</query>", "type='error'"});
        EXPECT_NE(roster.find(std::string(other.name) + "@" + kXmppDomain), std::string::npos) << roster;
        EXPECT_NE(roster.find("subscription='both'"), std::string::npos) << roster;

        stream.send("<iq type='get' id='mine1' to='localhost'><mine xmlns='urn:xmpp:talvor:circle'/></iq>");
        const std::string mine = stream.readUntil({"</mine>", "type='error'"});
        EXPECT_NE(mine.find("name='" + circle + "'"), std::string::npos) << mine;
        EXPECT_NE(mine.find("role='member'"), std::string::npos) << mine;
        EXPECT_NE(mine.find("owner='" + owner + "'"), std::string::npos) << mine;

        stream.send("<iq type='get' id='members1' to='localhost'><members xmlns='urn:xmpp:talvor:circle' owner='" +
                    owner + "' name='" + circle + "'/></iq>");
        const std::string members = stream.readUntil({"</members>", "type='error'"});
        for (const std::string& name : {std::string(kDemoExpert.name), std::string(kDemoUsers[0].name),
                                       std::string(kDemoUsers[1].name)})
            EXPECT_NE(members.find("jid='" + name + "@" + kXmppDomain + "'"), std::string::npos) << name << members;

        // The expert flag the client asks for after sign-on; an expert finds
        // his own live room made by the server (entering it creates nothing).
        stream.send("<iq type='get' id='mh1' to='localhost'><query xmlns='urn:xmpp:talvor:masterhand'/></iq>");
        const std::string flag = stream.readUntil({"masterhand='1'", "masterhand='0'", "type='error'"});
        EXPECT_NE(flag.find(std::string("masterhand='") + (user.expert ? "1" : "0") + "'"), std::string::npos) << flag;
        if (user.expert) {
            stream.send("<presence to='" + std::string(user.name) + "@conference." + kXmppDomain + "/" + user.name +
                        "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
            const std::string own = stream.readUntil({"status code='110'", "type='error'"});
            EXPECT_NE(own.find("status code='110'"), std::string::npos) << own;
            EXPECT_EQ(own.find("status code='201'"), std::string::npos) << "the expert's room was not there: " << own;
        }

        // Members-only: a member enters (status 110), nobody else would.
        stream.send("<presence to='" + room + "/" + user.name + "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
        const std::string entered = stream.readUntil({"status code='110'", "type='error'"});
        EXPECT_NE(entered.find("status code='110'"), std::string::npos) << entered;
    }
    world.stop();
}

TEST_F(DemoWorldTest, ASeededFolderIsKeptAndFreshSeedsItAnew) {
    DemoWorld world(folder_, smallOptions());
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    // The demo user's groups: the seed's "自选股" and a group of its own.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder_ / "Data" / "talvor_client.dat").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "select b.fld_Block_Name, count(c.fld_ID) from block_info b join block_code_info c "
                                     "on c.fld_Blockid = b.fld_Blockid and c.fld_User = b.fld_User where b.fld_User = ? "
                                     "group by b.fld_Blockid order by b.fld_Blockid",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, testkit::demo::kDemoUser.name, -1, SQLITE_STATIC);
        std::vector<std::pair<std::string, int>> groups;
        while (sqlite3_step(statement) == SQLITE_ROW)
            groups.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                sqlite3_column_int(statement, 1));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        EXPECT_EQ(groups, (std::vector<std::pair<std::string, int>>{{"自选股", 6}, {testkit::demo::kDemoGroupName, 6}}));
    }
    EXPECT_NE(demoRead(folder_ / "login" / "login.xml").find("<currentuser>demo</currentuser>"), std::string::npos);
    {
        // The launcher reads every remembered account without an error line.
        CLoginList accounts;
        testing::internal::CaptureStdout();
        const bool opened = accounts.Open(folder_ / "login" / "login.xml");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(opened);
        std::vector<stLoginUser> users;
        EXPECT_TRUE(accounts.GetUsers(users));
        ASSERT_EQ(users.size(), std::size(testkit::demo::kDemoUsers));
        EXPECT_EQ(users[0].username, testkit::demo::kDemoUser.name);
        EXPECT_EQ(accounts.GetCurrentUser(), testkit::demo::kDemoUser.name);
        EXPECT_FALSE(accounts.GetAutoLogin());
    }
    // The desktop entry starts the launcher of this folder, in this folder.
    const std::string entry = demoRead(folder_ / "TalvorLogin.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + (folder_ / "TalvorLogin").string() + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nPath=" + folder_.string() + "\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(folder_ / "talvor.svg"));

    // What the user changed survives a second seed; a fresh one starts over.
    const fs::path mine = folder_ / "Data" / "mine.txt";
    std::ofstream(mine) << "kept";
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    EXPECT_TRUE(fs::exists(mine));
    ASSERT_TRUE(world.seed(true)) << world.lastError();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(folder_ / "Data" / "talvor_static.dat"));
    // The programs are the build's (same file), so a rebuild reaches the demo.
    EXPECT_TRUE(fs::equivalent(folder_ / "libQvutility.so", testkit::testBinFolder() / "libQvutility.so"));
}

TEST_F(DemoWorldTest, TheDemoUsersDrawnLineAndFormulaAreReadByTheProgramsStores) {
    DemoWorld world(folder_, smallOptions());
    ASSERT_TRUE(world.seed(true)) << world.lastError();
    const testkit::world::World& w = world.world();

    // The trend line, as the K-line's drawing tools read it for the demo
    // user's first custom-group goods.
    const std::uint32_t goods = testkit::demo::firstGroupGoods(w);
    const auto* commodity = w.commodity(goods);
    ASSERT_NE(commodity, nullptr);
    CDrawLineSerialize lines(folder_ / "draw_line");
    lines.load();
    std::vector<CLineData> stored;
    lines.get_serialize_data(goods, PERIOD_DAY, testkit::demo::kDemoLineBlock, stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].type, testkit::demo::kDemoLineType);
    ASSERT_EQ(stored[0].points.size(), 2u);
    // The last day that closed before the live one, and 60 days before it.
    const auto& days = w.tradingDays();
    const testkit::demo::DemoLineDays on = testkit::demo::demoLineDays(w);
    EXPECT_EQ(on.to, days[days.size() - 2]);
    EXPECT_EQ(on.from, days[days.size() - 2 - testkit::demo::kDemoLineSpan]);
    const auto from = w.dailyBar(goods, on.from);
    const auto to = w.dailyBar(goods, on.to);
    ASSERT_TRUE(from && to);
    EXPECT_DOUBLE_EQ(stored[0].points[0].x, static_cast<double>(testkit::demo::kDemoLineSpan));
    EXPECT_DOUBLE_EQ(stored[0].points[0].y, static_cast<double>(from->low) / commodity->scale);
    EXPECT_DOUBLE_EQ(stored[0].points[1].x, 0.0);
    EXPECT_DOUBLE_EQ(stored[0].points[1].y, static_cast<double>(to->high) / commodity->scale);
    // In calendar seconds, as the chart reads its bars' times and writes the
    // lines drawn on them.
    EXPECT_DOUBLE_EQ(stored[0].anchor_ref.time, static_cast<double>(qvtime_to_time_t(to->time)))
        << "anchored on the last day's bar";

    // The user formula, compiled, as the terminal's formula store loads it.
    CFormulaTree formulas;
    ASSERT_EQ(formulas.Load(plat::text::fromUtf8((folder_ / "Data" / "UserFml.fal").string())), 1);
    const CFormula* mine = formulas.GetFoumulaByName(plat::text::fromUtf8(testkit::demo::kDemoFormulaName));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->m_bSystem, 0);
    EXPECT_EQ(mine->type(), FORMULA_INDICATOR);
    EXPECT_EQ(mine->m_wParamCount, 2);
    EXPECT_GT(mine->m_nCodeSize, 0) << "stored compiled";
}

// The saved page, read as the terminal opens a page file: in each page
// folder, the K-line with the user's formula over MACD and VOL, the quote
// panel and the tick list beside it, the K-line the selected pane, laid out
// for that folder's screen.
TEST_F(DemoWorldTest, TheDemoUsersSavedPageOpensInTheTerminalsPageReader) {
    DemoWorld world(folder_, smallOptions());
    ASSERT_TRUE(world.seed(true)) << world.lastError();
    struct Row {
        const char* folder;
        int width;
    };
    for (const Row& row : {Row{"1280", 1920}, Row{"1024", 1024}}) {
        SCOPED_TRACE(row.folder);
        const fs::path file = folder_ / "QvPage" / row.folder / testkit::demo::kDemoPageName;
        ASSERT_TRUE(fs::is_regular_file(file));
        QvNodePanel page(nullptr, false);
        QvSerialize archive(file.string(), 0);
        ASSERT_TRUE(archive.IsOK());
        ASSERT_TRUE(page.Serialize(archive));
        const std::vector<QvNode*> leaves = page.GetLeafNodes();
        ASSERT_EQ(leaves.size(), 3u);
        const char* classes[] = {"CK_Content", "CSingleStock_Content", "CPriByTime"};
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            ASSERT_NE(leaves[i]->GetContent(), nullptr) << i;
            EXPECT_STREQ(leaves[i]->GetContent()->GetRuntimeClassName(), classes[i]) << i;
        }
        EXPECT_EQ(page.GetActiveContent(), leaves[0]->GetContent()) << "the K-line is the selected pane";
        const auto* kline = dynamic_cast<CK_Content*>(leaves[0]->GetContent());
        ASSERT_NE(kline, nullptr);
        const CK_SerializeData* props = kline->GetSerializaPtr();
        EXPECT_EQ(plat::text::toUtf8(props->Index_M), testkit::demo::kDemoFormulaName);
        EXPECT_EQ(props->Index_S, (std::vector<std::wstring>{L"MACD", L"VOL"}));
        EXPECT_EQ(props->Time_Unit, PERIOD_DAY);
        // Laid out for the folder's screen, the chart over four fifths of it.
        const std::string text = archive.Text();
        auto firstNumber = [&text](const std::string& element) {
            const auto at = text.find("<" + element + ">");
            return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + element.size() + 2);
        };
        const int right = firstNumber("RectRight");
        EXPECT_GT(right, row.width - 10) << text;
        EXPECT_LE(right, row.width) << text;
        EXPECT_NEAR(firstNumber("CutLine01x"), row.width * 0.8, row.width * 0.01) << text;
        // The quote panel at its form's height above the tick list.
        const auto column = text.find("<ClassName>CSingleStock_Content</ClassName>");
        const auto cut = text.rfind("<CutLine01y>", column);
        ASSERT_NE(cut, std::string::npos) << text;
        EXPECT_EQ(std::atoi(text.c_str() + cut + 12), testkit::demo::kDemoPagePanelHeight) << text;
    }
    // The formula the page names is the user's, in the formula file the
    // terminal loads.
    CFormulaTree formulas;
    ASSERT_EQ(formulas.Load(plat::text::fromUtf8((folder_ / "Data" / "UserFml.fal").string())), 1);
    EXPECT_NE(formulas.GetFoumulaByName(plat::text::fromUtf8(testkit::demo::kDemoFormulaName)), nullptr);
}

// The demo's market keeps moving through the midday break: a clock inside
// it goes on at 13:00, one outside it is left alone.
TEST_F(DemoWorldTest, TheMiddayBreakIsSkippedSoPricesKeepMoving) {
    testkit::demo::DemoOptions options = smallOptions();
    options.withXmpp = false;
    DemoWorld world(folder_, options);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    const int day = world.world().tradingDays().back();
    struct Row {
        int minute;
        bool skipped;
    };
    for (const Row& row : {Row{9 * 60 + 40, false}, Row{11 * 60 + 29, false}, Row{11 * 60 + 30, true},
                           Row{12 * 60 + 59, true}, Row{13 * 60, false}, Row{14 * 60 + 50, false}}) {
        SCOPED_TRACE(row.minute);
        world.marketSim()->setTime(testkit::world::makeTime(day, row.minute));
        EXPECT_EQ(world.skipMiddayBreak(), row.skipped);
        const std::uint64_t now = world.marketSim()->now();
        EXPECT_EQ(now / 1'000'000'000, static_cast<std::uint64_t>(day));
        const int minute = static_cast<int>(now / 10'000'000 % 100) * 60 + static_cast<int>(now / 100'000 % 100);
        // The clock runs on meanwhile: a minute or so at most.
        EXPECT_GE(minute, row.skipped ? 13 * 60 : row.minute);
        EXPECT_LE(minute, (row.skipped ? 13 * 60 : row.minute) + 1);
    }
    world.stop();
}

// A day roll restarts the market server before the new day's open: a client
// connected before it is dropped (it signs in again and asks for the status
// at once), and every market stays before its open, however fast the clock
// runs, until the day is opened; then the status follows the clock again.
TEST_F(DemoWorldTest, ADayRollRestartsTheMarketServerAndHoldsItBeforeTheOpenUntilTheDayOpens) {
    testkit::demo::DemoOptions options = smallOptions();
    options.withXmpp = false;
    DemoWorld world(folder_, options);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    testkit::marketsim::MarketSim& market = *world.marketSim();
    EXPECT_FALSE(world.openDay()) << "no day was rolled yet";

    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(world.ports().market);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(testkit::waitFor([&] { return market.connections() == 1; }));
    // A limit for a server that keeps the connection: the read fails then.
    const timeval limit{60, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    const std::optional<testkit::world::Commodity> listing = world.rollDay();
    ASSERT_TRUE(listing.has_value()) << world.lastError();
    char byte = 0;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0) << "the connection from before the roll stays open";
    ::close(client);
    const auto dateOf = [](std::uint64_t time) { return static_cast<int>(time / 1'000'000'000); };
    const auto minuteOf = [](std::uint64_t time) {
        return static_cast<int>(time / 10'000'000 % 100) * 60 + static_cast<int>(time / 100'000 % 100);
    };
    EXPECT_EQ(dateOf(market.now()), listing->listDate);
    EXPECT_LT(minuteOf(market.now()), 9 * 60 + 30);
    for (const testkit::world::Exchange& exchange : world.world().exchanges())
        EXPECT_EQ(market.marketStatus(exchange.number), 0) << exchange.code;

    ASSERT_TRUE(world.openDay());
    EXPECT_EQ(dateOf(market.now()), listing->listDate);
    EXPECT_GE(minuteOf(market.now()), 9 * 60 + 30);
    EXPECT_EQ(market.marketStatus(listing->market), 2) << "the new day's market did not open";
    // The browser pane's page shows the index as the market plays it: the
    // rolled world's on the new day, not the one the world started with.
    // The clock runs: the page holds the figure of a moment between the two.
    const testkit::world::Commodity* composite = world.world().commodityByCode(1, "000001");
    ASSERT_NE(composite, nullptr);
    const auto indexNow = [&] {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.2f",
                      static_cast<double>(world.world().quoteAt(composite->id, market.now()).last) / composite->scale);
        return std::string(figure);
    };
    const std::string before = indexNow();
    const DemoReply page = demoGet(world.httpBase() + "/browser/page.html");
    const std::string after = indexNow();
    EXPECT_TRUE(page.body.find(before) != std::string::npos || page.body.find(after) != std::string::npos)
        << before << " / " << after << " not in " << page.body;
    world.stop();
}

// The numbers of one JSON document's key, in order ("Key":123).
std::vector<long long> demoNumbers(const std::string& json, const std::string& key) {
    std::vector<long long> out;
    const std::string quoted = "\"" + key + "\":";
    for (auto at = json.find(quoted); at != std::string::npos; at = json.find(quoted, at + 1))
        out.push_back(std::stoll(json.substr(at + quoted.size())));
    return out;
}

std::vector<std::string> demoTexts(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> out;
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const auto end = text.find(close, at + open.size());
        if (end == std::string::npos) break;
        out.push_back(text.substr(at + open.size(), end - at - open.size()));
    }
    return out;
}

// The cloud indicators the demo publishes, read by the formula engine's own
// clients: MACD and KDJ through the cloud catalogue after the seeded date
// ("MACD(云)" and "KDJ(云)", the "今日行情" page's indicator group), and
// MACD and the signal "MACD金叉" in each demo user's own indicator list,
// formula files the terminal's formula tree loads; the signal is drawn on
// the price graph (placement 1).
TEST_F(DemoWorldTest, TheCloudIndicatorsOfThePagesLinksArePublished) {
    testkit::demo::DemoOptions options = smallOptions();
    options.withXmpp = false;
    DemoWorld world(folder_, options);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();

    auto settings = quantcore::data::formulaSettings();
    const auto before = settings;
    settings.cloud_server_address = world.httpBase();
    settings.cloud_index_site = testkit::seed::kCloudIndexSite;
    settings.cloud_data_site = testkit::seed::kCloudDataSite;
    quantcore::data::setFormulaSettings(settings);
    {
        CloudIndexMgr catalogue;
        // Where the terminal keeps them, beside the seeded catalogue settings.
        catalogue.set_save_path((folder_ / "Data" / "cloud_index").string() + "/");
        catalogue.init();
        catalogue.update();
        ASSERT_TRUE(testkit::waitFor([&] { return catalogue.queued() == 0; }, std::chrono::seconds(30)));
        for (const wchar_t* name : {L"MACD(云)", L"KDJ(云)"})
            EXPECT_TRUE(testkit::waitFor([&] { return catalogue.get_formula(plat::text::toGbk(name)) != nullptr; }))
                << plat::text::toUtf8(name);
    }
    quantcore::data::setFormulaSettings(before);

    for (const auto& user : testkit::demo::kDemoUsers) {
        const DemoReply list = demoGet(world.httpBase() + "/kmrinner/KMRIF/GetMyIndexFileEx?fld_username=" + user.name);
        ASSERT_EQ(list.status, 200) << user.name;
        const std::vector<std::string> files = demoTexts(list.body, "<indexfilepath>", "</indexfilepath>");
        ASSERT_EQ(files.size(), 2u) << list.body;
        const struct {
            const wchar_t* formula;
            int placement;
        } published[] = {{L"MACD", 0}, {L"MACD金叉", 1}};
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& want = published[i];
            // The service's lists are in the system code page (GBK).
            EXPECT_NE(list.body.find("<indexname>" + plat::text::toGbk(want.formula) + "</indexname>"), std::string::npos)
                << list.body;
            const DemoReply file = demoGet(files[i]);
            ASSERT_EQ(file.status, 200) << files[i];
            const fs::path stored = folder_ / "QvTemp" / ("cloud-" + std::to_string(i) + ".fal");
            fs::create_directories(stored.parent_path());
            std::ofstream(stored, std::ios::binary) << file.body;
            CFormulaTree formulas;
            ASSERT_EQ(formulas.Load(plat::text::fromUtf8(stored.string())), 1);
            const auto* indicator = dynamic_cast<const CIndicator*>(formulas.GetFoumulaByName(want.formula));
            ASSERT_NE(indicator, nullptr) << plat::text::toUtf8(want.formula);
            EXPECT_EQ(indicator->m_nMainOverlay, want.placement) << plat::text::toUtf8(want.formula);
        }
    }
    world.stop();
}

// The automatic-share lists the terminal downloads after 17:00: one line
// each, naming the demo user's cloud signal "MACD金叉" by its id, the demo
// user's first custom goods and a signal range of its trading days. The
// installation has the switch on and asks for the tips list.
TEST_F(DemoWorldTest, TheAutomaticShareListsNameTheUsersCloudIndicatorAndAGoods) {
    testkit::demo::DemoOptions options = smallOptions();
    options.withXmpp = false;
    DemoWorld world(folder_, options);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    const fs::path ini = folder_ / "sys" / "talvor.ini";
    EXPECT_EQ(testkit::demo::iniValue(ini, "Graph", "is_auto_share"), "1");
    EXPECT_EQ(testkit::demo::iniValue(ini, "Graph", "autoshare_type"), "1");
    for (const char* path : {testkit::demo::kAutoShareTipPath, testkit::demo::kAutoShareTradePath}) {
        const DemoReply list = demoGet(world.httpBase() + path);
        ASSERT_EQ(list.status, 200) << path;
        unsigned state = 0, goods = 0;
        int formula = 0;
        double rise = 0;
        long long start = 0, end = 0;
        ASSERT_EQ(std::sscanf(list.body.c_str(), "%u,%d,%u,%lf,%lld,%lld", &state, &formula, &goods, &rise, &start, &end), 6)
            << list.body;
        EXPECT_EQ(formula, testkit::demo::kDemoCloudSignalId);
        EXPECT_EQ(goods, testkit::demo::firstGroupGoods(world.world()));
        EXPECT_LT(start, end);
    }
    world.stop();
}

// The web services answer for every security of the market at the market
// server's clock: a day's fund flows split the money traded so far, the
// minutes end at the clock, a code shared by a share and an index means the
// share, and the holders hold no more than was issued. After a day roll the
// new day has traded nothing before its open.
TEST_F(DemoWorldTest, TheWebServicesAnswerEverySecurityAtTheMarketsClock) {
    testkit::demo::DemoOptions options = smallOptions();
    options.withXmpp = false;
    options.speed = 0;
    DemoWorld world(folder_, options);
    const int day = world.world().tradingDays().back();
    const std::uint64_t clock = testkit::world::makeTime(day, 11 * 60 + 20);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    world.marketSim()->setTime(clock);
    const std::string base = world.httpBase();
    const std::vector<std::string> flows = {"SupperIn", "BigIn", "SmallIn", "TinyIn", "SupperOut",
                                            "BigOut",   "SmallOut", "TinyOut", "Other"};
    const auto traded = [&](const std::string& code) {
        long long sum = 0;
        const std::string deals = demoGet(base + "/kmr/stocksdeals.ashx?code=" + code).body;
        for (const std::string& flow : flows) {
            const std::vector<long long> values = demoNumbers(deals, flow);
            EXPECT_EQ(values.size(), 1u) << code << " " << flow << ": " << deals;
            for (long long v : values) sum += v;
        }
        return sum;
    };
    int securities = 0;
    for (const testkit::world::Commodity& c : world.world().commodities()) {
        if (c.totalShares == 0) continue;  // indices and futures have no flows or holders
        SCOPED_TRACE(c.code);
        ++securities;
        const testkit::world::Quote now = world.world().quoteAt(c.id, clock);
        ASSERT_GT(now.amount, 0);
        EXPECT_EQ(traded(c.code), std::llround(now.amount));

        const std::string minutes = demoGet(base + "/kmr/stockmins.ashx?code=" + c.code).body;
        const std::vector<std::string> times = demoTexts(minutes, "\"Time\":\"", "\"");
        ASSERT_EQ(times.size(), 110u) << "09:30 to 11:19, the minutes begun and ended by 11:20";
        EXPECT_EQ(times.front(), "09:30");
        EXPECT_EQ(times.back(), "11:19");

        const std::string holders = demoGet(base + "/client/stockhoder/" + c.code + ".xml").body;
        const std::vector<std::string> counts = demoTexts(holders, "<holders>", "</holders>");
        const std::vector<std::string> each = demoTexts(holders, "<person_num>", "</person_num>");
        ASSERT_FALSE(counts.empty());
        ASSERT_EQ(counts.size(), each.size());
        for (std::size_t s = 0; s < counts.size(); ++s) {
            const double held = std::stod(counts[s]) * std::stod(each[s]);
            EXPECT_LE(held, static_cast<double>(c.totalShares));
            EXPECT_GT(held, 0.99 * static_cast<double>(c.totalShares));
        }
        for (const std::string& number : demoTexts(holders, "<number>", "</number>"))
            EXPECT_LT(std::stod(number), static_cast<double>(c.totalShares));
    }
    EXPECT_GT(securities, 100);
    // 000001 is the Shanghai index's code and a Shenzhen share's.
    const testkit::world::Commodity* share = world.world().commodityByCode(2, "000001");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(traded("000001"), std::llround(world.world().quoteAt(share->id, clock).amount));

    const std::optional<testkit::world::Commodity> listing = world.rollDay();
    ASSERT_TRUE(listing.has_value());
    for (const std::string& code : {listing->code, std::string("600000")}) {
        SCOPED_TRACE(code);
        const std::string deals = demoGet(base + "/kmr/stocksdeals.ashx?code=" + code).body;
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", listing->listDate / 10000, listing->listDate / 100 % 100,
                      listing->listDate % 100);
        EXPECT_NE(deals.find(date), std::string::npos) << deals;
        EXPECT_EQ(traded(code), 0);
        EXPECT_EQ(demoGet(base + "/kmr/stockmins.ashx?code=" + code).body, "[]");
    }
    world.stop();
}

// The desktop entry's Exec names the launcher whatever the folder's name
// holds: quoted, its reserved characters escaped for the Exec line and then
// for the entry's string value, a literal % doubled.
// The demo broker's installer as a user of the demo installation meets it
// in "设置委托": he clicks the broker on the chooser page and Next, finds
// the download offered, and Next downloads it from the demo's https host
// (trusted through the installation's own certificate setting), asks him,
// runs it and finds the program it installed; Finish keeps the channel.
TEST_F(DemoWorldTest, TheDemoBrokerIsDownloadedAndInstalledByClicksInTheChannelWizard) {
    testkit::uiApp(true);
    auto options = smallOptions();
    options.withXmpp = false;
    DemoWorld world(folder_, options);
    ASSERT_TRUE(world.seed(true)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    EXPECT_EQ(testkit::demo::iniValue(folder_ / "sys" / "talvor.ini", "Terminal", "DownloadCaFile"),
              (folder_ / "sys" / testkit::demo::kDemoDownloadCaFile).string());
    // The user's data folder of this test alone: the installer writes there.
    const fs::path data = folder_.string() + "-data";
    testkit::ScopedEnv dataHome("XDG_DATA_HOME", data.string());
    const int debugPort = testkit::freeLoopbackPort();
    ASSERT_TRUE(plat::sys::writePrivateProfileString(L"Qv3W", L"DebugPort", std::to_wstring(debugPort),
                                                     folder_ / "sys" / "talvor.ini"));
    // The wizard and the browser program run as in the demo: over the
    // installation folder.
    testkit::ScopedEnv home("TALVOR_HOME", folder_.string());
    struct Root {
        std::string saved = CQvPathMgr::Instance().GetRootPath();
        explicit Root(const fs::path& folder) { CQvPathMgr::Instance().SetRootPath(folder.string()); }
        ~Root() { CQvPathMgr::Instance().SetRootPath(saved); }
    } root(folder_);
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&boxes](const plat::MessageBoxInfo& info) {
        boxes.push_back(info.text);
        return plat::IDYES;
    });
    struct Answerer {
        ~Answerer() { plat::setMessageBoxAnswerer(nullptr); }
    } answerer;

    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    const auto click = [&wizard](ui::CTalvorControlBase* button) {
        const plat::LParam at = plat::pointToLParam(button->rect.center());
        wizard.dispatch(plat::WM_MOUSEMOVE, 0, at);
        wizard.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        wizard.dispatch(plat::WM_LBUTTONUP, 0, at);
    };
    ASSERT_TRUE(testkit::pumpUntil(
        [&] { return wizard.SelectStep().BrowserWindow() != 0 && wizard.SelectStep().PageLoads() > 0; }, 90s))
        << "the browser program did not show the chooser page";
    testkit::DebuggedPage page([](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testkit::pumpUntil(done, limit);
    });
    ASSERT_TRUE(page.open(debugPort, "adio.html"));
    const std::string broker = testkit::demo::kDemoBrokerName;
    ASSERT_EQ(page.evaluate("(function () { var all = document.querySelectorAll('.broker');"
                            " for (var i = 0; i < all.length; ++i) if (all[i].textContent.indexOf('" +
                            broker + "') === 0) { all[i].id = 'demo-broker'; return 'found'; } return ''; })()"),
              "found");
    ASSERT_TRUE(page.click("#demo-broker"));
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            return page.evaluate("String(document.getElementById('chosen').textContent === '" + broker + "')") ==
                   "true";
        },
        30s));

    click(wizard.NextButton());
    ASSERT_TRUE(testkit::pumpUntil([&] { return wizard.ActivePage() == 1; }, 60s)) << "the page gave no answer";
    EXPECT_EQ(plat::text::toUtf8(wizard.GetBrokerName()), broker);
    brokers::CTradeSetupStep& setup = wizard.SetupStep();
    EXPECT_TRUE(setup.DownloadChoice()->IsEnabled());
    EXPECT_TRUE(setup.DownloadChoice()->GetCheck());

    click(wizard.NextButton());
    ASSERT_EQ(wizard.ActivePage(), 2) << (boxes.empty() ? std::string() : plat::text::toUtf8(boxes.back()));
    ASSERT_EQ(boxes.size(), 1u) << "only the question before running the installer";
    EXPECT_NE(boxes[0].find(plat::text::fromUtf8(broker)), std::wstring::npos);
    EXPECT_NE(boxes[0].find(L"https://127.0.0.1:"), std::wstring::npos);
    const fs::path program = data / testkit::demo::kDemoBrokerFolder / "bin" / testkit::demo::kDemoBrokerProgram;
    EXPECT_EQ(wizard.GetProgramPath(), program);
    EXPECT_TRUE(fs::is_regular_file(data / "applications" / testkit::demo::kDemoBrokerEntry));

    click(wizard.NextButton());
    EXPECT_EQ(wizard.Result(), brokers::kWizardFinished);
    CBrokerageList channels;
    channels.Load(brokers::BrokerageFilePath());
    EXPECT_EQ(channels.GetExePath(plat::text::utf8ToGbk(broker)), plat::text::utf8ToGbk(program.string()));
    wizard.SelectStep().CloseBrowser();
    std::error_code ec;
    fs::remove_all(data, ec);
}

TEST(DemoDesktopEntry, ExecQuotesAndEscapesThePath) {
    struct Row {
        const char* path;
        const char* exec;
    };
    const Row rows[] = {
        {"/home/a/demo-home/TalvorLogin", R"("/home/a/demo-home/TalvorLogin")"},
        {"/home/a b/TalvorLogin", R"("/home/a b/TalvorLogin")"},
        {"/x/$HOME`id`/TalvorLogin", R"("/x/\\$HOME\\`id\\`/TalvorLogin")"},
        {"/x/say \"hi\"/TalvorLogin", R"("/x/say \\"hi\\"/TalvorLogin")"},
        {"/x/back\\slash/TalvorLogin", R"("/x/back\\\\slash/TalvorLogin")"},
        {"/x/100%/TalvorLogin", R"("/x/100%%/TalvorLogin")"},
    };
    for (const Row& row : rows) EXPECT_EQ(testkit::demo::desktopExecArgument(row.path), row.exec) << row.path;
}

// The installation takes the system's programs and libraries from the build
// folder and leaves its tests, benches, fuzz replays, probes and stand-in
// servers, and any program the system does not name as its own.
TEST(DemoInstall, OnlyTheSystemsOwnProgramsAreInstalled) {
    struct Row {
        const char* name;
        bool installed;
    };
    const Row rows[] = {
        {"Talvor", true},           {"TalvorLogin", true},         {"Feedhost", true},
        {"QirvoIMClient", true},    {"Qv3W", true},                {"qvpop", true},
        {"libQvChart.so", true},    {"libterminal_download.so", true},
        {"chart_tests", false},     {"formula_bench", false},      {"bench_wire", false},
        {"fuzz_spot", false},       {"spotx_server", false},       {"marketsim", false},
        {"pickhost", false},        {"talvor-seed", false},        {"talvor-tour", false},
        {"talvor-demo-world", false}, {"qv3w-standin", false},     {"libmaintab_standin.so", false},
        {"feedport_test_peer", false}, {"libplat_ui_test_shape.so", false}, {"sysfml_build", false},
        {"pipeattack_host", false},
        {"plat_curl_probe", false},   {"evaldesk_edit_stop_probe", false}, {"spot_no_transport_probe", false},
        {"plat_web_test_probe", false}, {"start_reference", false},      {"platform_test_helper", false},
        {"im-terminal-standin", false}, {"driversim_server", false},     {"a_new_tool", false},
        {"libplat_core.so", true},    {"libplatform_test_plugin.so", false}, {"libbrowserhost_test_formula.so", false},
    };
    const fs::path root = fs::temp_directory_path() / "demo-install";
    const fs::path programs = root / "bin";
    const fs::path folder = root / "home";
    fs::create_directories(programs);
    for (const Row& row : rows) {
        std::ofstream(programs / row.name) << "x";
        fs::permissions(programs / row.name, fs::perms::owner_all);
    }
    std::string error;
    ASSERT_TRUE(testkit::demo::installPrograms(programs, folder, error)) << error;
    for (const Row& row : rows) EXPECT_EQ(fs::exists(folder / row.name), row.installed) << row.name;
    fs::remove_all(root);
}

TEST_F(DemoWorldTest, AFolderWithOtherFilesIsNeitherSeededNorEmptied) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "notes.txt") << "mine";
    DemoWorld world(folder_, smallOptions());
    for (bool fresh : {false, true}) {
        EXPECT_FALSE(world.seed(fresh));
        EXPECT_NE(world.lastError().find("no demo installation"), std::string::npos) << world.lastError();
        EXPECT_EQ(demoRead(folder_ / "notes.txt"), "mine");
        EXPECT_FALSE(fs::exists(folder_ / "Data"));
    }
    EXPECT_FALSE(world.start());
}

// The program the demo script runs: it starts the world and the launcher
// (here a shell standing in for it, which leaves a detached program behind),
// and a signal ends them all.
class DemoWorldProgramTest : public DemoWorldTest {
protected:
    bool startProgram(const std::vector<std::string>& launch, std::vector<std::string> options = {"--no-im"}) {
        std::vector<std::string> argv = {(testkit::testBinFolder() / "talvor-demo-world").string(), folder_.string(),
                                         "--small"};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const std::string& more :
             {std::string("--programs"), testkit::testBinFolder().string(), std::string("--ready"), ready_.string(),
              std::string("--")})
            argv.push_back(more);
        argv.insert(argv.end(), launch.begin(), launch.end());
        // A group of its own, as a shell's job: Ctrl-C reaches its group.
        program_.setOwnProcessGroup(true);
        return program_.start(argv, {}, output_);
    }
    void TearDown() override {
        if (program_.pid() > 0 && program_.running()) {
            program_.kill();
            program_.wait(30s);
        }
        DemoWorldTest::TearDown();
    }
    fs::path ready_ = testkit::testFolders().temp / ("ready-" + folder_.filename().string());
    fs::path output_ = testkit::testFolders().temp / ("world-" + folder_.filename().string() + ".txt");
    plat::sys::Process program_;
};

TEST_F(DemoWorldProgramTest, ASignalEndsTheWorldAndEveryProgramStartedFromIt) {
    const fs::path pidFile = testkit::testFolders().temp / ("detached-" + folder_.filename().string());
    // The stand-in leaves a program of its own in a new session, as the
    // launcher leaves the terminal, and waits.
    ASSERT_TRUE(startProgram({"/bin/sh", "-c", "setsid sleep 100000 & echo $! > " + pidFile.string() + "; wait"}));
    ASSERT_TRUE(testkit::waitFor([&] { return fs::exists(ready_) && !demoRead(pidFile).empty(); }, 120s))
        << demoRead(output_);
    const int detached = std::stoi(demoRead(pidFile));
    EXPECT_TRUE(demoProcessAlive(detached));
    EXPECT_NE(demoRead(output_).find("The demo world is running"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "Data" / "talvor_static.dat"));

    program_.terminate();
    ASSERT_TRUE(program_.wait(120s)) << demoRead(output_);
    EXPECT_EQ(program_.exitCode(), 0) << demoRead(output_);
    EXPECT_TRUE(testkit::waitFor([&] { return !demoProcessAlive(detached); }, 30s)) << "the detached program was left";
    EXPECT_FALSE(fs::exists(ready_));
}

TEST_F(DemoWorldProgramTest, TheWorldStopsOnceTheLaunchedProgramsHaveEnded) {
    const fs::path home = testkit::testFolders().temp / ("home-" + folder_.filename().string());
    ASSERT_TRUE(startProgram({"/bin/sh", "-c", "echo \"$TALVOR_HOME $PWD\" > " + home.string()}));
    ASSERT_TRUE(program_.wait(120s)) << demoRead(output_);
    EXPECT_EQ(program_.exitCode(), 0) << demoRead(output_);
    // As from a desktop entry: in the installation, which the program finds
    // through its own file.
    EXPECT_EQ(demoRead(home), " " + folder_.string() + "\n");
    EXPECT_NE(demoRead(output_).find("the programs have ended"), std::string::npos) << demoRead(output_);
}

// The terminal's exit ends the demo although the data service's host it
// started would wait on; the host goes with the world.
TEST_F(DemoWorldProgramTest, TheDataServiceLeftByTheProgramsDoesNotKeepTheWorldRunning) {
    const fs::path host = testkit::testFolders().temp / ("host-" + folder_.filename().string()) / "Feedhost";
    fs::create_directories(host.parent_path());
    fs::copy_file("/bin/sleep", host);
    const fs::path pidFile = testkit::testFolders().temp / ("hostpid-" + folder_.filename().string());
    ASSERT_TRUE(startProgram({"/bin/sh", "-c", "setsid " + host.string() + " 100000 & echo $! > " + pidFile.string()}));
    ASSERT_TRUE(program_.wait(120s)) << "the world waited for the data service: " << demoRead(output_);
    EXPECT_EQ(program_.exitCode(), 0) << demoRead(output_);
    EXPECT_NE(demoRead(output_).find("the programs have ended"), std::string::npos) << demoRead(output_);
    const std::string pid = demoRead(pidFile);
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(testkit::waitFor([&] { return !demoProcessAlive(std::stoi(pid)); }, 30s)) << "the host was left";
    std::error_code ec;
    fs::remove_all(host.parent_path(), ec);
}

// Run after run (and after a fresh seed) the IM server gets a new port; the
// IM client, started by the terminal (its stand-in here) with the token the
// launcher leaves, signs on each time at the port the settings name, though
// its account stored the port of an earlier run. A stop leaves no process
// and none of the programs' files in the runtime folder.
TEST_F(DemoWorldProgramTest, TheImClientSignsOnInEveryRunAndNoRuntimeFileStays) {
    const std::string tag = folder_.filename().string();
    const fs::path token = testkit::testFolders().temp / ("token-" + tag);
    std::ofstream(token) << "<root><username>" << testkit::demo::kDemoUser.name << "</username><autologincookie>"
                         << testkit::demo::kDemoUser.token << "</autologincookie></root>";
    fs::permissions(token, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path record = testkit::testFolders().temp / ("terminal-" + tag);
    const std::string launch = "cp " + token.string() + " token.dat && exec " +
                               (testkit::testBinFolder() / "im-terminal-standin").string() + " " + record.string() +
                               " ./QirvoIMClient";
    // The world signs each demo user in once itself, to make the demo
    // circle's members; a second sign-in is the client's.
    auto signedOn = [&] {
        const std::string line = std::string("Authenticated as ") + testkit::demo::kDemoUser.name + "@";
        int count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().rfind("talvor-prosody-", 0) != 0) continue;
            const std::string log = demoRead(entry.path() / "prosody.log");
            for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        }
        return count >= 2;
    };
    auto ourRuntimeFiles = [] {
        std::vector<std::string> left;
        const std::string own = "plat-" + std::to_string(::getpid()) + ".sock";
        for (const auto& entry : fs::directory_iterator(testkit::testFolders().runtime)) {
            const std::string name = entry.path().filename().string();
            if (name != own) left.push_back(name);
        }
        return left;
    };
    for (const char* run : {"first", "second", "fresh"}) {
        SCOPED_TRACE(run);
        std::vector<std::string> options;
        if (std::string(run) == "fresh") options.push_back("--fresh");
        ASSERT_TRUE(startProgram({"/bin/sh", "-c", launch}, options));
        EXPECT_TRUE(testkit::waitFor([&] { return signedOn() || !program_.running(); }, 120s)) << demoRead(output_);
        EXPECT_TRUE(signedOn()) << demoRead(output_) << demoRead(folder_ / "imconfig.xml");
        program_.terminate();
        ASSERT_TRUE(program_.wait(120s)) << demoRead(output_);
        EXPECT_EQ(program_.exitCode(), 0) << demoRead(output_);
        EXPECT_NE(demoRead(record).find("\nexit 0"), std::string::npos) << demoRead(record);
        EXPECT_EQ(ourRuntimeFiles(), std::vector<std::string>{});
    }
}

// The real terminal on the world, stopped as the README says (SIGTERM to
// the world, Ctrl-C to its job, a log-out's SIGTERM and SIGHUP together):
// the terminal closes in order (its pages written back, exit 0), the one
// data host writes its history and joins its workers after the programs
// have gone (no new host starts), and nothing is left in the runtime folder.
TEST_F(DemoWorldProgramTest, EachStopEndsTheProgramsInOrderWithTheirSavesMade) {
    testkit::uiApp(true);
    const fs::path runtime = plat::sys::runtimeFolder();
    const std::string ownSocket = "plat-" + std::to_string(::getpid()) + ".sock";
    const auto leftInRuntime = [&] {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(runtime, ec))
            if (entry.path().filename() != ownSocket) left.push_back(entry.path().filename().string());
        return left;
    };
    const auto hostLog = [&] {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_ / "Log", ec))
            if (entry.path().filename().string().ends_with(".di.log")) text += demoRead(entry.path());
        return text;
    };
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const auto pageInodes = [&] {
        std::map<std::string, ino_t> inodes;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "QvPage", ec)) {
            struct stat info {};
            if (entry.path().extension() == ".pag" && ::stat(entry.path().c_str(), &info) == 0)
                inodes[entry.path().string()] = info.st_ino;
        }
        return inodes;
    };
    struct Stop {
        const char* name;
        std::vector<int> signals;
        bool toGroup;
    };
    const Stop stops[] = {
        {"SIGTERM to the world", {SIGTERM}, false},
        {"Ctrl-C to the world's job", {SIGINT}, true},
        {"SIGTERM and SIGHUP at once", {SIGTERM, SIGHUP}, false},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        testkit::LauncherWindow launcher;
        ASSERT_TRUE(launcher.create(nullptr, plat::Rect{0, 0, 300, 200}, plat::ws::Frameless | plat::ws::Visible));
        const std::string log = hostLog();
        ASSERT_TRUE(startProgram({(folder_ / "Talvor").string(), plat::handleToString(launcher.handle()),
                                  login::kLaunchMarker}));
        ASSERT_TRUE(testkit::pumpUntil([&] { return launcher.closes == 1 || !program_.running(); }, 180s))
            << demoRead(output_);
        ASSERT_EQ(launcher.closes, 1) << demoRead(output_);
        ASSERT_TRUE(testkit::waitFor(
            [&] { return count(hostLog(), "Feedhost::main, serving the data pipe") > count(log, "serving the data pipe"); },
            60s));
        const auto before = pageInodes();
        ASSERT_FALSE(before.empty());

        for (int signal : stop.signals) ASSERT_EQ(::kill(stop.toGroup ? -program_.pid() : program_.pid(), signal), 0);
        ASSERT_TRUE(testkit::pumpUntil([&] { return !program_.running(); }, 120s)) << demoRead(output_);
        EXPECT_EQ(program_.exitCode(), 0) << demoRead(output_);
        EXPECT_EQ(demoRead(output_).find("would not end"), std::string::npos) << demoRead(output_);
        EXPECT_NE(pageInodes(), before) << "the pages shown were written back";
        const std::string after = hostLog().substr(log.size());
        EXPECT_EQ(count(after, "Feedhost::main, serving the data pipe"), 1) << "one data host, none started at the stop\n"
                                                                            << after;
        EXPECT_EQ(count(after, "Feedhost::main, history saved"), 1) << after;
        EXPECT_EQ(count(after, "workers joined, exiting with 1 thread(s)"), 1) << after;
        EXPECT_EQ(leftInRuntime(), std::vector<std::string>{});
    }
}

TEST_F(DemoWorldProgramTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a folder to another user";
    fs::create_directories(folder_);
    ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(startProgram({"/bin/true"}));
    ASSERT_TRUE(program_.wait(60s));
    EXPECT_EQ(program_.exitCode(), 1);
    EXPECT_FALSE(fs::exists(folder_ / "Data"));
}

}  // namespace
