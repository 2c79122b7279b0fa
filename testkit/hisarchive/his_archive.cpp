/*
 * Answers download requests with history files built on demand from the world's daily bars.
 * addRoutes() hands requests to Impl::handle(), which logs the name, applies the set faults, looks
 * in the cache and otherwise calls build(). That picks bars by the pattern of the name, encodes
 * them little-endian and, for compressed files, has pack() run an external archiver in a temporary
 * folder. The mutex guards the fault sets, the log and the cache, but is not held while a file is
 * built.
 */
#include "testkit/hisarchive/his_archive.h"

#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "http_server.h"
#include "platform/system/system.h"
#include "testkit/world/world.h"


namespace testkit::hisarchive {

namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the host's byte order: 0x0102 in 4 bytes becomes 02 01 00 00.
void putLe(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The order and widths here are the file format: 8+4+8+8 and five times 4 make 48 bytes. Fields
// are written singly because the struct in memory may hold padding. Negative values keep their
// two's complement bits through the casts.
void putRecord(std::string& out, const DatRecord& r) {
    putLe(out, static_cast<std::uint64_t>(r.time), 8);
    putLe(out, static_cast<std::uint32_t>(r.close), 4);
    putLe(out, static_cast<std::uint64_t>(r.amount), 8);
    putLe(out, static_cast<std::uint64_t>(r.volume), 8);
    putLe(out, static_cast<std::uint32_t>(r.open_interest), 4);
    putLe(out, static_cast<std::uint32_t>(r.last_close), 4);
    putLe(out, static_cast<std::uint32_t>(r.open), 4);
    putLe(out, static_cast<std::uint32_t>(r.high), 4);
    putLe(out, static_cast<std::uint32_t>(r.low), 4);
}

// Runs a program without a shell, its output discarded; the exit code, -1
// when it could not run or did not end within a minute.
int runTool(const std::vector<std::string>& argv) {
    const auto r = plat::sys::runAndWait(argv, std::chrono::minutes(1), {}, "/dev/null");
    return r.finished ? r.exitCode : -1;
}

// A file that can't be opened gives an empty string, which pack() returns as its sign of failure.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Accepts connections on 127.0.0.1 and closes each without a reply: a
// transfer that fails half-way for the client.
class Dropper {
public:
    // On a failed socket call the constructor returns early: no thread runs and port() stays 0.
    // The thread starts last, when the descriptor and port it depends on are set.
    Dropper() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for a free one; getsockname below tells which.
        addr.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // The descriptor is closed only after the join, since run() polls it until it sees the flag.
    ~Dropper() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    std::uint16_t port() const { return port_; }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop look at stop_ regularly, so the destructor does not
            // hang on a listener that nobody calls.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            // Read what the client sent so that it sees a closed connection,
            // not a reset of unread data.
            pollfd q{c, POLLIN, 0};
            char buf[4096];
            // Waits at most half a second, so a silent client can't hold up the next connection or
            // the destructor for long.
            if (::poll(&q, 1, 500) > 0) (void)::recv(c, buf, sizeof buf, 0);
            ::close(c);
        }
    }
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

DatRecord recordOf(const world::Bar& bar) {
    DatRecord r;
    r.time = static_cast<std::int64_t>(bar.time);
    r.close = bar.close;
    // Rounds to a whole number with halves away from zero: 1234.5 becomes 1235, where a plain cast
    // would cut it to 1234.
    r.amount = static_cast<std::int64_t>(std::llround(bar.amount));
    r.volume = bar.volume;
    r.open_interest = static_cast<std::int32_t>(bar.openInterest);
    r.last_close = bar.lastClose;
    r.open = bar.open;
    r.high = bar.high;
    r.low = bar.low;
    return r;
}

// Two records give 4 + 2 * 48 = 100 bytes. No records give a valid file of four zero bytes, though
// build() answers such cases with an empty string instead.
std::string datFile(const std::vector<DatRecord>& records) {
    std::string out;
    putLe(out, records.size(), 4);
    for (const auto& r : records) putRecord(out, r);
    return out;
}

// Each record carries its commodity id in front, so two records give 4 + 2 * 52 = 108 bytes.
std::string dayDatFile(const std::vector<std::pair<std::uint32_t, DatRecord>>& records) {
    std::string out;
    putLe(out, records.size(), 4);
    for (const auto& [id, r] : records) {
        putLe(out, id, 4);
        putRecord(out, r);
    }
    return out;
}

struct HisArchive::Impl {
    // Held by reference, so the world must outlive the archive.
    const world::World& world;
    ArchiveOptions options;
    fs::path work;
    Dropper dropper;
    mutable std::mutex mutex;
    // Names without their market, so a fault set for a name applies to that file in every market.
    std::set<std::string> missing, failing;
    std::vector<std::string> requested;
    std::map<std::string, std::string> cache;  // "<market>/<name>" -> bytes
    int built = 0;

