#pragma once
// What the circle tests share: users speaking raw XMPP to the local server
// while the chat library's loop runs, and a main window that records the
// circle tree's operations.
#include <string>

#include "purple/circle_services.h"
#include "purple_session.h"
#include "raw_xmpp_stream.h"
#include "text/text.h"

namespace circletest {

using imtest::pumpUntil;

// Records the circle tree operations besides the rest.
class CircleTreeRecorder : public imtest::RecordingMainWindow {
public:
    void InsertCircleNode(const void*, const std::wstring& name, bool owned) override {
        calls.push_back("InsertCircleNode " + plat::text::toUtf8(name) + (owned ? " owned" : " joined"));
    }
    void RemoveCircleNode(const void* node) override {
        calls.push_back("RemoveCircleNode " + static_cast<const PurpleCircle*>(node)->name);
    }
};

// A user speaking raw XMPP, read while the chat library's loop runs.
class RawCircleUser {
public:
    RawCircleUser(int port, const std::string& user) : stream_(port), user_(user) {
        bound_ = stream_.signInAndBind("localhost", user, user + "-cookie", "raw");
    }
    bool bound() const { return bound_; }
    // Sends an iq of the circle namespace; waits for its reply.
    std::string iq(const char* type, const std::string& child) {
        const std::string id = "c" + std::to_string(++serial_);
        stream_.send("<iq type='" + std::string(type) + "' id='" + id + "' to='localhost'>" + child + "</iq>");
        return waitFor("id='" + id + "'");
    }
    void send(const std::string& text) { stream_.send(text); }
    // Pumps the chat library until the stanza holding `text` arrived whole;
    // returns what came up to its end and forgets it.
    std::string waitFor(const std::string& text) {
        std::string::size_type stop = std::string::npos;
        pumpUntil([&] {
            received_ += stream_.readAvailable();
            stop = stanzaEnd(received_.find(text));
            return stop != std::string::npos;
        });
        if (stop == std::string::npos) return "(nothing: " + received_ + ")";
        std::string got = received_.substr(0, stop);
        received_.erase(0, stop);
        return got;
    }

private:
    // The end of the top-level stanza around `at`: the first tag closed
    // at depth zero after the stanza's opening.
    std::string::size_type stanzaEnd(std::string::size_type at) const {
        if (at == std::string::npos) return at;
        // Stanzas arrive one after another: walk the tags from the start.
        int depth = 0;
        std::string::size_type start = 0;
        for (std::string::size_type i = 0; i < received_.size(); ++i) {
            if (received_[i] != '<') continue;
            const auto close = received_.find('>', i);
            if (close == std::string::npos) return std::string::npos;
            if (received_[i + 1] == '/') {
                --depth;
            } else if (received_[i + 1] != '?') {
                if (depth == 0) start = i;
                if (received_[close - 1] != '/') ++depth;
            }
            if (depth == 0 && received_[i + 1] != '?' && start <= at && close >= at) return close + 1;
            i = close;
        }
        return std::string::npos;
    }

    testkit::RawXmppStream stream_;
    std::string user_;
    std::string received_;
    bool bound_ = false;
    int serial_ = 0;
};

inline std::string circleOp(const std::string& op, const std::string& attributes) {
    return "<" + op + " xmlns='urn:xmpp:talvor:circle' " + attributes + "/>";
}

}  // namespace circletest
