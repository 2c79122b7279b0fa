/*
 * Drives a real HttpServer over loopback, through libcurl and, where a test needs idle or
 * half-sent connections, through raw sockets. Tests register routes, send requests and check both
 * the reply that came back and the record that requests() gives. The fixture starts one plain
 * server for each of its tests; the life, TLS and bounds tests build their own, since they stop
 * it, give it a certificate or set limits before the start. Options stay on a Client's handle
 * between calls, so the order of calls on one client matters. Server and clients share one
 * process, so the memory and descriptor figures near the end cover both sides.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "chart_routes.h"

namespace {

using namespace testkit;

// One libcurl handle: requests through the same client reuse its connection.
class Client {
public:
    // code is libcurl's own result and status the HTTP one: a 404 still comes with CURLE_OK, while
    // a refused connection leaves status at 0.
    struct Reply {
        CURLcode code = CURLE_OK;
        long status = 0;
        std::string body;
        std::string headers;
        // Connections this transfer had to open; 0 means that it reused one the handle had kept.
        long newConnections = 0;
    };

    Client() : curl_(curl_easy_init()) {}
    // libcurl only borrows the header list, so the client owns it and frees it here.
    ~Client() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    // A copy would free the same handle and header list a second time.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Headers add up and go with each later request of this client. A line with nothing after the
    // colon takes out a header that libcurl would send by itself.
    void header(const std::string& line) { headers_ = curl_slist_append(headers_, line.c_str()); }
    // Certificates trusted instead of the system's (PEM).
    void trust(const std::string& pem) {
        // CURL_BLOB_COPY gives libcurl a copy of its own, so pem need not outlive the call.
        curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &blob);
    }

    Reply get(const std::string& url) { return perform(url); }

    Reply post(const std::string& url, const std::string& body) {
        // libcurl keeps this pointer without copying the bytes; body outlives the transfer because
        // perform() returns only when it is over. The size is given apart so that NUL bytes do not
        // cut the body short.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        return perform(url);
    }

    // The body is sent in pieces of `piece` bytes with chunked encoding.
    Reply postChunked(const std::string& url, const std::string& body, std::size_t piece) {
        // readBody() works from these members, so each upload has to start again at position 0.
        upload_ = body;
        uploadPos_ = 0;
        uploadPiece_ = piece;
        header("Transfer-Encoding: chunked");
        // With null here libcurl asks the read callback for the body, instead of using the pointer
        // an earlier post() left on the handle.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &Client::readBody);
        curl_easy_setopt(curl_, CURLOPT_READDATA, this);
        return perform(url);
    }

    Reply postForm(const std::string& url, const std::vector<MultipartField>& fields) {
        curl_mime* mime = curl_mime_init(curl_);
        for (const auto& f : fields) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, f.name.c_str());
            // The data is copied with its length, so binary fields pass whole. File name and type
            // are set only when given, which leaves a plain field without them.
            curl_mime_data(part, f.body.data(), f.body.size());
            if (!f.filename.empty()) curl_mime_filename(part, f.filename.c_str());
            if (!f.contentType.empty()) curl_mime_type(part, f.contentType.c_str());
        }
        curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime);
        Reply r = perform(url);
        // The handle still refers to the form, so it is detached before the form is freed.
        curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(mime);
        return r;
    }

private:
    // Every request ends here. The caller has chosen method and body; this sets the address and
    // the places for the reply, runs the transfer to its end and collects the figures.
    Reply perform(const std::string& url) {
        Reply r;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        // Ignores any proxy named in the environment, which could not reach this loopback server.
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
        // Twenty seconds for the whole transfer: a server that never answers fails the test
        // instead of hanging it.
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Client::append);
        // The targets are strings of this call's own reply, so they must be set anew for each
        // transfer.
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.body);
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Client::append);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &r.headers);
        r.code = curl_easy_perform(curl_);
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
        curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &r.newConnections);
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);  // the next request is a GET unless told
        return r;
    }

    // Takes body and header data alike. Returning less than was offered would make libcurl abort
    // the transfer.
    static std::size_t append(char* data, std::size_t size, std::size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    // Gives the smallest of buffer, piece and rest. With 50,000 bytes in pieces of 4,000 and a
    // buffer that holds a piece, that is twelve full pieces, one of 2,000 and then 0, which tells
    // libcurl that the body has ended.
    static std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto* c = static_cast<Client*>(self);
        std::size_t n = std::min({size * count, c->uploadPiece_, c->upload_.size() - c->uploadPos_});
        std::memcpy(buffer, c->upload_.data() + c->uploadPos_, n);
        c->uploadPos_ += n;
        return n;
    }

    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string upload_;
    std::size_t uploadPos_ = 0;
    std::size_t uploadPiece_ = 0;
};

HttpResponse text(std::string body, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// The server is already running when a test body adds its routes, so route() has to work on a
// started server. If the start fails, the assertion in SetUp keeps the body from running.
class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.start()); }
    std::string url(const std::string& target) const { return server_.baseUrl() + target; }
    HttpServer server_;
};

TEST_F(HttpServerTest, GetDecodesPathQueryAndHeaders) {
    server_.route("GET", "/a b/search", [](const HttpRequest&) {
        HttpResponse r = text("found", 201);
        r.headers["X-Reply"] = "yes";
        return r;
    });
    Client client;
    client.header("X-Talvor-Test: 1");
    // "+" becomes a space, while "empty=" and "flag" both give an empty value. "a%26b=c%3Dd" is
    // split before it is decoded, so the key is "a&b" and the value "c=d". The nothing between
    // "&&" adds no entry.
    const std::string target = "/a%20b/search?q=%E4%B8%8A%E8%AF%81+index&empty=&flag&a%26b=c%3Dd&&last=1";
    Client::Reply reply = client.get(url(target));
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, "found");
    EXPECT_NE(reply.headers.find("X-Reply: yes"), std::string::npos) << reply.headers;

    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    const HttpRequest& r = seen[0];
    EXPECT_EQ(r.method, "GET");
    // The target stays as it was sent; only path and query are decoded.
    EXPECT_EQ(r.target, target);
    EXPECT_EQ(r.path, "/a b/search");
    const std::map<std::string, std::string> query = {
        {"q", "上证 index"}, {"empty", ""}, {"flag", ""}, {"a&b", "c=d"}, {"last", "1"}};
    EXPECT_EQ(r.query, query);
    // Names of headers are recorded in lower case whatever the client wrote, so they must be
    // looked up that way.
    EXPECT_EQ(r.headers.at("x-talvor-test"), "1");
    EXPECT_EQ(r.headers.at("host"), "127.0.0.1:" + std::to_string(server_.port()));
}

TEST_F(HttpServerTest, PostedFormsArriveAsMultipartFields) {
    // Filled by the handler and read only after the reply has come back, when the handler has
    // returned.
    std::vector<MultipartField> received;
    server_.route("POST", "/upload", [&](const HttpRequest& r) {
        received = parseMultipart(r);
        return text(std::to_string(received.size()));
    });
    // Holds a NUL, a line that begins with "--" and bytes that are not UTF-8, to catch a parser
    // that stops at NUL or takes any dashes for a delimiter. The length 8 is needed because the
    // literal starts with the NUL.
    std::string binary("\x00\x01\r\n--\xFF\xFE", 8);
    binary += std::string(100000, 'z');
    const std::vector<MultipartField> sent = {
        {"user", "", "", "张三"},
        {"file", "quotes.bin", "application/octet-stream", binary},
        {"empty", "", "", ""},
    };
    Client client;
    Client::Reply reply = client.postForm(url("/upload"), sent);
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.body, "3");
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i].name);
        EXPECT_EQ(received[i].name, sent[i].name);
        EXPECT_EQ(received[i].filename, sent[i].filename);
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 100,008 bytes.
        EXPECT_TRUE(received[i].body == sent[i].body) << received[i].body.size();
    }
    EXPECT_EQ(received[1].contentType, "application/octet-stream");
    // The recorded request must still hold its closing delimiter, or parsing it again would give
    // no fields.
    EXPECT_TRUE(parseMultipart(server_.requests().at(0)).size() == 3u);
}

TEST_F(HttpServerTest, PlainAndChunkedBodiesOnOneKeptAliveConnection) {
    server_.route("POST", "/echo", [](const HttpRequest& r) { return text(r.body); });
    Client client;
    Client::Reply first = client.post(url("/echo"), "a=1&b=2");
    ASSERT_EQ(first.code, CURLE_OK);
    EXPECT_EQ(first.body, "a=1&b=2");
    EXPECT_EQ(first.newConnections, 1);

    std::string big(50000, 'x');
    // Index 0 gives 'a', 7 gives 'h', 14 gives 'o': pieces of 4,000 joined in the wrong order
    // would not compare equal.
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    Client::Reply second = client.postChunked(url("/echo"), big, 4000);
    ASSERT_EQ(second.code, CURLE_OK);
    EXPECT_EQ(second.body.size(), big.size());
    EXPECT_TRUE(second.body == big);
    EXPECT_EQ(second.newConnections, 0);  // the connection was kept
    // The handler saw the joined body, yet the record keeps the header that tells how it
    // travelled.
    EXPECT_EQ(server_.requests().at(1).headers.at("transfer-encoding"), "chunked");
}

TEST_F(HttpServerTest, UnknownRoutesGet404AndThrowingHandlers500) {
    server_.route("GET", "/only-get", [](const HttpRequest&) { return text("ok"); });
    // The lambda only throws, so its return type has to be spelled out to fit a handler. The
    // exception's text becomes the body of the 500.
    server_.route("*", "/boom",
                  [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("kaput"); });
    Client client;
    EXPECT_EQ(client.get(url("/nothing")).status, 404);
    // A known path with another method is a 404 as well, and a pattern without "*" does not cover
    // longer paths.
    EXPECT_EQ(client.post(url("/only-get"), "x").status, 404);
    EXPECT_EQ(client.get(url("/only-get/more")).status, 404);
    Client::Reply boom = client.post(url("/boom"), "x");
    EXPECT_EQ(boom.status, 500);
    EXPECT_EQ(boom.body, "kaput");
    EXPECT_EQ(client.get(url("/only-get")).body, "ok");  // the server lives on
    EXPECT_EQ(server_.requests().size(), 5u);            // unmatched ones are recorded too
}

TEST_F(HttpServerTest, PrefixRoutesAndTheirPrecedence) {
    // The name is captured by value, since the parameter is gone when the handler runs.
    auto named = [](std::string name) { return [name](const HttpRequest&) { return text(name); }; };
    server_.route("*", "/static/*", named("static"));
    server_.route("*", "/static/deep/*", named("deep"));
    server_.route("GET", "/static/special", named("special"));
    server_.route("GET", "/static/deep/*", named("deep-get"));
    server_.route("*", "*", named("fallback"));
    struct Case {
        const char* method;
        const char* target;
        const char* handler;
    };
    // POST to "/static/special" falls to the prefix because the exact route is for GET only.
    // "/static/" matches with nothing after the slash, while "/staticx" lacks the slash and goes
    // to the fallback.
    const Case cases[] = {
        {"GET", "/static/a/b.txt", "static"},  {"GET", "/static/", "static"},
        {"GET", "/static/special", "special"}, {"POST", "/static/special", "static"},
        {"GET", "/static/deep/x", "deep-get"}, {"POST", "/static/deep/x", "deep"},
        {"GET", "/staticx", "fallback"},       {"GET", "/", "fallback"},
    };
    Client client;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        Client::Reply r =
            std::string(c.method) == "GET" ? client.get(url(c.target)) : client.post(url(c.target), "");
        EXPECT_EQ(r.body, c.handler);
    }
    // The same method and pattern again replaces the earlier handler.
    server_.route("GET", "/static/special", named("replaced"));
    EXPECT_EQ(client.get(url("/static/special")).body, "replaced");
}

TEST_F(HttpServerTest, ChartInformationPagesAreStableAndShowTheirQueryAsText) {
    ChartServiceConfig config;
    // Only 600000 has a name; the empty string for other ids makes the page show the number.
    config.goods_name = [](std::uint32_t id) { return id == 600000 ? std::string("浦发银行") : std::string(); };
    // The routes object is a temporary, so the handlers it adds must work after it is gone.
    ChartServiceRoutes(config).addRoutes(server_);
    Client client;
    // The day's list: made from code and day, the same on every request.
    const Client::Reply list = client.get(url("/servlet/minelist?t=1&c=600000&d=2010-05-04"));
    EXPECT_EQ(list.status, 200);
    EXPECT_NE(list.headers.find("text/html"), std::string::npos);
    EXPECT_NE(list.body.find("<li>600000 "), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("2010-05-04"), std::string::npos);
    EXPECT_EQ(client.get(url("/servlet/minelist?t=1&c=600000&d=2010-05-04")).body, list.body);
    // In turn: no day, a day without leading zeros, no type, and an alert page without its name.
    for (const char* bad : {"/servlet/minelist?t=1&c=600000", "/servlet/minelist?t=1&c=600000&d=2010-5-4",
                            "/servlet/minelist?c=600000&d=2010-05-04", "/kmrinner/right/Alert3?si=600000"})
        EXPECT_EQ(client.get(url(bad)).status, 404) << bad;
    // A code with markup comes back as text.
    const Client::Reply odd = client.get(url("/servlet/minelist?t=1&c=%3Cscript%3E&d=2010-05-04"));
    EXPECT_EQ(odd.body.find("<script>"), std::string::npos);
    EXPECT_NE(odd.body.find("&lt;script&gt;"), std::string::npos);

    // The name ends in a decoded quotation mark, which must come back as &quot; in the page.
    const Client::Reply page = client.get(url("/kmrinner/right/Alert3?name=%E4%BA%91MACD%22&si=600000"));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("云MACD&quot;"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("浦发银行"), std::string::npos);
    EXPECT_EQ(client.get(url("/kmrinner/right/Alert3?name=%E4%BA%91MACD%22&si=600000")).body, page.body);
    EXPECT_NE(client.get(url("/kmrinner/right/Alert3?name=KDJ&si=7")).body.find("<p>7</p>"), std::string::npos)
        << "a goods without a name shows its id";
}

TEST_F(HttpServerTest, InstalledInformationItemsAreListedAsGiven) {
    ChartServiceConfig config;
    // The first item spells out the arguments, so the check shows that the type arrives as a
    // number, the code keeps its leading zeros, and the items follow in the order returned.
    config.mine_items = [](int type, const std::string& code, const std::string& day) {
        return std::vector<std::string>{std::to_string(type) + ":" + code + ":" + day, "第二条"};
    };
    ChartServiceRoutes(config).addRoutes(server_);
    const std::string body = Client().get(url("/servlet/minelist?t=2&c=000001&d=2011-01-31")).body;
    EXPECT_NE(body.find("<li>2:000001:2011-01-31</li><li>第二条</li>"), std::string::npos) << body;
}

TEST(HttpServerLifeTest, TwoServersOnTheirOwnPorts) {
    HttpServer one, two;
    one.route("GET", "/who", [](const HttpRequest&) { return text("one"); });
    two.route("GET", "/who", [](const HttpRequest&) { return text("two"); });
    ASSERT_TRUE(one.start());
    ASSERT_TRUE(two.start());
    // start() without a port finds one itself, and port() then tells the real number.
    EXPECT_NE(one.port(), 0);
    EXPECT_NE(one.port(), two.port());
    EXPECT_EQ(one.baseUrl(), "http://127.0.0.1:" + std::to_string(one.port()));
    Client client;
    EXPECT_EQ(client.get(one.baseUrl() + "/who").body, "one");
    EXPECT_EQ(client.get(two.baseUrl() + "/who").body, "two");
    EXPECT_FALSE(HttpServer().start(one.port()));  // the port is taken
    EXPECT_FALSE(one.start());                     // already running
}

TEST(HttpServerLifeTest, StopsWithOpenConnectionsAndStartsAgain) {
    HttpServer server;
    server.route("GET", "/ping", [](const HttpRequest&) { return text("pong"); });
    ASSERT_TRUE(server.start());
    const std::uint16_t port = server.port();
    Client client;  // keeps its connection open across the stop
    EXPECT_EQ(client.get(server.baseUrl() + "/ping").body, "pong");

    server.stop();
    server.stop();  // twice is harmless
    // A new client has no kept connection, so this result comes from a fresh attempt to connect.
    EXPECT_EQ(Client().get(server.baseUrl() + "/ping").code, CURLE_COULDNT_CONNECT);

    ASSERT_TRUE(server.start(port));
    EXPECT_EQ(server.port(), port);
    // Routes survive a stop, as none is registered again. The client's old connection is dead by
    // now, so libcurl has to open another.
    EXPECT_EQ(client.get(server.baseUrl() + "/ping").body, "pong");
    // The record survives as well: one ping before the stop and one after; the refused one never
    // arrived.
    EXPECT_EQ(server.requests().size(), 2u);
}

// A TLS server is reached only by a client that trusts its certificate,
// and then serves its routes as the plain one does, kept alive.
TEST(HttpServerTlsTest, ServesOnlyClientsThatTrustItsCertificate) {
    const TlsIdentity identity = makeSelfSignedIdentity();
    ASSERT_FALSE(identity.certificatePem.empty());
    HttpServer server;
    server.route("GET", "/ping", [](const HttpRequest&) { return text("pong"); });
    ASSERT_TRUE(server.startTls(identity));
    // rfind with position 0 tests only whether the address starts with this text.
    ASSERT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u) << server.baseUrl();

    Client stranger;
    // This client has just the system's certificates, which cannot vouch for a self-signed one.
    EXPECT_EQ(stranger.get(server.baseUrl() + "/ping").code, CURLE_PEER_FAILED_VERIFICATION);

    Client client;
    client.trust(identity.certificatePem);
    // libcurl also checks the host name, so the certificate has to cover both spellings.
    for (const char* host : {"https://127.0.0.1:", "https://localhost:"}) {
        SCOPED_TRACE(host);
        const Client::Reply reply = client.get(host + std::to_string(server.port()) + "/ping");
        ASSERT_EQ(reply.code, CURLE_OK);
        EXPECT_EQ(reply.body, "pong");
    }
    EXPECT_EQ(server.requests().size(), 2u) << "the stranger's handshake failed before any request";
    EXPECT_EQ(makeSelfSignedIdentity().certificatePem == identity.certificatePem, false) << "a new key each time";
}

// ---- Bounds: what any local user can make the server hold ----

// The process's resident memory in bytes, from /proc.
std::size_t residentBytes() {
    std::ifstream in("/proc/self/status");
    // The line reads like "VmRSS:   1234 kB": substr(6) drops the label, stoull skips the blanks
    // and stops at the unit, and 1024 turns kB into bytes.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// The descriptors the process holds.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        // Entries are named by descriptor number, so a leading dot marks only "." and "..".
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(dir);
        --count;  // the listing's own
    }
    return count;
}

// Takes a ready socket, so a test can create all its sockets before it connects any. The caller
// still owns the descriptor on failure.
bool connectSocket(int fd, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A socket connected to the server, or -1.
int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !connectSocket(fd, port)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What arrives on `fd` until the peer closes or `limit` passes; `closed`
// tells which.
std::string readUntilClosed(int fd, std::chrono::milliseconds limit, bool& closed) {
    std::string got;
    closed = false;
    // One deadline for the whole read, so a peer that sends a little at a time cannot extend it.
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return got;
        pollfd p{fd, POLLIN, 0};
        // On a time-out or an interrupted wait the loop goes round and the deadline decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // An orderly close gives 0 and a reset gives -1; both count as closed.
        if (n <= 0) {
            closed = true;
            return got;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// The soft limit of descriptors for the scope, put back at its end.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        // The soft limit cannot exceed the hard one. Asking for 5,000 under a hard limit of 4,096
        // gives 4,096, which is not what was asked, so nothing is changed and ok() is false.
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ok_ = lowered.rlim_cur == soft && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// Twenty posts of 60 MiB to a path no route serves: the server keeps what
// tests read of them, not the whole bodies, and gives the memory back.
TEST(HttpServerBoundsTest, LargeBodiesAreNotKept) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    const std::string body(60u << 20, 'x');
    Client client;
    client.header("Expect:");  // the body at once, without waiting for a go-ahead
    ASSERT_EQ(client.post(server.baseUrl() + "/nowhere", body).status, 404);
    // Measured after a first post, so the test's own body and buffers that stay allocated after
    // one request are in the baseline.
    const std::size_t before = residentBytes();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(client.post(server.baseUrl() + "/nowhere", body).status, 404) << i;
    const std::size_t after = residentBytes();
    // Twenty kept bodies would add 1,200 MiB, far beyond the 256 MiB allowed here.
    EXPECT_LT(after, before + (256u << 20)) << "resident memory grew from " << before << " to " << after;
    const std::vector<HttpRequest> kept = server.requests();
    ASSERT_EQ(kept.size(), 21u);
    std::size_t bodies = 0;
    for (const HttpRequest& r : kept) {
        EXPECT_EQ(r.path, "/nowhere");
        EXPECT_LE(r.body.size(), HttpServer::kKeptBodyBytes);
        bodies += r.body.size();
    }
    EXPECT_LE(bodies, HttpServer::kKeptBodiesBytes);
    // What is kept is the beginning of the body, and the newest request has its full share.
    EXPECT_EQ(kept.back().body, body.substr(0, HttpServer::kKeptBodyBytes));
}

// The latest requests are kept, in order, the oldest going first.
TEST(HttpServerBoundsTest, TheLatestRequestsAreKept) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    Client client;
    // Five more than are kept, so "/n0" to "/n4" are dropped and "/n5" is the oldest left.
    const std::size_t sent = HttpServer::kKeptRequests + 5;
    for (std::size_t i = 0; i < sent; ++i) client.get(server.baseUrl() + "/n" + std::to_string(i));
    const std::vector<HttpRequest> kept = server.requests();
    ASSERT_EQ(kept.size(), HttpServer::kKeptRequests);
    EXPECT_EQ(kept.front().path, "/n5");
    EXPECT_EQ(kept.back().path, "/n" + std::to_string(sent - 1));
}

// Beside 2,000 connections that ask nothing, a new client's request is
// served at once: when the server holds as many connections as it may, or
// when the process runs out of descriptors first (the server then closes
// a waiting connection instead of failing its accept again and again).
TEST(HttpServerBoundsTest, ARequestIsServedBesideManyIdleConnections) {
    constexpr int kIdle = 2000;
    // In the first row 2,100 spare descriptors would hold all the connections, so the bound of 64
    // decides. In the second, 100 descriptors are gone before the bound of 256 is reached.
    const struct Row {
        const char* name;
        std::size_t connections;  // the server's bound
        int spare;                // descriptors left to the server
    } rows[] = {
        {"the server's bound reached first", 64, kIdle + 100},
        {"the descriptors running out first", 256, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpServer server;
        HttpServer::Limits limits;
        limits.connections = row.connections;
        server.setLimits(limits);
        server.route("GET", "/ping", [](const HttpRequest&) { return text("pong"); });
        ASSERT_TRUE(server.start());
        // The clients' sockets first: the server takes none of their descriptors.
        std::vector<int> idle;
        // One socket more than kIdle: the last becomes the client that asks.
        for (int i = 0; i <= kIdle; ++i) {
            idle.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            ASSERT_GE(idle.back(), 0) << std::strerror(errno);
        }
        const int asking = idle.back();
        idle.pop_back();
        {
            // Counted after the clients' sockets exist, so the spare ones are what is left for the
            // connections the server accepts. The old limit returns at the end of this block.
            const DescriptorLimit limit(static_cast<rlim_t>(openDescriptors() + row.spare));
            if (!limit.ok()) GTEST_SKIP() << "the descriptors cannot be bounded here";
            for (int fd : idle) ASSERT_TRUE(connectSocket(fd, server.port())) << std::strerror(errno);
            // Connects last, behind all the idle ones.
            ASSERT_TRUE(connectSocket(asking, server.port())) << std::strerror(errno);
            // "Connection: close" makes the server end the connection after its answer, so the
            // read below need not wait for its limit.
            const std::string request = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL turns a broken connection into an error here, where SIGPIPE would end
            // the whole test program.
            ASSERT_EQ(::send(asking, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
            bool closed = false;
            const std::string answer = readUntilClosed(asking, std::chrono::seconds(20), closed);
            EXPECT_TRUE(closed && answer.rfind("HTTP/1.1 200", 0) == 0 && answer.find("pong") != std::string::npos)
                << "answered \"" << answer << "\"";
        }
        ::close(asking);
        for (int fd : idle) ::close(fd);
        server.stop();
    }
}

// A connection that waits too long for a request, or for the rest of one,
// is closed.
TEST(HttpServerBoundsTest, IdleConnectionsAreClosed) {
    HttpServer server;
    HttpServer::Limits limits;
    // Far below the 20 seconds the read waits, so a slow machine does not fail the test.
    limits.idle = std::chrono::milliseconds(200);
    server.setLimits(limits);
    server.route("GET", "/ping", [](const HttpRequest&) { return text("pong"); });
    ASSERT_TRUE(server.start());
    // The half request lacks the blank line that ends the headers, so no handler runs. The last
    // one is complete and does not ask to close, so HTTP/1.1 keeps it open and the idle limit has
    // to end it.
    const struct Row {
        const char* name;
        std::string sent;
        bool answered;
    } rows[] = {
        {"nothing sent", "", false},
        {"half a request", "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n", false},
        {"kept alive after an answer", "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int fd = connectTo(server.port());
        ASSERT_GE(fd, 0);
        // For the empty row send() passes nothing on and returns 0, which equals the size.
        ASSERT_EQ(::send(fd, row.sent.data(), row.sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(row.sent.size()));
        bool closed = false;
        const std::string answer = readUntilClosed(fd, std::chrono::seconds(20), closed);
        EXPECT_TRUE(closed) << "still open";
        EXPECT_EQ(answer.find("pong") != std::string::npos, row.answered) << answer;
        ::close(fd);
    }
}

}  // namespace
