#pragma once
// The platform layer's system services: folders, the process time zone,
// child processes, shared libraries, the single-instance lock, disk space
// and crash reports. No window system is needed here.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::sys {

// The install root ("program folder"): TALVOR_HOME when set, otherwise the
// folder of the running binary (/proc/self/exe).
std::filesystem::path programFolder();

// The folder of the shared object (or program) that holds `address`.
std::filesystem::path moduleFolder(const void* address);

// Local time of the whole system is China Standard Time, a fixed UTC+8.
// Sets the China time zone (UTC+8, no daylight saving) for this process and
// the programs it starts.
void setChinaTimeZone();

// The per-user runtime folder for sockets and locks: $XDG_RUNTIME_DIR when
// usable, else <tmp>/talvor-<uid>, created with mode 0700 and checked to be
// owned by this user and not open to others. Empty when it cannot be had.
std::filesystem::path runtimeFolder();
// Why runtimeFolder() is empty, as a sentence for the user (another user
// made <tmp>/talvor-<uid> first, or it is no folder of ours); empty when
// the folder is had.
std::wstring runtimeFolderFault();

std::filesystem::path tempFolder();

// The user's data folder: $XDG_DATA_HOME when set, else ~/.local/share.
std::filesystem::path userDataFolder();
// The folders searched for shared data, the user's first: the user's data
// folder, then each of $XDG_DATA_DIRS (/usr/local/share and /usr/share when
// unset); relative entries are ignored, as the base directory rules ask.
std::vector<std::filesystem::path> dataFolders();
// Bytes free for an unprivileged user on the file system of `path`; 0 on error.
std::uint64_t freeDiskSpace(const std::filesystem::path& path);

// ---- Child processes -----------------------------------------------------
struct ProcessResult {
    bool started = false;   // the program could be run at all
    bool finished = false;  // it ended within the time limit
    int exitCode = -1;      // exit status, or 128 + signal number
};

// Every child is reaped as soon as it ends, by the one thread that watches
// them all, whether or not the object is still there: a started and
// forgotten program never lingers as a zombie, and its number is not free
// for another process while the object may still signal it.
class Process {
public:
    Process() = default;
    // Neither waits nor kills: a started child runs on (its input pipe, if
    // any, closes).
    ~Process();
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;

    // Starts `argv[0]` (a path, or a name looked up in PATH) with the whole
    // vector as its arguments; no shell is involved. With `outputFile` the
    // child's standard output goes to that file (created or emptied, mode
    // 0600; "/dev/null" discards it) and its input and errors to /dev/null.
    bool start(const std::vector<std::string>& argv,
               const std::filesystem::path& workingFolder = {},
               const std::filesystem::path& outputFile = {});
    // Starts the next child as the leader of a process group of its own,
    // with whatever it starts in turn: a Ctrl-C typed at this process's
    // terminal then reaches this process alone, which ends them in order.
    void setOwnProcessGroup(bool own) { ownGroup_ = own; }
    // The next child reads its standard input from a stream whose writing
    // end this object keeps (writeInput, closeInput; not with an output
    // file): the child sees its input end when that end closes, with this
    // object or this process.
    void setInputPipe(bool pipe) { inputPipe_ = pipe; }
    // The next child's environment is this process's with these variables
    // ("NAME=value" each) set over it.
    void setEnvironment(std::vector<std::string> assignments) { environment_ = std::move(assignments); }
    // Writes all of `text` to the child's input; false without an input
    // pipe or when the child no longer reads it (never a SIGPIPE).
    bool writeInput(std::string_view text);
    void closeInput();
    // Waits up to `limit` (forever when nullopt); true when the child ended.
    bool wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);
    bool running();
    void kill();  // SIGKILL
    void terminate();  // SIGTERM
    int pid() const { return pid_; }
    // The exit status, or 128 + signal number; -1 while it runs, and when
    // someone else took the status (a waiter for any child, SIGCHLD
    // ignored).
    int exitCode() const;

    struct Watch;  // the child's end, as the thread that reaps it saw it

