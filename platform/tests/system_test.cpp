#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "system/process_clock.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using namespace plat::sys;
using namespace std::chrono_literals;

fs::path binFolder() {
    return moduleFolder(reinterpret_cast<const void*>(&binFolder));
}
std::string helper() {
    return (binFolder() / PLATFORM_TEST_HELPER).string();
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets or clears one environment variable for the life of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvOverride() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "talvor-systest-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // A lock name of this test run only, so parallel runs do not meet.
    static std::string uniqueName(const std::string& base) {
        return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
    }
    fs::path dir_;
    static inline int counter_ = 0;
};

// ---- Processes -----------------------------------------------------------

// The process's start time is the 22nd field of its stat record, counted
// after the program's name, which may hold spaces and parentheses.
TEST(ProcessClockTest, StartTicksComeFromTheFieldsAfterTheName) {
    struct Row {
        const char* record;
        std::optional<unsigned long long> ticks;
    };
    const Row rows[] = {
        {"4242 (Talvor) S 1 4242 4242 0 -1 4194560 900 0 0 0 12 3 0 0 20 0 9 0 123456 1000 200 18446744073709551615\n",
         123456ull},
        {"77 (a b) c)) R 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 987 0 0", 987ull},
        {"77 (Talvor) S 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0", std::nullopt},   // cut before the start time
        {"77 (Talvor) S 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 12x 0", std::nullopt},  // not a number
        {"77 Talvor S 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(startTicksOfStatRecord(r.record), r.ticks) << r.record;
    const std::optional<long long> since = millisecondsSinceProcessStart();
    ASSERT_TRUE(since.has_value());
    EXPECT_GE(*since, 0);
}

// A process's record reads whole; one that is gone reads empty, without
// throwing, as a process that ends while it is read does.
TEST_F(SystemTest, ProcRecordsReadWholeOrEmptyWhenTheProcessIsGone) {
    const std::string own = readProcRecord("/proc/self/stat");
    EXPECT_EQ(statRecordNumber(own, 4), static_cast<unsigned long long>(::getppid()));
    EXPECT_EQ(readProcRecord("/proc/999999999/stat"), "");
    EXPECT_EQ(readProcRecord(dir_ / "no-such-record"), "");
}

TEST_F(SystemTest, ArgumentsArriveWholeAndTheExitCodeComesBack) {
    const std::vector<std::string> args = {"two words",  "",          "  padded  ", "quote\" and 'single'",
                                           "$HOME;|&>x", "上证 指数", "*"};
    const fs::path out = dir_ / "argv.txt";
    std::vector<std::string> argv = {helper(), "echo", out.string(), "7"};
    argv.insert(argv.end(), args.begin(), args.end());

    ProcessResult r = runAndWait(argv, 20s);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 7);
    std::string expected;
    for (const auto& a : args) expected += a + "\n";
    EXPECT_EQ(readFile(out), expected);
    EXPECT_FALSE(fs::exists("x"));  // no shell ran the redirection
}

TEST_F(SystemTest, ExitCodesOfEndsAndSignals) {
    struct Case {
        std::vector<std::string> argv;
        int code;
    };
    const Case cases[] = {
        {{"sh", "-c", "exit 0"}, 0},  // found through PATH
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/bin/sh", "-c", "kill -KILL $$"}, 128 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        ProcessResult r = runAndWait(c.argv, 20s);
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.code);
    }
}

TEST_F(SystemTest, ProgramsThatCannotRunAreNotStarted) {
    for (std::vector<std::string> argv : {std::vector<std::string>{(dir_ / "missing").string()},
                                          std::vector<std::string>{"talvor-no-such-program-here"},
                                          std::vector<std::string>{}, std::vector<std::string>{""}}) {
        ProcessResult r = runAndWait(argv, 5s);
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.finished);
    }
    Process p;
    EXPECT_FALSE(p.start({helper(), "pwd", "x"}, dir_ / "no-such-folder"));
}

