#include <mutex>
#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "font.h"
#include "font_internal.h"

namespace plat {
namespace {

// The reader of the font configuration, joined at the latest when the
// process ends, so that it never outlives the library it calls.
struct ConfigurationReader {
    std::thread thread;
    ~ConfigurationReader() {
        if (thread.joinable()) thread.join();
    }
};

ConfigurationReader& reader() {
    static ConfigurationReader r;
    return r;
}

std::once_flag g_started;

}  // namespace

void preloadFontConfiguration() {
    std::call_once(g_started, [] {
        try {
            // FcInit is safe beside other threads: a second caller meanwhile
            // reads the configuration itself and keeps the first one read.
            reader().thread = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread: the first look at the fonts reads it, as without.
        }
    });
}

namespace detail {

void awaitFontConfiguration() {
    if (reader().thread.joinable()) reader().thread.join();
}

}  // namespace detail
}  // namespace plat
