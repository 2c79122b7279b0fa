/*
 * Keeps class registrations in one tab-separated text file and turns an id into a runtime class by
 * loading the library recorded for it. Nothing read is cached: each query parses the file again,
 * and each change reads the list, edits it in memory and rewrites the file whole. Loaded libraries
 * are the only state kept between calls.
 */
#include "com_registry.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include "soft_check.h"
#include "system/atomic_file.h"
#include "system/system.h"

namespace plat::com {
namespace {

// Held by the public functions around readAll and writeAll, which don't lock themselves. It isn't
// recursive, so code holding it must not call lookup or all.
std::mutex lock;

// One registration per line, fields separated by tabs; none of the fields
// may hold a tab or a line break.
bool clean(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; }

std::vector<Registration> readAll() {
    std::vector<Registration> out;
    std::ifstream in(registryFile());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Registration r;
        std::string lib;
        // An empty field between two tabs still counts: "P\t\tlib.so\tC" reads as four fields with
        // no class id.
        if (!std::getline(fields, r.progId, '\t') || !std::getline(fields, r.clsid, '\t') ||
            !std::getline(fields, lib, '\t') || !std::getline(fields, r.className, '\t')) {
            if (!line.empty()) softFailure("com registry", "skipped a line without its four fields in " + registryFile().string());
            continue;
        }
        r.library = lib;
        out.push_back(std::move(r));
    }
    return out;
}

bool writeAll(const std::vector<Registration>& regs) {
    const std::filesystem::path file = registryFile();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ostringstream out;
    for (const auto& r : regs) out << r.progId << '\t' << r.clsid << '\t' << r.library.string() << '\t' << r.className << '\n';
    return sys::writeFileAtomically(file, out.str());
}

}  // namespace

std::filesystem::path registryFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A relative path is passed over, so "conf" falls through to HOME.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = sys::tempFolder();
    }
    return base / "talvor" / "com-classes.txt";
}

bool registerServer(const Registration& r) {
    if (r.progId.empty() || !clean(r.progId) || !clean(r.clsid) || !clean(r.library.string()) || !clean(r.className))
        return false;
    std::lock_guard g(lock);
    auto regs = readAll();
    // Erasing first keeps one entry per program id and moves a renewed one to the end. Since
    // lookup takes the first match, the order decides between entries sharing a class id.
    std::erase_if(regs, [&](const Registration& x) { return x.progId == r.progId; });
    regs.push_back(r);
    return writeAll(regs);
}

bool unregisterServer(const std::string& progId) {
    std::lock_guard g(lock);
    auto regs = readAll();
    const auto before = regs.size();
    std::erase_if(regs, [&](const Registration& x) { return x.progId == progId; });
    // False means either that no entry matched, in which case the file isn't written, or that
    // writing failed.
    return regs.size() != before && writeAll(regs);
}

std::optional<Registration> lookup(const std::string& id) {
    std::lock_guard g(lock);
    for (auto& r : readAll())
        if (r.progId == id || (!r.clsid.empty() && r.clsid == id)) return r;
    return std::nullopt;
}

std::vector<Registration> all() {
    std::lock_guard g(lock);
    return readAll();
}

const RuntimeClass* loadClass(const std::string& id) {
    auto r = lookup(id);
    if (!r) return nullptr;
    // Libraries of created controls stay loaded: their objects may live
    // until the process ends.
    static std::mutex libsLock;
    // Never deleted, so no Library is destroyed during static destruction.
    static auto* libs = new std::map<std::string, sys::Library>;
    {
        std::lock_guard g(libsLock);
        auto& lib = (*libs)[r->library.string()];
        // A failed load leaves its entry unloaded, so the next call tries again.
        if (!lib.loaded() && !lib.load(r->library)) {
            softFailure("com registry", "cannot load " + r->library.string() + ": " + lib.error());
            return nullptr;
        }
    }
    return RuntimeClass::find(r->className);
}

}  // namespace plat::com