TEST_F(SystemTest, ChildRunsInTheWorkingFolder) {
    const fs::path out = dir_ / "cwd.txt";
    ProcessResult r = runAndWait({helper(), "pwd", out.string()}, 20s, dir_);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(fs::path(readFile(out)), fs::canonical(dir_));
}

TEST_F(SystemTest, StandardOutputGoesToTheFileAsked) {
    const auto out = dir_ / "listing";
    std::ofstream(out) << "stale text of an earlier run";
    ProcessResult r = runAndWait({"echo", "one", "two"}, 20s, {}, out);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(out), "one two\n");
}

// Variables set for a child replace this process's of the same name (once
// each) and leave the rest as they are; text that assigns nothing is no
// variable. `env` shows the environment as it came, repeats included.
TEST_F(SystemTest, AChildGetsTheVariablesSetForItOverThisProcesssEnvironment) {
    ::setenv("CHILD_ENV_KEPT", "kept", 1);
    ::setenv("CHILD_ENV_SET", "old", 1);
    const auto out = dir_ / "environment";
    Process p;
    p.setEnvironment({"CHILD_ENV_SET=new=value", "CHILD_ENV_ADDED=", "not an assignment", "=nameless"});
    const bool started = p.start({"env"}, {}, out) && p.wait(20s);
    ::unsetenv("CHILD_ENV_KEPT");
    ::unsetenv("CHILD_ENV_SET");
    ASSERT_TRUE(started);
    std::istringstream lines(readFile(out));
    std::vector<std::string> ours;
    bool path = false;
    for (std::string line; std::getline(lines, line);) {
        path = path || line.starts_with("PATH=");
        if (line.starts_with("CHILD_ENV_") || line.starts_with("=") || line.find("assignment") != std::string::npos)
            ours.push_back(line);
    }
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, (std::vector<std::string>{"CHILD_ENV_ADDED=", "CHILD_ENV_KEPT=kept", "CHILD_ENV_SET=new=value"}));
    EXPECT_TRUE(path) << "the inherited variables were lost";
}

// Descriptors opened without close-on-exec (as Boost.Asio opens its
// sockets) stay with this process: the child sees none of them.
TEST_F(SystemTest, AChildInheritsNoDescriptorBeyondTheStandardThree) {
    const int file = ::open((dir_ / "held").c_str(), O_CREAT | O_WRONLY, 0600);
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(sock, 0);
    ASSERT_EQ(::dup2(file, 200), 200);
    ASSERT_EQ(::dup2(sock, 201), 201);
    const auto out = dir_ / "open";
    ProcessResult r = runAndWait(
        {"/bin/sh", "-c", "for n in 200 201; do [ -e /proc/$$/fd/$n ] && echo $n; done; echo end"}, 20s, {}, out);
    for (int fd : {file, sock, 200, 201}) ::close(fd);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(readFile(out), "end\n");
}

TEST_F(SystemTest, AnOverrunningChildIsKilled) {
    ProcessResult r = runAndWait({helper(), "sleep", "60000"}, 50ms);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.exitCode, 128 + 9);
}

TEST_F(SystemTest, ProcessWaitsWithALimitAndEndsOnRequest) {
    Process p;
    ASSERT_TRUE(p.start({helper(), "sleep", "60000"}));
    EXPECT_GT(p.pid(), 0);
    EXPECT_FALSE(p.wait(10ms));
    EXPECT_TRUE(p.running());

    Process moved(std::move(p));  // the child goes with the object
    EXPECT_EQ(p.pid(), -1);
    EXPECT_FALSE(p.running());
    moved.terminate();
    EXPECT_TRUE(moved.wait());
    EXPECT_FALSE(moved.running());
    EXPECT_EQ(moved.exitCode(), 128 + 15);
    EXPECT_TRUE(moved.wait(0ms));  // already reaped: answers at once
}