    Impl(const world::World& w, ArchiveOptions o) : world(w), options(std::move(o)) {
        // Dates are yyyymmdd numbers, so the division leaves the year: 20240628 gives 2024.
        if (options.currentYear == 0) options.currentYear = world.config().lastDate / 10000;
        std::string pattern = (fs::temp_directory_path() / "hisarchive-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, hence the writable string. `work`
        // stays empty if it fails, and the destructor then removes nothing.
        if (::mkdtemp(pattern.data())) work = pattern;
    }
    ~Impl() {
        std::error_code ec;
        if (!work.empty()) fs::remove_all(work, ec);
    }

    // Packs files into "<inner>" (tar) inside "<inner>.bz2"; empty on failure.
    std::string pack(const std::string& inner, const std::map<std::string, std::string>& files) {
        // Every call gets a new folder (b1, b2 and so on), so no file of an earlier archive can
        // slip into this one.
        const fs::path dir = work / ("b" + std::to_string(++built));
        const fs::path in = dir / "in";
        fs::create_directories(in);
        for (const auto& [name, bytes] : files) writeFile(in / name, bytes);
        const std::string tar = (dir / (inner + ".tar")).string();
        std::string out;
        // No shell expands the "*.dat"; the archiver does it itself.
        if (runTool({options.archiver, "a", "-ttar", "-y", tar, (in / "*.dat").string()}) == 0) {
            // The tar gets its final name before it is compressed, because the bzip2 step is given
            // the file under the name the client expects inside.
            fs::rename(tar, dir / inner);
            const std::string bz2 = (dir / (inner + ".bz2")).string();
            if (runTool({options.archiver, "a", "-tbzip2", "-y", bz2, (dir / inner).string()}) == 0) out = readFile(bz2);
        }
        // The folder goes whether or not the tools succeeded; the error code keeps a failed
        // removal from throwing.
        std::error_code ec;
        fs::remove_all(dir, ec);
        return out;
    }

    std::vector<DatRecord> records(std::uint32_t id, int from, int to) const {
        std::vector<DatRecord> out;
        for (const auto& bar : world.dailyBars(id, from, to)) out.push_back(recordOf(bar));
        return out;
    }

    // Keeps the world's order, which is thus also the order of the ids in a day file.
    std::vector<std::uint32_t> commodities(std::uint16_t market) const {
        std::vector<std::uint32_t> ids;
        for (const auto& c : world.commodities())
            if (c.market == market) ids.push_back(c.id);
        return ids;
    }

    // The bytes of a file, or empty when the world has nothing for it.
    std::string build(std::uint16_t market, const std::string& name) {
        // The whole name must match, so the digit count separates the kinds: "kld202406.bz2" is a
        // month, "kld20240628.bz2" a day, "600036kld.bz2" the older years and "600036kld2024.dat"
        // one year.
        static const std::regex month("kld(\\d{6})\\.bz2"), day("kld(\\d{8})\\.bz2"),
            old("(\\d+)kld\\.bz2"), year("(\\d+)kld(\\d{4})\\.dat");
        std::smatch m;
        if (std::regex_match(name, m, month)) {
            const int ym = std::stoi(m[1]);
            std::map<std::string, std::string> files;
            for (auto id : commodities(market)) {
                // 202406 asks for 20240601 to 20240631; 31 serves as the upper limit for short
                // months too. A commodity without bars gets no file.
                auto r = records(id, ym * 100 + 1, ym * 100 + 31);
                if (!r.empty()) files[std::to_string(id) + "kld" + m[1].str() + ".dat"] = datFile(r);
            }
            return files.empty() ? std::string() : pack("kld" + m[1].str(), files);
        }
        if (std::regex_match(name, m, day)) {
            const int date = std::stoi(m[1]);
            std::vector<std::pair<std::uint32_t, DatRecord>> all;
            for (auto id : commodities(market))
                for (const auto& r : records(id, date, date)) all.emplace_back(id, r);
            // A day without bars, such as a holiday, gives an empty result and so a 404.
            return all.empty() ? std::string() : pack("kld" + m[1].str(), {{"kld" + m[1].str() + ".dat", dayDatFile(all)}});
        }
        if (std::regex_match(name, m, old)) {
            const auto id = static_cast<std::uint32_t>(std::stoul(m[1]));
            // For 2024 the end is 20240100, a number after 20231231 and before 20240101, so the
            // current year stays out.
            auto r = records(id, 19000101, options.currentYear * 10000 + 100);
            return r.empty() ? std::string() : pack(m[1].str() + "kld", {{m[1].str() + "kld.dat", datFile(r)}});
        }
        if (std::regex_match(name, m, year)) {
            const auto id = static_cast<std::uint32_t>(std::stoul(m[1]));
            const int y = std::stoi(m[2]);
            // For 2024 this is 20240101 to 20241231. The year comes from the name and is not
            // compared with currentYear.
            auto r = records(id, y * 10000 + 101, y * 10000 + 1231);
            return r.empty() ? std::string() : datFile(r);
        }
        return {};
    }

    HttpResponse handle(const HttpRequest& request) {
        // The name may not contain a slash, so it is always a single path element. Other paths get
        // a 404 and are not logged.
        static const std::regex shape("/data/history/(\\d{1,5})/([0-9A-Za-z.]+)");
        std::smatch m;
        HttpResponse reply;
        if (!std::regex_match(request.path, m, shape)) {
            reply.status = 404;
            return reply;
        }
        const auto market = static_cast<std::uint16_t>(std::stoi(m[1]));
        const std::string name = m[2];
        {
            std::lock_guard lock(mutex);
            // Logged before the faults are looked at, so requested() also lists downloads that
            // were made to fail.
            requested.push_back(name);
            // Tested first: a name set both missing and failing answers 404.
            if (missing.count(name)) {
                reply.status = 404;
                return reply;
            }
            if (failing.count(name)) {
                reply.status = 302;
                reply.headers["Location"] = "http://127.0.0.1:" + std::to_string(dropper.port()) + "/" + name;
                return reply;
            }
            auto cached = cache.find(m[1].str() + "/" + name);
            if (cached != cache.end()) {
                reply.body = cached->second;
                reply.headers["Content-Type"] = "application/octet-stream";
                return reply;
            }
        }
        // Built without the lock, because the two archiver runs may take up to a minute each and
        // the setters and requested() would wait all that time.
        std::string bytes = build(market, name);
        // Covers both no data and a failed archiver. Nothing is cached then, so the next request
        // tries again.
        if (bytes.empty()) {
            reply.status = 404;
            return reply;
        }
        {
            std::lock_guard lock(mutex);
            cache[m[1].str() + "/" + name] = bytes;
        }
        reply.body = std::move(bytes);
        reply.headers["Content-Type"] = "application/octet-stream";
        return reply;
    }
};

HisArchive::HisArchive(const world::World& world, ArchiveOptions options)
    : impl_(std::make_unique<Impl>(world, std::move(options))) {}
HisArchive::~HisArchive() = default;

void HisArchive::addRoutes(HttpServer& server) {
    // The route keeps this bare pointer, so the archive must live as long as the server may call
    // the handler.
    Impl* impl = impl_.get();
    server.route("GET", "/data/history/*", [impl](const HttpRequest& r) { return impl->handle(r); });
}

void HisArchive::setMissing(const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    impl_->missing.insert(name);
}
void HisArchive::setFailing(const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    impl_->failing.insert(name);
}
// Leaves the cache alone: bytes given to setBytes() are still served afterwards.
void HisArchive::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->missing.clear();
    impl_->failing.clear();
}
void HisArchive::setBytes(std::uint16_t market, const std::string& name, std::string bytes) {
    std::lock_guard lock(impl_->mutex);
    // Replaces a file already built. An empty text is served as an empty body, not as a 404, since
    // a cache hit is returned unchecked.
    impl_->cache[std::to_string(market) + "/" + name] = std::move(bytes);
}
std::vector<std::string> HisArchive::requested() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requested;
}
std::vector<std::uint32_t> HisArchive::marketCommodities(std::uint16_t market) const {
    return impl_->commodities(market);
}
// Uses the same selection as build(), both dates included, so tests can compare an import with it.
// Bytes from setBytes() are not reflected.
std::vector<DatRecord> HisArchive::records(std::uint32_t id, int from_date, int to_date) const {
    return impl_->records(id, from_date, to_date);
}

}  // namespace testkit::hisarchive
