#pragma once
// Waits for a line holding a text to be added to the files of a folder whose
// names begin with a prefix: a program's log (log/script-*.log), a child's
// output file. The wait wakes on the folder's changes (inotify), not on a
// timer, so the moment a line is seen follows its writing as closely as the
// scheduler allows, and the same way for every program watched.
//
// Threads: one at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace startbench {

class LineWatch {
public:
    // The folder need not exist yet (a program makes its log folder on its
    // first run); its parent must.
    LineWatch(std::filesystem::path folder, std::string filePrefix, std::string text);
    ~LineWatch();
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    // How many whole lines holding the text the files hold now.
    int count();
    // Waits up to `limit` until more than `seen` such lines are there; the
    // latest of them, or none when the time ran out.
    std::optional<std::string> waitBeyond(int seen, std::chrono::milliseconds limit);

private:
    void watchFolder();
    void scan();

    std::filesystem::path folder_;
    std::string prefix_;
    std::string text_;
    int inotify_ = -1;
    int folderWatch_ = -1;
    // Per file, how far its whole lines have been read.
    std::map<std::string, std::uintmax_t> readTo_;
    int found_ = 0;
    std::string lastLine_;
};

}  // namespace startbench