// A child that has ended is not running from the moment its end shows,
// whether or not the thread that watches the children has come to it: a
// host that ended was taken for a running one, and not started again.
TEST_F(SystemTest, AChildThatEndedIsNotRunningOnceItsEndShows) {
    for (int i = 0; i < 20; ++i) {
        Process p;
        ASSERT_TRUE(p.start({"/bin/sh", "-c", "exit 3"}));
        siginfo_t info{};
        int rc;
        do rc = ::waitid(P_PID, static_cast<id_t>(p.pid()), &info, WEXITED | WNOWAIT);  // seen, not reaped
        while (rc != 0 && errno == EINTR);
        ASSERT_TRUE(rc == 0 || errno == ECHILD) << "ended, or reaped by the watcher already";
        EXPECT_FALSE(p.running()) << i;
        EXPECT_EQ(p.exitCode(), 3) << i;
    }
}

TEST_F(SystemTest, AChildReapedElsewhereHasEnded) {
    // With SIGCHLD ignored the kernel takes the child's status: the process
    // has ended, though its exit code is no longer known.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &old), 0);
    for (const bool limited : {true, false}) {
        Process p;
        ASSERT_TRUE(p.start({helper(), "sleep", "0"}));
        EXPECT_TRUE(limited ? p.wait(20s) : p.wait()) << "limited " << limited;
        EXPECT_FALSE(p.running());
        EXPECT_EQ(p.exitCode(), -1);
    }
    ::sigaction(SIGCHLD, &old, nullptr);
}

TEST_F(SystemTest, AChildNobodyWaitsForIsReapedWhenItEnds) {
    // Started and forgotten, as a detached program is: it never stays a
    // zombie, and a signal sent after its end reaches nobody.
    for (const char* ms : {"0", "100"}) {
        int pid = -1;
        {
            Process p;
            ASSERT_TRUE(p.start({helper(), "sleep", ms}));
            pid = p.pid();
        }
        EXPECT_TRUE(testkit::waitFor([&] { return !fs::exists("/proc/" + std::to_string(pid)); }, 20s))
            << "pid " << pid << " state " << readFile("/proc/" + std::to_string(pid) + "/stat");
    }
    Process ended;
    ASSERT_TRUE(ended.start({helper(), "sleep", "0"}));
    ASSERT_TRUE(ended.wait(20s));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(ended.pid())));
    ended.kill();  // reaped: nothing is signalled
    EXPECT_EQ(ended.exitCode(), 0);
}

// ---- A child's input -------------------------------------------------------

// A child started with an input pipe reads what is written, whole and in
// order, and sees its input end only when the pipe closes: neither another
// child started meanwhile nor the object's move keeps it open or ends it.
TEST_F(SystemTest, AChildReadsWhatIsWrittenToItsInputUntilItCloses) {
    const fs::path out = dir_ / "read.txt";
    Process reader;
    reader.setInputPipe(true);
    ASSERT_TRUE(reader.start({"/bin/sh", "-c", "cat > " + out.string() + "; echo end >> " + out.string()}));
    EXPECT_TRUE(reader.writeInput("one\n"));
    EXPECT_TRUE(reader.writeInput(""));
    ASSERT_TRUE(testkit::waitFor([&] { return readFile(out) == "one\n"; }, 20s)) << readFile(out);

    // Another child, started while the pipe is open, holds no end of it.
    Process other;
    ASSERT_TRUE(other.start({helper(), "sleep", "60000"}));
    Process moved(std::move(reader));
    EXPECT_FALSE(reader.writeInput("lost\n"));  // the pipe went with the child
    EXPECT_TRUE(moved.running()) << "the move ended the child's input";
    const std::string big(256 * 1024, 'x');  // more than a socket's buffer holds
    EXPECT_TRUE(moved.writeInput("two words\n" + big + "\n"));
    moved.closeInput();
    EXPECT_FALSE(moved.writeInput("after the close\n"));
    ASSERT_TRUE(moved.wait(20s)) << "the child did not see its input end";
    EXPECT_EQ(moved.exitCode(), 0);
    EXPECT_EQ(readFile(out), "one\ntwo words\n" + big + "\nend\n");
    other.kill();
    other.wait(20s);
}

