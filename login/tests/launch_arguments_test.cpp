// The arguments handed to a main program started ahead, over a real stream:
// whole however the writes cut them, nothing when the input ends first or a
// stop signal comes, and the launcher's text read back as it was written.
#include "launch_arguments.h"

#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Both ends of a stream, closed with the object.
class Stream {
public:
    Stream() { ok_ = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) == 0; }
    ~Stream() {
        closeWriter();
        if (ends_[0] >= 0) ::close(ends_[0]);
    }
    bool ok() const { return ok_; }
    int reader() const { return ends_[0]; }
    void write(const std::string& text) {
        ASSERT_EQ(::send(ends_[1], text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    void closeWriter() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        ends_[1] = -1;
    }

private:
    int ends_[2] = {-1, -1};
    bool ok_ = false;
};

using Arguments = std::vector<std::string>;

TEST(LaunchArguments, TheLinesUpToTheEmptyOneAreTheArgumentsHoweverTheyCome) {
    const struct {
        const char* what;
        std::vector<std::string> writes;
        Arguments arguments;
    } rows[] = {
        {"one write", {"4242\nmarker\n\n"}, {"4242", "marker"}},
        {"cut inside lines", {"42", "42\nmar", "ker\n", "\n"}, {"4242", "marker"}},
        {"cut between the newlines", {"4242\n", "\n"}, {"4242"}},
        {"none", {"\n"}, {}},
        {"spaces kept", {" a b \n\n"}, {" a b "}},
        {"what follows is not read as arguments", {"x\n\ny\n\n"}, {"x"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Stream input;
        ASSERT_TRUE(input.ok());
        for (const std::string& part : row.writes) input.write(part);
        EXPECT_EQ(login::AwaitLaunchArguments(input.reader(), -1), row.arguments);
    }
}

// Bytes one by one, written while the reader waits.
TEST(LaunchArguments, BytesThatComeOneByOneWhileItWaits) {
    Stream input;
    ASSERT_TRUE(input.ok());
    const std::string text = login::LaunchArgumentsText({"-77", "上证 指数"});
    std::thread writer([&] {
        for (char c : text) input.write(std::string(1, c));
    });
    EXPECT_EQ(login::AwaitLaunchArguments(input.reader(), -1), (Arguments{"-77", "上证 指数"}));
    writer.join();
}

// An input that ends (the launcher ended it, or ended itself) before the
// empty line hands nothing over, not the lines that came.
TEST(LaunchArguments, AnInputThatEndsFirstGivesNothing) {
    for (const std::string& before : {std::string(), std::string("4242\n"), std::string("4242\nmark")}) {
        SCOPED_TRACE(before);
        Stream input;
        ASSERT_TRUE(input.ok());
        if (!before.empty()) input.write(before);
        input.closeWriter();
        EXPECT_EQ(login::AwaitLaunchArguments(input.reader(), -1), std::nullopt);
    }
}

// A stop descriptor that turns readable ends the wait: one readable at the
// start wins over arguments that came (the program ends rather than start),
// one that turns so while the input stays silent wakes it.
TEST(LaunchArguments, AStopEndsTheWait) {
    for (const bool alreadyStopped : {true, false}) {
        SCOPED_TRACE(alreadyStopped);
        Stream input, stop;
        ASSERT_TRUE(input.ok());
        ASSERT_TRUE(stop.ok());
        input.write(alreadyStopped ? "4242\nmarker\n\n" : "4242\n");
        std::thread signaller;
        if (alreadyStopped)
            stop.write("s");
        else
            signaller = std::thread([&] { stop.write("s"); });
        EXPECT_EQ(login::AwaitLaunchArguments(input.reader(), stop.reader()), std::nullopt);
        if (signaller.joinable()) signaller.join();
    }
}

TEST(LaunchArguments, TheLaunchersTextReadsBackAsTheArguments) {
    for (const Arguments& arguments :
         {Arguments{}, Arguments{"18219251269639", "marker"}, Arguments{"-5", "--await-launch", "a b"}}) {
        const std::string text = login::LaunchArgumentsText(arguments);
        EXPECT_EQ(text.back(), '\n');
        Stream input;
        ASSERT_TRUE(input.ok());
        input.write(text);
        input.closeWriter();  // all of it came before the end
        EXPECT_EQ(login::AwaitLaunchArguments(input.reader(), -1), arguments);
    }
}

}  // namespace
