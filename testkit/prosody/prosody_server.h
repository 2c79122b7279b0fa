#pragma once
// A real XMPP server for tests and the demo: Debian's `prosody`, started as
// a child process with a throwaway configuration and data folder under the
// temporary folder. It listens on 127.0.0.1 only, on a free port, without
// TLS (plain authentication is allowed because nothing leaves the loopback
// interface), with a "conference." multi-user chat component and our server
// module answering the expert-flag query. In-band registration of new
// accounts is off unless a test switches it on.
//
// Threads: one owner thread; nothing here is called from the server.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testkit {

// The namespace of the expert-flag query that mod_talvor_expert answers.
inline constexpr const char* kMasterhandNamespace = "urn:xmpp:talvor:masterhand";

class ProsodyServer {
public:
    // The server's folder is made under `parent` (the temporary folder when
    // empty): the demo keeps its accounts inside its own installation.
    explicit ProsodyServer(std::string domain = "localhost", const std::filesystem::path& parent = {});
    ~ProsodyServer();  // stops the server and removes its folder
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // Adds (or replaces) an account; works before start and while running,
    // since the server reads accounts from its data folder at each sign-in.
    // `expert` users get masterhand="1"; the flag is read at start.
    bool addUser(const std::string& name, const std::string& password, bool expert = false);
    // Writes a user's contact list as the server keeps it (each contact's
    // bare JID, display name, group and subscription: "both", "to", "from"
    // or "none"); before start, or for a user not signed on.
    struct Contact {
        std::string jid;
        std::string name;
        std::string group;
        std::string subscription = "both";
    };
    bool setRoster(const std::string& user, const std::vector<Contact>& contacts);
    // Lets clients register new accounts themselves (XEP-0077); read at
    // the next start.
    void setRegistrationAllowed(bool allowed) { registrationAllowed_ = allowed; }

    // Starts the server and waits until it accepts connections (up to 30 s,
    // for a loaded machine). The first start takes a free port; a later
    // start (after stop) keeps it, so clients can reconnect. False when the
    // program is missing or never listened; log() then says why.
    bool start();
    // SIGTERM, then SIGKILL after ten seconds; waits until the process ended.
    void stop();
    bool running() const;

    int port() const { return port_; }
    const std::string& domain() const { return domain_; }
    std::string conferenceDomain() const { return "conference." + domain_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The server's own log, for the message of a failed test.
    std::string log() const;

private:
    enum class StartResult { Listening, PortTaken, Failed };
    StartResult startOnce();
    bool writeConfig() const;

    std::string domain_;
    std::filesystem::path folder_;
    int port_ = 0;
    std::set<std::string> experts_;
    bool registrationAllowed_ = false;
    struct Child;
    std::unique_ptr<Child> child_;
};

// The server's file name for a host or user: every byte that is not an
// ASCII letter or digit as "%xx" (lower-case hexadecimal).
std::string prosodyStorageName(const std::string& text);
// A Lua string literal holding `text` byte for byte, for the server's
// configuration and data files.
std::string prosodyLuaString(const std::string& text);

}  // namespace testkit