// A child that no longer reads its input (ended, or closed it) makes a
// write fail, and this process lives on: no SIGPIPE.
TEST_F(SystemTest, WritingToAChildThatNoLongerReadsFailsWithoutASignal) {
    const fs::path ready = dir_ / "closed";
    struct Case {
        const char* what;
        std::string script;
        bool waitForEnd;
    };
    const Case cases[] = {
        {"ended", "exit 0", true},
        {"closed its input", "exec 0<&-; : > " + ready.string() + "; exec sleep 60", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Process child;
        child.setInputPipe(true);
        ASSERT_TRUE(child.start({"/bin/sh", "-c", c.script}));
        if (c.waitForEnd) {
            ASSERT_TRUE(child.wait(20s));
        } else {
            ASSERT_TRUE(testkit::waitFor([&] { return fs::exists(ready); }, 20s));
        }
        EXPECT_FALSE(child.writeInput("handed\n"));
        EXPECT_FALSE(child.writeInput(std::string(256 * 1024, 'x')));
        child.kill();
        EXPECT_TRUE(child.wait(20s));
    }
}

// Without an input pipe (not asked for, or with an output file) there is
// nothing to write to: the child reads this process's own input, or none.
TEST_F(SystemTest, WithoutAnInputPipeTheChildsInputIsNotOurs) {
    std::error_code ec;
    const fs::path ours = fs::read_symlink("/proc/self/fd/0", ec);
    const fs::path out = dir_ / "input.txt";
    struct Case {
        const char* what;
        bool pipe;
        std::vector<std::string> argv;
        fs::path output;
        std::string input;
    };
    const Case cases[] = {
        {"not asked for", false, {"/bin/sh", "-c", "readlink /proc/self/fd/0 > " + out.string()}, {}, ours.string()},
        {"with an output file", true, {"readlink", "/proc/self/fd/0"}, out, "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Process child;
        child.setInputPipe(c.pipe);
        ASSERT_TRUE(child.start(c.argv, {}, c.output));
        EXPECT_FALSE(child.writeInput("handed\n"));
        ASSERT_TRUE(child.wait(20s));
        std::string input = readFile(out);
        if (!input.empty() && input.back() == '\n') input.pop_back();
        EXPECT_EQ(input, c.input);
    }
}

// ---- Stop signals ----------------------------------------------------------

class StopSignalTest : public SystemTest {
protected:
    // Starts the helper that closes in order and waits for its "ready".
    void start(const char* closeMs) {
        ASSERT_TRUE(child_.start({helper(), "stop", runtimeFile().string(), closeMs}, {}, output()));
        ASSERT_TRUE(testkit::waitFor([&] { return said("ready"); }, 20s)) << readFile(output());
        ASSERT_TRUE(fs::exists(runtimeFile()));
    }
    void TearDown() override {
        child_.kill();
        child_.wait(20s);
        SystemTest::TearDown();
    }
    bool said(const std::string& text) const { return readFile(output()).find(text) != std::string::npos; }
    fs::path output() const { return dir_ / "stop.out"; }
    fs::path runtimeFile() const { return dir_ / "runtime.sock"; }
    Process child_;
};

TEST_F(StopSignalTest, EachStopSignalClosesInOrderAndTheRuntimeFilesGo) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_NO_FATAL_FAILURE(start("0"));
        ASSERT_EQ(::kill(child_.pid(), signal), 0);
        ASSERT_TRUE(child_.wait(20s)) << signal;
        EXPECT_EQ(child_.exitCode(), 0) << "the program's own close ran, signal " << signal;
        EXPECT_TRUE(said("closing " + std::to_string(signal))) << readFile(output());
        EXPECT_FALSE(fs::exists(runtimeFile())) << "removed at the exit, signal " << signal;
    }
}

