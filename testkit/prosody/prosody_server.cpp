#include "prosody_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "system/atomic_file.h"
#include "system/system.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"

namespace testkit {

namespace fs = std::filesystem;

struct ProsodyServer::Child {
    plat::sys::Process process;
};

namespace {

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

fs::path moduleFolder() { return TALVOR_PROSODY_MODULES; }

}  // namespace

ProsodyServer::ProsodyServer(std::string domain, const fs::path& parent)
    : domain_(std::move(domain)), child_(std::make_unique<Child>()) {
    std::string pattern = ((parent.empty() ? fs::temp_directory_path() : parent) / "talvor-prosody-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    std::error_code ec;
    fs::create_directories(folder_ / "data" / prosodyStorageName(domain_) / "accounts", ec);
    fs::create_directories(folder_ / "certs", ec);
}

ProsodyServer::~ProsodyServer() {
    stop();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool ProsodyServer::addUser(const std::string& name, const std::string& password, bool expert) {
    if (folder_.empty() || name.empty()) return false;
    if (expert) experts_.insert(name);
    const fs::path file = folder_ / "data" / prosodyStorageName(domain_) / "accounts" / (prosodyStorageName(name) + ".dat");
    const std::string text = "return {\n\t[\"password\"] = " + prosodyLuaString(password) + ";\n};\n";
    // The account holds its password: readable by this user only, from the
    // moment the file exists.
    return plat::sys::writeFileAtomically(file, text, 0600);
}

bool ProsodyServer::setRoster(const std::string& user, const std::vector<Contact>& contacts) {
    if (folder_.empty() || user.empty()) return false;
    std::string roster = "return {\n\t[false] = { [\"version\"] = 1; };\n";
    for (const Contact& c : contacts) {
        roster += "\t[" + prosodyLuaString(c.jid) + "] = { [\"subscription\"] = " + prosodyLuaString(c.subscription) +
                  "; [\"name\"] = " + prosodyLuaString(c.name) + "; [\"groups\"] = { [" + prosodyLuaString(c.group) +
                  "] = true; }; };\n";
    }
    roster += "};\n";
    const fs::path folder = folder_ / "data" / prosodyStorageName(domain_) / "roster";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return plat::sys::writeFileAtomically(folder / (prosodyStorageName(user) + ".dat"), roster, 0600);
}

bool ProsodyServer::writeConfig() const {
    const std::string root = folder_.string();
    std::ostringstream c;
    // Only matters when the tests run as root: stay this user, so the
    // server can write its throwaway folder.
    c << "run_as_root = true\n";
    c << "pidfile = " << prosodyLuaString(root + "/prosody.pid") << "\n";
    c << "data_path = " << prosodyLuaString(root + "/data") << "\n";
    c << "certificates = " << prosodyLuaString(root + "/certs") << "\n";
    c << "plugin_paths = { " << prosodyLuaString(moduleFolder().string()) << " }\n";
    c << "log = { { levels = { min = \"info\" }, to = \"file\", filename = "
      << prosodyLuaString(root + "/prosody.log") << " } }\n";
    c << "interfaces = { \"127.0.0.1\" }\n";
    c << "local_interfaces = { \"127.0.0.1\" }\n";
    c << "c2s_ports = { " << port_ << " }\n";
    c << "s2s_ports = {}\nc2s_direct_tls_ports = {}\nhttp_ports = {}\nhttps_ports = {}\ncomponent_ports = {}\n";
    // Writes go out as they are made. Left buffered, a session the server
    // closes (a resource conflict) can be dropped before its stream error
    // leaves when the client's own bytes arrive in that turn, and the client
    // sees a bare hang-up instead of the reason.
    c << "network_settings = { opportunistic_writes = true }\n";
    c << "modules_enabled = { \"roster\", \"saslauth\", \"disco\", \"private\", \"vcard_legacy\", "
         "\"register\", \"ping\", \"offline\", \"talvor_expert\", \"talvor_circles\" }\n";
    c << "modules_disabled = { \"s2s\", \"tls\" }\n";
    // Accounts are written with their password in clear (addUser); the
    // server keeps SCRAM-SHA-256 keys in their place at the first sign-in,
    // salted 4096 times (the least RFC 5802 asks) rather than its default
    // 10000: every sign-on of a test makes the client repeat that work.
    c << "authentication = \"internal_hashed\"\n";
    c << "password_hash = \"SHA-256\"\n";
    c << "default_iteration_count = 4096\n";
    c << "storage = \"internal\"\n";
    c << "c2s_require_encryption = false\n";
    c << "allow_unencrypted_plain_auth = true\n";
    c << "allow_registration = " << (registrationAllowed_ ? "true" : "false") << "\n";
    c << "min_seconds_between_registrations = 0\n";
    c << "talvor_experts = {";
    for (const auto& expert : experts_) c << " " << prosodyLuaString(expert) << ",";
    c << " }\n";
    c << "VirtualHost " << prosodyLuaString(domain_) << "\n";
    c << "Component " << prosodyLuaString(conferenceDomain()) << " \"muc\"\n";
    c << "\trestrict_room_creation = false\n";
    // Rooms open at once: clients here never fill a configuration form.
    c << "\tmuc_room_locking = false\n";
    c << "\tmuc_room_default_public = true\n";
    // Experts' live rooms exist before anyone joins them.
    c << "\tmodules_enabled = { \"talvor_live\" }\n";
    std::ofstream out(folder_ / "prosody.cfg.lua", std::ios::binary | std::ios::trunc);
    out << c.str();
    return static_cast<bool>(out);
}

bool ProsodyServer::start() {
    if (folder_.empty()) return false;
    if (running()) return true;
    // A free port can be taken by another program between choosing it and
    // the server binding it; the server then runs on no port at all while
    // the other program answers on ours. Such a start is retried, on a new
    // port when no client knows the old one yet.
    const bool portChosenHere = port_ == 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (portChosenHere && attempt > 0) port_ = 0;
        if (port_ == 0) port_ = freeLoopbackPort();
        if (port_ == 0 || !writeConfig()) return false;
        switch (startOnce()) {
        case StartResult::Listening: return true;
        case StartResult::Failed: return false;
        case StartResult::PortTaken: stop(); break;
        }
        if (!portChosenHere) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

ProsodyServer::StartResult ProsodyServer::startOnce() {
    std::error_code ec;
    const std::uintmax_t logStart = fs::exists(folder_ / "prosody.log") ? fs::file_size(folder_ / "prosody.log", ec) : 0;
    const std::vector<std::string> argv = {"prosody", "--config", (folder_ / "prosody.cfg.lua").string(), "-F"};
    // Its own group: a Ctrl-C typed at the demo's terminal reaches the world,
    // which ends the IM server after the programs signed on to it.
    child_->process.setOwnProcessGroup(true);
    if (!child_->process.start(argv, folder_, folder_ / "stdout.txt")) return StartResult::Failed;
    // The server logs how its client service came up: on our port, or on
    // none when the port was taken.
    std::string outcome;
    const bool logged = waitFor(
        [&] {
            const std::string text = log();
            const std::size_t from = text.size() >= logStart ? logStart : 0;  // a fresh log starts over
            const auto at = text.find("Activated service 'c2s' on", from);
            if (at != std::string::npos) outcome = text.substr(at, text.find('\n', at) - at);
            return !outcome.empty() || !child_->process.running();
        },
        std::chrono::seconds(30), std::chrono::milliseconds(20));
    if (!logged || !child_->process.running()) return StartResult::Failed;
    if (outcome.find("no ports") != std::string::npos) return StartResult::PortTaken;
    const bool up = waitFor([&] { return !child_->process.running() || accepts(port_); }, std::chrono::seconds(30),
                            std::chrono::milliseconds(20));
    return up && child_->process.running() ? StartResult::Listening : StartResult::Failed;
}

void ProsodyServer::stop() {
    if (!child_ || child_->process.pid() < 0 || !child_->process.running()) return;
    child_->process.terminate();
    if (!child_->process.wait(std::chrono::seconds(10))) {
        child_->process.kill();
        child_->process.wait();
    }
}

bool ProsodyServer::running() const { return child_ && child_->process.pid() >= 0 && child_->process.running(); }

std::string ProsodyServer::log() const {
    std::ifstream in(folder_ / "prosody.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string prosodyStorageName(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string prosodyLuaString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
            out += '\\' + std::to_string(static_cast<int>(c));
            // A digit after a decimal escape would join it: pad to three.
            const auto size = std::to_string(static_cast<int>(c)).size();
            out.insert(out.size() - size, std::string(3 - size, '0'));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace testkit