private:
    void signal(int number);

    int pid_ = -1;
    bool ownGroup_ = false;
    bool inputPipe_ = false;
    int input_ = -1;  // the writing end of the child's input
    std::vector<std::string> environment_;
    std::shared_ptr<Watch> watch_;
};

// Starts, waits up to `limit`, and kills the child when it overruns.
ProcessResult runAndWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::filesystem::path& workingFolder = {},
                         const std::filesystem::path& outputFile = {});

// ---- Shared libraries ----------------------------------------------------
// When a library's calls to other libraries are bound.
enum class Binding {
    // All at its load, so a missing symbol fails the load and not some later
    // call.
    atLoad,
    // Each at its first call, so a program's start pays only for the calls
    // it makes. For the libraries linked with --no-undefined, whose every
    // symbol the linker found in the libraries they name.
    atFirstCall,
};

class Library {
public:
    Library() = default;
    explicit Library(const std::filesystem::path& file) { load(file); }
    ~Library();
    Library(Library&&) noexcept;
    Library& operator=(Library&&) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool load(const std::filesystem::path& file, Binding binding = Binding::atLoad);
    void unload();
    bool loaded() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    template <class F>
    F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// ---- Single instance -----------------------------------------------------
// A named lock held by one process of this user at a time (a lock file in
// the runtime folder). Released when the object goes or the process dies.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    bool acquired() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string name_;
    std::filesystem::path file_;
};

// True when another process of this user holds the named lock now.
bool isInstanceRunning(const std::string& name);

// ---- Files that end with the process ------------------------------------
// The process's own files in the runtime folder (its socket, lock and
// instance files) are removed by their owners on a clean exit. These make
// SIGTERM, SIGINT and SIGHUP remove them too before the signal ends the
// process as it would have: the first registration installs the handler
// for each of those signals whose handling the program left at the default.
// At most 32 files at once; any thread may call.
void removeOnTermination(const std::filesystem::path& file);
void forgetOnTermination(const std::filesystem::path& file);
// What killed processes of this user could not remove from the runtime
// folder `folder`: a program's socket "plat-<pid>.sock" whose process is
// gone, and an instance's "<name>.instance" with its "<name>.lock" once the
// lock is free and the process the instance file names is gone (a process
// that ended but was not reaped yet counts as gone). A live holder's files
// and every other file stay. Returns how many files went.
int removeStaleRuntimeFiles(const std::filesystem::path& folder);

// ---- Stop signals ---------------------------------------------------------
// A program that holds the user's data closes in order on SIGTERM, SIGINT
// and SIGHUP (a desktop logout, Ctrl-C, a kill) as on its exit command:
// after the first call the first of those signals writes its number to the
// pipe whose (non-blocking) read end is returned, for the program's loop to
// read with `readStopSignal`. Further stop signals during the close are
// ignored (a log-out sends SIGTERM and SIGHUP at once), but for SIGINT
// three seconds or more after the first: a user's deliberate second Ctrl-C
// ends the process at once, its runtime files removed. The files registered
// above and not removed by their owners go at the process's exit. A signal
// the program ignores (nohup) stays ignored. -1 when no pipe could be made.
int stopSignalPipe();
// The number of the stop signal waiting in the pipe; 0 when none is.
int readStopSignal();
// True once a stop signal came to a program that asked for the pipe: its
// close has begun, whether or not its loop has read the pipe yet; true also
// while a stop signal sent to the process waits for a thread to take it.
// Any thread may ask (a worker about to start another program, say).
bool stopSignalCame();

// ---- Crash reports -------------------------------------------------------
// On SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, writes a backtrace into
// `reportFile` and lets the process die with the signal.
void installCrashHandler(const std::filesystem::path& reportFile);

}  // namespace plat::sys