// Signals that follow the first (a log-out's SIGTERM and SIGHUP together,
// a stopper that asks twice) leave the close to end by itself.
TEST_F(StopSignalTest, FurtherSignalsDoNotCutTheCloseShort) {
    const std::vector<std::vector<int>> sequences = {
        {SIGTERM, SIGHUP}, {SIGTERM, SIGTERM}, {SIGHUP, SIGINT}, {SIGINT, SIGINT, SIGTERM}};
    for (const auto& sequence : sequences) {
        ASSERT_NO_FATAL_FAILURE(start("1500"));
        for (int signal : sequence) ASSERT_EQ(::kill(child_.pid(), signal), 0);
        ASSERT_TRUE(child_.wait(30s));
        EXPECT_EQ(child_.exitCode(), 0) << "the close ran to its end after signal " << sequence.front();
        // Signals pending together come lowest number first: any may open the close.
        EXPECT_TRUE(said("closing ")) << readFile(output());
        EXPECT_FALSE(fs::exists(runtimeFile()));
    }
}

// A user who presses Ctrl-C again once the close has run for seconds ends
// the process at once; the interrupts typed before then do not.
TEST_F(StopSignalTest, AnInterruptSecondsIntoTheCloseEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start("60000"));
    ASSERT_EQ(::kill(child_.pid(), SIGTERM), 0);
    ASSERT_TRUE(testkit::waitFor([&] { return said("closing"); }, 20s)) << readFile(output());
    const auto first = std::chrono::steady_clock::now();
    const bool ended = testkit::waitFor(
        [&] {
            if (!child_.running()) return true;
            ::kill(child_.pid(), SIGINT);
            return false;
        },
        50s, 100ms);
    ASSERT_TRUE(ended) << "no interrupt ended the close";
    EXPECT_GE(std::chrono::steady_clock::now() - first, 3s) << "an interrupt right after the first signal ended it";
    EXPECT_EQ(child_.exitCode(), 128 + SIGINT);
    EXPECT_FALSE(fs::exists(runtimeFile())) << "removed on the way out";
}

// ---- Single instance -----------------------------------------------------

TEST_F(SystemTest, ASecondLockOfTheSameNameIsRefusedUntilTheFirstGoes) {
    const std::string name = uniqueName("instance");
    {
        SingleInstanceLock first(name);
        ASSERT_TRUE(first.acquired());
        SingleInstanceLock second(name);
        EXPECT_FALSE(second.acquired());
        EXPECT_TRUE(SingleInstanceLock(uniqueName("other")).acquired());

        EXPECT_EQ(runAndWait({helper(), "trylock", name}, 20s).exitCode, 1);
        EXPECT_EQ(runAndWait({helper(), "running", name}, 20s).exitCode, 0);
        EXPECT_FALSE(isInstanceRunning(name));  // held by this process, not another
    }
    EXPECT_EQ(runAndWait({helper(), "running", name}, 20s).exitCode, 1);
    EXPECT_EQ(runAndWait({helper(), "trylock", name}, 20s).exitCode, 0);
    EXPECT_TRUE(SingleInstanceLock(name).acquired());
    EXPECT_FALSE(isInstanceRunning(uniqueName("never-taken")));
}

TEST_F(SystemTest, TheLockOfAKilledProcessIsFree) {
    const std::string name = uniqueName("dying");
    Process holder;
    ASSERT_TRUE(holder.start({helper(), "hold", name}));
    ASSERT_TRUE(testkit::waitFor([&] { return isInstanceRunning(name) || !holder.running(); }, 10s));
    ASSERT_TRUE(isInstanceRunning(name));
    EXPECT_FALSE(SingleInstanceLock(name).acquired());
    holder.kill();
    holder.wait();
    EXPECT_FALSE(isInstanceRunning(name));
    EXPECT_TRUE(SingleInstanceLock(name).acquired());
}

