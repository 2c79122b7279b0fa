// The order of the atomic writer's steps, seen from the system calls it
// makes: the temporary is flushed before it is renamed over the file, and
// the folder is flushed after the rename. This binary's own fsync and
// rename stand in front of the C library's, record while a test asks them
// to, and pass every call on.
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "system/atomic_file.h"
#include "testkit/support/test_environment.h"

namespace {

// Guards both the flag and the list, because the two replaced calls below serve the whole process
// and may come from any thread.
std::mutex g_lock;
bool g_recording = false;
std::vector<std::string> g_calls;

// Follows the descriptor's link under /proc to a path, or gives "?" when that fails. readlink adds
// no ending zero, so the string is built from the returned length.
std::string pathOf(int fd) {
    char target[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
}

void record(std::string call) {
    std::lock_guard guard(g_lock);
    if (g_recording) g_calls.push_back(std::move(call));
}

}  // namespace

// The program's own definition is found before the C library's, and RTLD_NEXT looks past it to the
// real one. The call is noted before it is made, so a failing flush is listed too.
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    record("fsync " + pathOf(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    record(std::string("rename ") + from + " " + to);
    return real(from, to);
}

namespace {

namespace fs = std::filesystem;

class AtomicFileSequence : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_);
        // The links under /proc hold resolved paths, so the folder must be resolved as well for
        // the comparisons to match. It has to exist first.
        dir_ = fs::canonical(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The save runs between two short locks and not under one: record takes the same mutex, which
    // is not recursive, and would block forever.
    static std::vector<std::string> recorded(const std::function<bool()>& save) {
        {
            std::lock_guard guard(g_lock);
            g_calls.clear();
            g_recording = true;
        }
        EXPECT_TRUE(save());
        std::lock_guard guard(g_lock);
        g_recording = false;
        return g_calls;
    }
    fs::path dir_ = testkit::testFolders().temp / "atomic-sequence";
};

TEST_F(AtomicFileSequence, TemporaryFlushedThenRenamedThenFolderFlushed) {
    const fs::path file = dir_ / "hq.pag";
    const fs::path source = dir_ / "source.jpg";
    std::ofstream(source) << "picture";
    // The first writer creates the file and the other three replace it; the same three calls are
    // expected either way.
    const std::function<bool()> writers[] = {
        [&] { return plat::sys::writeFileAtomically(file, "<page/>"); },
        [&] { return plat::sys::copyFileAtomically(source, file); },
        [&] {
            plat::sys::AtomicFileWriter writer(file);
            return writer.write("piece") && writer.commit();
        },
        [&] {
            const fs::path temporary = plat::sys::makeTemporaryFor(file);
            std::ofstream(temporary) << "by a library";
            return plat::sys::commitFile(temporary, file);
        },
    };
    for (const auto& save : writers) {
        const std::vector<std::string> calls = recorded(save);
        // Stops here on any other count, since the lines below index the list.
        ASSERT_EQ(calls.size(), 3u);
        const std::string temporary = calls[0].substr(std::string("fsync ").size());
        EXPECT_EQ(fs::path(temporary).parent_path(), dir_) << "the temporary is beside the file";
        EXPECT_EQ(fs::path(temporary).filename().string().rfind(".hq.pag.", 0), 0u) << temporary;
        EXPECT_EQ(calls[1], "rename " + temporary + " " + file.string());
        EXPECT_EQ(calls[2], "fsync " + dir_.string());
    }
}

}  // namespace
