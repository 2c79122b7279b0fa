// The information pages the title links name, served by the test HTTP host:
// each link of the shipped title_url.xml reaches a page of the goods code,
// sized for the pop-up the link asks for; odd codes and topics are refused.
#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "graph_setting.h"
#include "panel_info_routes.h"
#include "sgl_fixture.h"
#include "single_stock_content.h"
#include "text/text.h"

namespace {

// A status of 0 means no usable reply came: the socket, connect or send failed, or the reply did
// not begin with "HTTP/1.".
struct SglFetched {
    long status = 0;
    std::string body;
};

// A plain HTTP/1.0 GET of a path on the local host.
SglFetched sglGet(std::uint16_t port, const std::string& path) {
    SglFetched out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return out;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            std::string reply;
            char buffer[4096];
            // Reads until the peer closes the connection, which is how HTTP/1.0 marks the end of a
            // body; no Content-Length is looked at.
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
            // "HTTP/1.0 " is nine characters long, so the three status digits start at offset 9;
            // the size check keeps substr inside the reply.
            if (reply.rfind("HTTP/1.", 0) == 0 && reply.size() > 12) out.status = std::stol(reply.substr(9, 3));
            const auto body = reply.find("\r\n\r\n");
            if (body != std::string::npos) out.body = reply.substr(body + 4);
        }
    }
    ::close(fd);
    return out;
}

class SglInfoPages : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::PanelInfoConfig config;
        // Knows one code; the empty name for the others makes a page show the code itself.
        config.goods_name = [](const std::string& code) { return code == "600000" ? std::string("浦发银行") : ""; };
        routes_ = std::make_unique<testkit::PanelInfoRoutes>(config);
        routes_->addRoutes(server_);
        // Port 0 lets the system pick a free one, so the tests ask server_.port(). The routes are
        // added before the server starts to answer.
        ASSERT_TRUE(server_.start(0));
    }
    // Stops serving while routes_ still exists; routes_ is declared after server_ and would be
    // destroyed before it.
    void TearDown() override { server_.stop(); }
    testkit::HttpServer server_;
    std::unique_ptr<testkit::PanelInfoRoutes> routes_;
    sgltest::HomeRoot root_;
};

TEST_F(SglInfoPages, EveryShippedLinkReachesAPageOfTheGoods) {
    std::vector<stTitleUrl> links;
    ASSERT_TRUE(CGraphSetting::instance().get_TitleUrls(links));
    int pages = 0;
    for (const stTitleUrl& link : links) {
        // A link without a pop-up address must be the trade link; it is left out of the page
        // count.
        if (link.pop_url.empty()) {
            EXPECT_EQ(link.name, L"trade") << link.id;
            continue;
        }
        // The shipped host is the outside service; the path goes to ours.
        const SglPopup popup = sgl_PopupOf(link.pop_url, L"600000");
        const std::string url = plat::text::toUtf8(popup.url);
        const std::string path = url.substr(url.find('/', std::string("http://").size()));
        const SglFetched page = sglGet(server_.port(), path);
        EXPECT_EQ(page.status, 200) << path;
        // The name in the body comes from goods_name, so finding it proves that the code 600000
        // travelled in the link.
        EXPECT_NE(page.body.find("浦发银行 " + plat::text::toUtf8(link.name)), std::string::npos) << path;
        const std::string size = "width:" + std::to_string(popup.width) + "px;height:" + std::to_string(popup.height) + "px";
        EXPECT_NE(page.body.find(size), std::string::npos) << path;
        const std::string full = plat::text::toUtf8(link.url);
        EXPECT_EQ(sglGet(server_.port(), full.substr(full.find('/', 7))).status, 200) << full;
        ++pages;
    }
    // Keeps the loop from passing on an empty or shortened list of links.
    EXPECT_EQ(pages, 5);
}

TEST_F(SglInfoPages, OddCodesAndTopicsAreRefused) {
    struct Row {
        const char* path;
        long status;
    } rows[] = {
        {"/pop/company?code=000001", 200},
        {"/pop/company?code=%3Cscript%3E", 400},
        {"/pop/company?code=", 400},
        {"/pop/company", 400},
        {"/pop/unknown?code=600000", 404},
        {"/pop/?code=600000", 404},
    };
    // A bad or absent code gives 400 and an unknown or empty topic 404. The code 000001 has no
    // name in goods_name and is still accepted, so a missing name is no reason to refuse.
    for (const Row& r : rows) EXPECT_EQ(sglGet(server_.port(), r.path).status, r.status) << r.path;
    const SglFetched page = sglGet(server_.port(), "/pop/rating?code=IF2612");
    EXPECT_NE(page.body.find("IF2612 机构评级"), std::string::npos);  // no name: the code
}

}  // namespace