// The lock file goes with its holder: when it lets go, and when a stop
// signal ends it. A holder killed outright leaves the file, free, and the
// next holder removes it when it lets go.
TEST_F(SystemTest, TheLockFileEndsWithItsHolder) {
    const std::string name = uniqueName("file");
    const fs::path file = runtimeFolder() / (name + ".lock");
    {
        SingleInstanceLock lock(name);
        ASSERT_TRUE(lock.acquired());
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(file));

    struct Case {
        int signal;
        bool fileStays;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGKILL, true}}) {
        SCOPED_TRACE(c.signal);
        Process holder;
        const fs::path said = dir_ / "held.txt";
        ASSERT_TRUE(holder.start({helper(), "hold", name}, {}, said));
        ASSERT_TRUE(testkit::waitFor([&] { return readFile(said) == "held\n" || !holder.running(); }, 10s));
        ::kill(holder.pid(), c.signal);
        ASSERT_TRUE(holder.wait(20s));
        EXPECT_EQ(holder.exitCode(), 128 + c.signal);
        EXPECT_EQ(fs::exists(file), c.fileStays);
    }
    {
        SingleInstanceLock next(name);
        EXPECT_TRUE(next.acquired());
    }
    EXPECT_FALSE(fs::exists(file));
}

// What a holder killed outright left in the runtime folder (its instance
// file and lock, its program socket) goes at the next sweep; the files of a
// live holder stay, its lock held to the end.
TEST_F(SystemTest, TheRuntimeFilesOfAKilledHolderGoAndALiveHoldersStay) {
    const fs::path folder = runtimeFolder();
    const auto holdAndSay = [&](Process& holder, const std::string& name) {
        const fs::path said = dir_ / (name + ".txt");
        ASSERT_TRUE(holder.start({helper(), "hold", name}, {}, said));
        ASSERT_TRUE(testkit::waitFor([&] { return readFile(said) == "held\n" || !holder.running(); }, 10s));
        std::ofstream(folder / (name + ".instance")) << holder.pid() << "\n";
        std::ofstream(folder / ("plat-" + std::to_string(holder.pid()) + ".sock"));
    };
    Process killed, living;
    const std::string gone = uniqueName("gone"), alive = uniqueName("alive");
    holdAndSay(killed, gone);
    holdAndSay(living, alive);
    ::kill(killed.pid(), SIGKILL);
    // Ended, not reaped yet: its files are closed, its lock free.
    ASSERT_TRUE(testkit::waitFor([&] { return !isInstanceRunning(gone); }, 10s));
    removeStaleRuntimeFiles(folder);
    for (const std::string& file : {gone + ".instance", gone + ".lock", "plat-" + std::to_string(killed.pid()) + ".sock"})
        EXPECT_FALSE(fs::exists(folder / file)) << file;
    for (const std::string& file : {alive + ".instance", alive + ".lock", "plat-" + std::to_string(living.pid()) + ".sock"})
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    EXPECT_TRUE(isInstanceRunning(alive));
    killed.wait();
    living.kill();
    living.wait();
    fs::remove(folder / (alive + ".instance"));
    fs::remove(folder / ("plat-" + std::to_string(living.pid()) + ".sock"));
}

// A newcomer that opened the file just before the holder removed it must
// not believe it holds the lock of a file nobody can see: many takers in a
// row, two processes at a time, never both hold it.
TEST_F(SystemTest, ARemovedLockFileIsNeverHeldTwice) {
    const std::string name = uniqueName("race");
    const fs::path both = dir_ / "both";
    std::vector<Process> takers(6);
    for (auto& taker : takers) ASSERT_TRUE(taker.start({helper(), "churn", name, both.string()}));
    for (auto& taker : takers) {
        ASSERT_TRUE(taker.wait(120s));
        EXPECT_EQ(taker.exitCode(), 0);
    }
    EXPECT_FALSE(fs::exists(both)) << readFile(both);
}

TEST_F(SystemTest, LockNamesCannotLeaveTheRuntimeFolder) {
    const fs::path runtime = runtimeFolder();
    ASSERT_FALSE(runtime.empty());
    const std::string base = uniqueName("escape");
    SingleInstanceLock lock("../" + base + "/x");
    ASSERT_TRUE(lock.acquired());
    EXPECT_TRUE(fs::exists(runtime / ("%2E%2E%2F" + base + "%2Fx.lock")));
    EXPECT_FALSE(fs::exists(runtime.parent_path() / base));
}

// ---- Crash reports -------------------------------------------------------

TEST_F(SystemTest, ACrashLeavesABacktraceAndTheSignal) {
    struct Case {
        const char* how;
        int code;
        const char* signal;
    };
    const Case cases[] = {{"segv", 128 + 11, "SIGSEGV"}, {"abort", 128 + 6, "SIGABRT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const fs::path report = dir_ / (std::string(c.how) + ".txt");
        std::vector<std::string> argv = {helper(), "crash", report.string()};
        if (std::string(c.how) == "abort") argv.push_back("abort");
        ProcessResult r = runAndWait(argv, 20s);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.code);
        const std::string text = readFile(report);
        EXPECT_NE(text.find(c.signal), std::string::npos) << text;
        auto trace = text.find("Backtrace:\n");
        ASSERT_NE(trace, std::string::npos) << text;
        EXPECT_GT(text.size(), trace + 20) << text;  // at least one frame
    }
}

// ---- Folders -------------------------------------------------------------

TEST_F(SystemTest, ProgramFolderIsTheBinaryFolderUnlessTalvorHomeIsSet) {
    {
        EnvOverride home("TALVOR_HOME", nullptr);
        EXPECT_EQ(programFolder(), binFolder());
    }
    EnvOverride home("TALVOR_HOME", dir_.c_str());
    EXPECT_EQ(programFolder(), dir_);
}

TEST(DataFolders, TheUsersComeFirstThenTheAbsoluteSystemOnes) {
    const struct {
        const char* what;
        const char* dataHome;  // null: unset
        const char* dataDirs;
        std::vector<fs::path> expected;
    } rows[] = {
        {"both set", "/u/data", "/a:/b", {"/u/data", "/a", "/b"}},
        {"relative entries skipped", "/u/data", "rel:/a::/b/", {"/u/data", "/a", "/b/"}},
        {"defaults", nullptr, nullptr, {"/h/.local/share", "/usr/local/share", "/usr/share"}},
        {"a relative data home", "data", "", {"/h/.local/share", "/usr/local/share", "/usr/share"}},
    };
    EnvOverride home("HOME", "/h");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EnvOverride dataHome("XDG_DATA_HOME", r.dataHome);
        EnvOverride dataDirs("XDG_DATA_DIRS", r.dataDirs);
        EXPECT_EQ(dataFolders(), r.expected);
        EXPECT_EQ(userDataFolder(), r.expected.front());
    }
}

TEST_F(SystemTest, RuntimeFolderIsPrivate) {
    auto expectPrivate = [](const fs::path& folder) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    };
    expectPrivate(runtimeFolder());

    EnvOverride tmp("TMPDIR", dir_.c_str());
    const fs::path own = dir_ / ("talvor-" + std::to_string(::getuid()));
    {
        EnvOverride xdg("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(runtimeFolder(), own);
        expectPrivate(own);
    }
    {
        // An open XDG folder is not used, and our own folder left open is closed.
        const fs::path open = dir_ / "xdg";
        fs::create_directory(open);
        fs::permissions(open, fs::perms(0755));
        fs::permissions(own, fs::perms(0755));
        EnvOverride xdg("XDG_RUNTIME_DIR", open.c_str());
        EXPECT_EQ(runtimeFolder(), own);
        expectPrivate(own);
        fs::permissions(open, fs::perms(0700));
        EXPECT_EQ(runtimeFolder(), open);
    }
}

TEST_F(SystemTest, APlantedRuntimeFolderIsRefused) {
    EnvOverride tmp("TMPDIR", dir_.c_str());
    EnvOverride xdg("XDG_RUNTIME_DIR", nullptr);
    const fs::path target = dir_ / "elsewhere";
    fs::create_directory(target);
    fs::permissions(target, fs::perms(0700));
    fs::create_directory_symlink(target, dir_ / ("talvor-" + std::to_string(::getuid())));
    EXPECT_TRUE(runtimeFolder().empty());
    EXPECT_FALSE(SingleInstanceLock("planted").acquired());
}

TEST_F(SystemTest, TempFolderAndFreeSpace) {
    {
        EnvOverride tmp("TMPDIR", dir_.c_str());
        EXPECT_EQ(tempFolder(), dir_);
    }
    {
        EnvOverride tmp("TMPDIR", nullptr);
        EXPECT_EQ(tempFolder(), fs::path("/tmp"));
    }
    EXPECT_GT(freeDiskSpace(dir_), 0u);
    EXPECT_EQ(freeDiskSpace(dir_ / "missing" / "deeper"), 0u);
}

TEST_F(SystemTest, ChinaTimeZoneIsUtcPlusEight) {
    EnvOverride tz("TZ", "UTC0");
    ::tzset();
    setChinaTimeZone();
    std::time_t epoch = 0;
    std::tm local{};
    ::localtime_r(&epoch, &local);
    EXPECT_EQ(local.tm_hour, 8);
    std::time_t summer1988 = 583675200;  // 1988-07-01 12:00 UTC: no daylight saving
    ::localtime_r(&summer1988, &local);
    EXPECT_EQ(local.tm_hour, 20);
    EXPECT_EQ(local.tm_isdst, 0);
}

// ---- Shared libraries ----------------------------------------------------

TEST_F(SystemTest, LibraryLoadsAndFindsSymbols) {
    Library lib(binFolder() / PLATFORM_TEST_PLUGIN);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto answer = lib.function<int (*)(int)>("talvorTestAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(lib.symbol("noSuchSymbol"), nullptr);
    EXPECT_EQ(moduleFolder(reinterpret_cast<const void*>(answer)), binFolder());

    Library moved = std::move(lib);
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(moved.loaded());
    moved.unload();
    EXPECT_FALSE(moved.loaded());

    Library missing(dir_ / "libnothing.so");
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.error().empty());
    EXPECT_EQ(missing.symbol("talvorTestAnswer"), nullptr);
}

}  // namespace

// Without XDG_RUNTIME_DIR the runtime folder is <tmp>/talvor-<uid>; one that
// another user made first (here: a file in its place) is refused, and the
// user is told why with the folder named.
TEST(RuntimeFolder, ASquattedFolderIsRefusedAndToldWhy) {
    const fs::path tmp = fs::temp_directory_path() / ("talvor-squat-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    testkit::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    testkit::ScopedEnv temp("TMPDIR", tmp.string());
    EXPECT_EQ(plat::sys::runtimeFolder(), tmp / ("talvor-" + std::to_string(::getuid())));
    EXPECT_TRUE(plat::sys::runtimeFolderFault().empty());
    fs::remove(tmp / ("talvor-" + std::to_string(::getuid())));
    std::ofstream(tmp / ("talvor-" + std::to_string(::getuid()))) << "squatter";
    EXPECT_TRUE(plat::sys::runtimeFolder().empty());
    const std::wstring fault = plat::sys::runtimeFolderFault();
    EXPECT_NE(fault.find(plat::text::fromUtf8((tmp / ("talvor-" + std::to_string(::getuid()))).string())),
              std::wstring::npos);
    EXPECT_NE(fault.find(L"XDG_RUNTIME_DIR"), std::wstring::npos);
    fs::remove_all(tmp);
}
